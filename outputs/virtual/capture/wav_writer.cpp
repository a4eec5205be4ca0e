#include "outputs/virtual/capture/wav_writer.h"

#include <vector>

namespace kestrum::virtual_output {
namespace {

// RIFF sizes are 32-bit; the capture stops growing the data below this.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - WavWriter::kHeaderBytes;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool WavWriter::Open(const std::string& path, std::int32_t sampleRate, std::int32_t channels) {
    Close();
    if (sampleRate <= 0 || channels <= 0 || channels > 0xFFFF) return false;
    file_ = OpenForWriting(path);
    if (!file_) return false;
    sampleRate_ = sampleRate;
    channels_ = channels;
    dataBytes_ = 0;
    return WriteHeader(0);
}

bool WavWriter::WriteHeader(std::uint32_t dataBytes) {
    std::uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                         'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
                                         'd', 'a', 't', 'a', 0, 0, 0, 0};
    const auto blockAlign = static_cast<std::uint32_t>(2 * channels_);
    PutLe(header + 4, 36 + dataBytes, 4);                    // RIFF chunk size
    PutLe(header + 16, 16, 4);                               // fmt chunk size
    PutLe(header + 20, 1, 2);                                // PCM
    PutLe(header + 22, static_cast<std::uint32_t>(channels_), 2);
    PutLe(header + 24, static_cast<std::uint32_t>(sampleRate_), 4);
    PutLe(header + 28, static_cast<std::uint32_t>(sampleRate_) * blockAlign, 4);  // bytes a second
    PutLe(header + 32, blockAlign, 2);
    PutLe(header + 34, 16, 2);                               // bits a sample
    PutLe(header + 40, dataBytes, 4);                        // data chunk size
    return std::fwrite(header, 1, sizeof header, file_.get()) == sizeof header;
}

bool WavWriter::Write(const std::uint8_t* samples, std::size_t bytes) {
    if (!file_ || bytes == 0) return file_ != nullptr;
    if (dataBytes_ + bytes > kMaxDataBytes) return false;
    dataBytes_ += bytes;
    return std::fwrite(samples, 1, bytes, file_.get()) == bytes;
}

bool WavWriter::WriteSilence(std::uint64_t sampleFrames) {
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(sampleFrames) * 2 * static_cast<std::size_t>(channels_));
    return Write(zeros.data(), zeros.size());
}

void WavWriter::Close() {
    if (!file_) return;
    if (std::fseek(file_.get(), 0, SEEK_SET) == 0) WriteHeader(static_cast<std::uint32_t>(dataBytes_));
    file_.reset();
}

}  // namespace kestrum::virtual_output
