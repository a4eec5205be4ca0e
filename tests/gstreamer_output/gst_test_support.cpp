#include "gst_test_support.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace kestrum::gst_output::test {

std::vector<std::uint8_t> ToneSlice(std::int32_t sampleRate, std::int32_t channels, std::uint64_t first,
                                    std::uint64_t count) {
    const std::uint64_t period = static_cast<std::uint64_t>(sampleRate / 400);
    std::vector<std::uint8_t> slice(count * std::size_t(channels) * 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double phase = 2.0 * M_PI * static_cast<double>((first + i) % period) / static_cast<double>(period);
        const auto value = static_cast<std::int16_t>(32767.0 * std::sin(phase));
        for (std::int32_t c = 0; c < channels; ++c) {
            const std::size_t at = (std::size_t(i) * std::size_t(channels) + std::size_t(c)) * 2;
            slice[at] = static_cast<std::uint8_t>(value & 0xFF);
            slice[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
    }
    return slice;
}

namespace {

std::uint16_t WordOf(std::uint8_t byte) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (byte >> bit) & 1;
    return static_cast<std::uint16_t>(byte | ((ones % 2) ? 0x100 : 0x200));
}

}  // namespace

std::vector<std::uint16_t> KeepAliveWords(std::uint8_t number) {
    // Payload descriptor, then opID 3, size 21, result and extension 0xFFFF,
    // protocol 0, AS index 0, the message number, DPI PID index 0, and a
    // time of 1 s after the epoch.
    const std::uint8_t user[22] = {0x08, 0x00, 0x03, 0x00, 0x15, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                   number, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint16_t> words = {WordOf(0x41), WordOf(0x07), WordOf(22)};
    for (std::uint8_t byte : user) words.push_back(WordOf(byte));
    std::uint32_t sum = 0;
    for (std::uint16_t word : words) sum += word;
    auto checksum = static_cast<std::uint16_t>(sum & 0x1FF);
    if (!(checksum & 0x100)) checksum |= 0x200;
    words.push_back(checksum);
    return words;
}

std::vector<std::uint8_t> KeepAliveLine(std::uint8_t number, std::int32_t vbiFormat) {
    std::vector<std::uint16_t> words = {0x000, 0x3FF, 0x3FF};
    for (std::uint16_t word : KeepAliveWords(number)) words.push_back(word);
    std::vector<std::uint8_t> line;
    if (vbiFormat == kVbiFormat8Bit) {
        for (std::size_t i = 0; i < words.size(); ++i)
            line.push_back(i + 1 == words.size() ? 0 : static_cast<std::uint8_t>(words[i] & 0xFF));
    } else {
        for (std::uint16_t word : words) {
            const auto container = static_cast<std::uint16_t>(word << 6);
            line.push_back(static_cast<std::uint8_t>(container & 0xFF));
            line.push_back(static_cast<std::uint8_t>(container >> 8));
        }
    }
    return line;
}

Feeder::Feeder(IVideoOutput* output, std::uint32_t ahead, std::function<bool(std::uint64_t)> skip)
    : output_(output), ahead_(ahead), skip_(std::move(skip)) {
    output_->GetVideoFormat(&video_);
    output_->GetAudioFormat(&audio_);
    std::int32_t alternative = kVideoFormat8Bit422;
    pixelFormat_ = kVideoFormat8Bit422;
    output_->QueryPixelFormat(&pixelFormat_, &alternative);
    thread_ = std::thread([this] { Run(); });
}

Feeder::~Feeder() { Stop(); }

void Feeder::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void Feeder::Run() {
    std::uint64_t next = 0;
    while (!stop_) {
        std::uint64_t position = 0;
        std::int64_t reserved = 0;
        if (output_->GetPosition(&position, &reserved) == S_OK) {
            for (std::uint64_t target = std::max(next, position + 1); target <= position + ahead_; ++target) {
                next = target + 1;
                if (skip_ && skip_(target)) continue;
                if (output_->BeginFrame(target, 0) != S_OK) continue;
                Send(target);
                if (output_->EndFrame() == S_OK) {
                    std::uint64_t none = 0;
                    first_.compare_exchange_strong(none, target);
                    ++committed_;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

void Feeder::Send(std::uint64_t position) {
    const bool progressive = video_.progressiveMarkerA < 0.001 && video_.progressiveMarkerB < 0.001;
    const std::int32_t lines = progressive ? video_.height : video_.height / 2;
    const std::int32_t wipe = WipeOf(position, video_.width);
    const std::int32_t bytes = pixelFormat_ == kVideoFormat16Bit ? 4 : 2;
    const std::vector<std::uint8_t> picture = pixelFormat_ == kVideoFormat16Bit
                                                  ? Wipe16(video_.width, lines, wipe)
                                                  : WipeUyvy(video_.width, lines, wipe);
    const auto size = static_cast<std::int32_t>(picture.size());
    if (progressive) {
        output_->PutVideoFrame(picture.data(), size, video_.width * bytes, pixelFormat_);
    } else {
        output_->PutVideoField(picture.data(), size, video_.width * bytes, pixelFormat_, 0);
        output_->PutVideoField(picture.data(), size, video_.width * bytes, pixelFormat_, 1);
    }
    if (audio_.channels > 0 && audio_.sampleRate > 0) {
        const double perFrame = audio_.sampleRate / video_.frameRate;
        const auto first = static_cast<std::uint64_t>(std::llround(static_cast<double>(position) * perFrame));
        const auto end = static_cast<std::uint64_t>(std::llround(static_cast<double>(position + 1) * perFrame));
        const std::vector<std::uint8_t> slice = ToneSlice(audio_.sampleRate, audio_.channels, first, end - first);
        const std::uint32_t mask = audio_.channels >= 32 ? 0xFFFFFFFFu : (1u << audio_.channels) - 1u;
        output_->PutAudio(slice.data(), static_cast<std::int32_t>(slice.size()), 0, mask);
    }
}

}  // namespace kestrum::gst_output::test
