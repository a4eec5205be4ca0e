// Writes 16-bit PCM audio as a RIFF WAVE file. The sizes in the header are
// written as 0 first and fixed when the file is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "outputs/virtual/capture/file_handle.h"

namespace kestrum::virtual_output {

class WavWriter {
public:
    static constexpr std::size_t kHeaderBytes = 44;

    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, std::int32_t sampleRate, std::int32_t channels);
    bool Write(const std::uint8_t* samples, std::size_t bytes);
    bool WriteSilence(std::uint64_t sampleFrames);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    bool WriteHeader(std::uint32_t dataBytes);

    FileHandle file_;
    std::int32_t sampleRate_ = 0;
    std::int32_t channels_ = 0;
    std::uint64_t dataBytes_ = 0;
};

}  // namespace kestrum::virtual_output
