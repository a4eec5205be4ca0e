#include "test_signal.h"

#include <cmath>

#include "support/worked_example.h"

namespace kestrum::virtual_output::test {
namespace {

void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

bool IsProgressiveEntry(const OutputEntry& entry) {
    return entry.video.progressiveMarkerA < 0.001 && entry.video.progressiveMarkerB < 0.001;
}

std::uint64_t SliceStart(std::int64_t n, double perFrame) {
    return static_cast<std::uint64_t>(static_cast<double>(n) * perFrame + 0.5);
}

}  // namespace

std::vector<std::uint8_t> WipePicture(std::int32_t width, std::int64_t lines, std::int32_t position,
                                      std::int32_t format) {
    std::vector<std::uint8_t> line;
    // Literal levels, independent of video/levels.h, so a changed table shows.
    for (std::int32_t x = 0; x < width; ++x) {
        const bool black = x < position;
        if (format == kVideoFormat8Bit422) {
            line.push_back(0x80);
            line.push_back(black ? 0x10 : 0xEB);
        } else {
            PutWord(line, black ? 0x1000 : 0xEB00);
            PutWord(line, 0x8000);
        }
    }
    std::vector<std::uint8_t> picture;
    for (std::int64_t i = 0; i < lines; ++i) picture.insert(picture.end(), line.begin(), line.end());
    return picture;
}

std::vector<std::uint8_t> ToneSlice(std::int32_t sampleRate, std::int32_t channels, std::uint64_t first,
                                    std::uint64_t count) {
    const std::int32_t period = sampleRate / 400;
    // Like a tone kept as whole periods in a two-second buffer read from
    // (first mod rate): where the rate is not a multiple of 400 the phase
    // steps back once a second, at a slice's start.
    const std::uint64_t offset = first % static_cast<std::uint64_t>(sampleRate);
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t j = 0; j < count; ++j) {
        const auto i = static_cast<std::int32_t>((offset + j) % static_cast<std::uint64_t>(period));
        const auto value =
            static_cast<std::int16_t>(32767.0 * std::sin(static_cast<double>(2 * i) * 3.141592653589793 / period));
        for (std::int32_t c = 0; c < channels; ++c) PutWord(bytes, static_cast<std::uint16_t>(value));
    }
    return bytes;
}

const std::vector<std::uint16_t>& WorkedExampleWords() {
    static const std::vector<std::uint16_t> words(kestrum::signal::example::kExampleWords.begin(),
                                                  kestrum::signal::example::kExampleWords.end());
    return words;
}

std::vector<std::uint8_t> Line10BitSd(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t word : words) PutWord(bytes, static_cast<std::uint16_t>(word << 6));
    PutWord(bytes, 0x0000);
    return bytes;
}

std::vector<std::uint8_t> Line10BitHd(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t word : words) {
        PutWord(bytes, static_cast<std::uint16_t>(word << 6));
        PutWord(bytes, 0x8000);
    }
    return bytes;
}

std::vector<std::uint8_t> Line8BitSd(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < words.size(); ++k)
        bytes.push_back(k + 1 == words.size() ? 0x00 : static_cast<std::uint8_t>(words[k] & 0xFF));
    bytes.push_back(0xEB);  // left over from the picture
    return bytes;
}

std::vector<std::uint8_t> Line8BitHd(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < words.size(); ++k) {
        bytes.push_back(0x10);
        bytes.push_back(k + 1 == words.size() ? 0x00 : static_cast<std::uint8_t>(words[k] & 0xFF));
    }
    return bytes;
}

TestPlayout::TestPlayout(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry)
    : video_(video), vbi_(vbi), entry_(entry) {}

HRESULT TestPlayout::SendFrame(std::uint64_t position, std::int64_t n) {
    // An output that did not open has been reported by the fixture already;
    // the case then fails on its checks instead of crashing the program.
    if (!video_) return E_POINTER;
    if (HRESULT begun = video_->BeginFrame(position, 0); begun != S_OK) return begun;

    const std::int32_t channels = entry_.audio.channels;
    const double perFrame = entry_.audio.sampleRate / entry_.video.frameRate;
    const std::uint64_t first = SliceStart(n, perFrame);
    const std::uint64_t count = SliceStart(n + 1, perFrame) - first;
    const auto audio = ToneSlice(entry_.audio.sampleRate, channels, first, count);
    const std::uint32_t mask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
    video_->PutAudio(audio.data(), static_cast<std::int32_t>(audio.size()), 0, mask);

    const std::int32_t format = sixteenBit ? kVideoFormat16Bit : kVideoFormat8Bit422;
    const std::int32_t width = entry_.video.width;
    const std::int32_t pitch = width * (sixteenBit ? 4 : 2);
    if (IsProgressiveEntry(entry_)) {
        const auto picture = WipePicture(width, entry_.video.height, static_cast<std::int32_t>(n % width), format);
        video_->PutVideoFrame(picture.data(), static_cast<std::int32_t>(picture.size()), pitch, format);
    } else {
        const std::int32_t half = width / 2;
        const auto position0 = static_cast<std::int32_t>((n % half) * 2);
        const std::int32_t f = entry_.video.fieldOrder != 0 ? 1 : 0;
        const auto firstField = WipePicture(width, entry_.video.height / 2, position0, format);
        const auto secondField = WipePicture(width, entry_.video.height / 2, position0 + 1, format);
        video_->PutVideoField(firstField.data(), static_cast<std::int32_t>(firstField.size()), pitch, format, f);
        video_->PutVideoField(secondField.data(), static_cast<std::int32_t>(secondField.size()), pitch, format, 1 - f);
    }

    if (vbi_ && sendPacket && n == 0) {
        const bool hd = entry_.video.height > 600;
        const auto& words = WorkedExampleWords();
        const auto line = tenBitVbi ? (hd ? Line10BitHd(words) : Line10BitSd(words))
                                    : (hd ? Line8BitHd(words) : Line8BitSd(words));
        vbi_->PutVbiLine(line.data(), static_cast<std::int32_t>(line.size()),
                         tenBitVbi ? kVbiFormat10Bit : kVbiFormat8Bit, vbiLine, 1);
    }
    return video_->EndFrame();
}

FeedingThread::FeedingThread(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry, HANDLE frameEvent)
    : thread_([=, this] { Feed(video, vbi, entry, frameEvent); }) {}

FeedingThread::~FeedingThread() {
    stop_ = true;
    thread_.join();
}

void FeedingThread::Feed(IVideoOutput* video, IVbiOutput* vbi, const OutputEntry& entry, HANDLE frameEvent) {
    if (!video) return;
    TestPlayout playout(video, vbi, entry);
    std::uint64_t position = 0;
    video->GetPosition(&position, nullptr);
    const std::uint64_t base = position + 4;
    std::uint64_t next = base;
    while (!stop_.load()) {
        video->GetPosition(&position, nullptr);
        if (next <= position) next = position + 2;  // late: skip on, as a playout does
        if (next > position + 4) {
            WaitForSingleObject(frameEvent, 10);
            continue;
        }
        playout.SendFrame(next, static_cast<std::int64_t>(next - base));
        ++next;
    }
}

}  // namespace kestrum::virtual_output::test
