#include "program_signal_feeder.h"

#include "outputs/st2110/time/media_clock.h"
#include "platform/kernel/clock.h"
#include "signal/anc_packet.h"
#include "signal/frame_pictures.h"
#include "signal/keep_alive.h"
#include "signal/keep_alive_line.h"
#include "signal/scte104.h"
#include "signal/tone.h"
#include "signal/wipe.h"

namespace kestrum::st2110::test {
namespace {

constexpr std::int32_t kHdLines = 600;  // above: the HD layout of the VBI line

}  // namespace

ProgramSignalFeeder::ProgramSignalFeeder(const OpenedSt2110& output, std::uint32_t ahead)
    : video_(output.video.Get()), vbi_(output.vbi.Get()) {
    video_->GetVideoFormat(&format_);
    video_->GetAudioFormat(&audio_);
    std::int32_t alternative = kVideoFormat8Bit422;
    video_->QueryPixelFormat(&pixelFormat_, &alternative);
    if (signal::ToneFormatUsable(audio_.sampleRate, audio_.channels, format_.frameRate)) {
        tone_.resize(signal::ToneBufferSamples(audio_.sampleRate, audio_.channels));
        signal::BuildTone(tone_.data(), audio_.sampleRate, audio_.channels);
    }
    picture_.resize(std::size_t(format_.width) * 4 * std::size_t(format_.height));
    std::int32_t vbiWidth = 0, lines1 = 0, lines2 = 0, tenBit = 0;
    if (vbi_) vbi_->GetVbiFormat(&vbiWidth, &lines1, &lines2, &tenBit);
    vbiLine_.resize(std::max<std::size_t>(std::size_t(vbiWidth) * 4, 116));
    feeding_.emplace(video_, ahead, [this](std::uint64_t position) { Fill(position); });
}

void ProgramSignalFeeder::Fill(std::uint64_t position) {
    if (video_->BeginFrame(position, 0) != S_OK) return;
    const bool progressive = format_.progressiveMarkerA < 0.001 && format_.progressiveMarkerB < 0.001;
    const auto counter = static_cast<std::int64_t>(position);
    const signal::FramePictures pictures = signal::PicturesOfFrame(counter, format_.width, progressive, false);
    const bool sixteen = pixelFormat_ == kVideoFormat16Bit;
    const std::int32_t lines = progressive ? format_.height : format_.height / 2;
    for (const signal::FramePicture& picture : pictures) {
        const signal::PictureLayout layout =
            sixteen ? signal::BuildWipe16(picture_.data(), format_.width, lines, picture.wipePosition)
                    : signal::BuildWipe8(picture_.data(), format_.width, lines, picture.wipePosition);
        if (progressive)
            video_->PutVideoFrame(picture_.data(), layout.sizeBytes, layout.pitchBytes, pixelFormat_);
        else
            video_->PutVideoField(picture_.data(), layout.sizeBytes, layout.pitchBytes, pixelFormat_, picture.field);
    }
    if (!tone_.empty()) {
        // The tone continues on the media clock: sample s of the epoch holds
        // tone sample s mod the period.
        const FrameRate rate = FrameRateFromDouble(format_.frameRate);
        const auto sampleRate = static_cast<std::uint32_t>(audio_.sampleRate);
        const std::uint64_t first = MediaClockAtFrame(position, rate, sampleRate);
        const std::uint32_t count = SamplesOfFrame(position, rate, sampleRate);
        const auto period = static_cast<std::uint64_t>(signal::TonePeriodFrames(audio_.sampleRate));
        const std::size_t frameBytes = std::size_t(audio_.channels) * 2;
        const auto* tone = reinterpret_cast<const std::uint8_t*>(tone_.data());
        const std::uint32_t mask = audio_.channels >= 32 ? 0xFFFFFFFFu : (1u << audio_.channels) - 1;
        video_->PutAudio(tone + (first % period) * frameBytes, static_cast<std::int32_t>(count * frameBytes), 0, mask);
    }
    if (vbi_) {
        std::int32_t vbiWidth = 0, lines1 = 0, lines2 = 0, tenBit = 0;
        vbi_->GetVbiFormat(&vbiWidth, &lines1, &lines2, &tenBit);
        for (const signal::FramePicture& picture : pictures) {
            if (!signal::IsKeepAlivePicture(picture.pictureNumber)) continue;
            signal::Scte104AliveRequest message;
            message.SetScte104Time(signal::KeepAliveMessageNumber(picture.pictureNumber), PreciseUtcTicks());
            const signal::AncImage image = signal::BuildAncImage(message);
            const std::int32_t size =
                signal::BuildAliveLine10(vbiLine_.data(), vbiWidth, format_.height > kHdLines, image);
            vbi_->PutVbiLine(vbiLine_.data(), size, kVbiFormat10Bit, 0, picture.field);
        }
    }
    video_->EndFrame();
}

}  // namespace kestrum::st2110::test
