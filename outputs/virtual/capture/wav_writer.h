// Writes 16-bit PCM audio as a RIFF WAVE file. The header's sizes are
// rewritten after every second of audio, so a process that dies leaves a file
// whose header is at most a second behind its data, and fixed on Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/virtual/capture/capture_file.h"

namespace kestrum::virtual_output {

class WavWriter {
public:
    static constexpr std::size_t kHeaderBytes = 44;

    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Takes the created file and writes the header with no data. Every
    // operation returns 0 or the system's error number (EFBIG once the data
    // would pass what a RIFF size can say).
    int Start(CaptureFile file, std::int32_t sampleRate, std::int32_t channels);
    int Write(const std::uint8_t* samples, std::size_t bytes);
    int WriteSilence(std::uint64_t sampleFrames);
    // Cuts the data back to `dataBytes` and says so in the header.
    int TruncateTo(std::uint64_t dataBytes);
    // Fixes the sizes to the whole sample frames in the file; a file that
    // never got its whole header is removed.
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    std::uint64_t DataBytes() const;
    std::int32_t Channels() const { return channels_; }
    const std::string& Path() const { return file_.Path(); }

private:
    int WriteSizes();

    CaptureFile file_;
    std::int32_t sampleRate_ = 0;
    std::int32_t channels_ = 0;
    std::uint64_t sizesWrittenFor_ = 0;  // data bytes the header says
    std::vector<std::uint8_t> silence_;
};

}  // namespace kestrum::virtual_output
