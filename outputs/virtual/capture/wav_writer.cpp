#include "outputs/virtual/capture/wav_writer.h"

#include <cerrno>
#include <utility>

namespace kestrum::virtual_output {
namespace {

// RIFF sizes are 32-bit; the data stops growing below this.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - WavWriter::kHeaderBytes;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

int WavWriter::Start(CaptureFile file, std::int32_t sampleRate, std::int32_t channels) {
    Close();
    if (sampleRate <= 0 || channels <= 0 || channels > 0xFFFF) return EINVAL;
    // The byte rate is a 32-bit field too.
    if (static_cast<std::uint64_t>(sampleRate) * 2 * static_cast<std::uint64_t>(channels) > 0xFFFFFFFFull) return EINVAL;
    file_ = std::move(file);
    sampleRate_ = sampleRate;
    channels_ = channels;
    sizesWrittenFor_ = 0;
    std::uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                         'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,
                                         'd', 'a', 't', 'a', 0, 0, 0, 0};
    const auto blockAlign = static_cast<std::uint32_t>(2 * channels_);
    PutLe(header + 4, 36, 4);                                // RIFF chunk size
    PutLe(header + 16, 16, 4);                               // fmt chunk size
    PutLe(header + 20, 1, 2);                                // PCM
    PutLe(header + 22, static_cast<std::uint32_t>(channels_), 2);
    PutLe(header + 24, static_cast<std::uint32_t>(sampleRate_), 4);
    PutLe(header + 28, static_cast<std::uint32_t>(sampleRate_) * blockAlign, 4);  // bytes a second
    PutLe(header + 32, blockAlign, 2);
    PutLe(header + 34, 16, 2);                               // bits a sample
    PutLe(header + 40, 0, 4);                                // data chunk size
    return file_.Write(header, sizeof header);
}

std::uint64_t WavWriter::DataBytes() const {
    return file_.Size() > kHeaderBytes ? file_.Size() - kHeaderBytes : 0;
}

int WavWriter::WriteSizes() {
    const std::uint64_t blockAlign = 2 * static_cast<std::uint64_t>(channels_);
    const std::uint64_t data = DataBytes() / blockAlign * blockAlign;
    std::uint8_t size[4];
    PutLe(size, static_cast<std::uint32_t>(36 + data), 4);
    if (const int error = file_.WriteAt(4, size, 4)) return error;
    PutLe(size, static_cast<std::uint32_t>(data), 4);
    if (const int error = file_.WriteAt(40, size, 4)) return error;
    sizesWrittenFor_ = data;
    return 0;
}

int WavWriter::Write(const std::uint8_t* samples, std::size_t bytes) {
    if (!file_.IsOpen()) return EBADF;
    if (bytes == 0) return 0;
    if (DataBytes() + bytes > kMaxDataBytes) return EFBIG;
    if (const int error = file_.Write(samples, bytes)) return error;
    const std::uint64_t bytesPerSecond = static_cast<std::uint64_t>(sampleRate_) * 2 * static_cast<std::uint64_t>(channels_);
    if (DataBytes() - sizesWrittenFor_ >= bytesPerSecond) return WriteSizes();
    return 0;
}

int WavWriter::WriteSilence(std::uint64_t sampleFrames) {
    const std::uint64_t bytes = sampleFrames * 2 * static_cast<std::uint64_t>(channels_);
    if (bytes > kMaxDataBytes) return EFBIG;
    if (silence_.size() < bytes) silence_.resize(static_cast<std::size_t>(bytes), 0);
    return Write(silence_.data(), static_cast<std::size_t>(bytes));
}

int WavWriter::TruncateTo(std::uint64_t dataBytes) {
    if (!file_.IsOpen()) return EBADF;
    if (const int error = file_.TruncateTo(kHeaderBytes + dataBytes)) return error;
    return WriteSizes();
}

void WavWriter::Close() {
    if (!file_.IsOpen()) return;
    if (file_.Size() < kHeaderBytes) {
        file_.Remove();
        return;
    }
    const std::uint64_t blockAlign = 2 * static_cast<std::uint64_t>(channels_);
    const std::uint64_t whole = DataBytes() / blockAlign * blockAlign;
    if (whole != DataBytes()) file_.TruncateTo(kHeaderBytes + whole);
    WriteSizes();
    file_.Close();
}

}  // namespace kestrum::virtual_output
