#include "outputs/st2110/time/media_clock.h"

#include "outputs/common/format/frame_rate.h"

namespace kestrum::st2110 {
namespace {

// 128-bit products: frame x denominator x 1e9 passes 2^64 after a few years.
__extension__ typedef __int128 Wide;
constexpr Wide kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kMostFramesPerSecond = 1000;

}  // namespace

FrameRate FrameRateFromDouble(double framesPerSecond) {
    const outputs::RateFraction rate = outputs::FrameRateFraction(framesPerSecond);
    if (rate.numerator <= 0 || rate.denominator <= 0 || rate.numerator > kMostFramesPerSecond * rate.denominator)
        return {0, 0};
    return {static_cast<std::uint32_t>(rate.numerator), static_cast<std::uint32_t>(rate.denominator)};
}

std::int64_t FrameStartNs(std::uint64_t frame, FrameRate rate) {
    if (rate.numerator == 0) return 0;
    const Wide ns = static_cast<Wide>(frame) * rate.denominator * kNsPerSecond / rate.numerator;
    return static_cast<std::int64_t>(ns);
}

std::uint64_t FirstFrameAtOrAfter(std::int64_t ptpNs, FrameRate rate) {
    if (ptpNs <= 0 || rate.denominator == 0) return 0;
    const Wide scaled = static_cast<Wide>(ptpNs) * rate.numerator;
    const Wide perFrame = static_cast<Wide>(rate.denominator) * kNsPerSecond;
    std::uint64_t frame = static_cast<std::uint64_t>((scaled + perFrame - 1) / perFrame);
    // The start is rounded down to the nanosecond; step back over a frame
    // whose rounded start already equals the instant.
    while (frame > 0 && FrameStartNs(frame - 1, rate) >= ptpNs) --frame;
    return frame;
}

std::uint64_t MediaClockAtFrame(std::uint64_t frame, FrameRate rate, std::uint32_t clockHz) {
    if (rate.numerator == 0) return 0;
    return static_cast<std::uint64_t>(static_cast<Wide>(frame) * rate.denominator * clockHz / rate.numerator);
}

std::uint32_t RtpTimestampOfFrame(std::uint64_t frame, FrameRate rate, std::uint32_t clockHz) {
    return static_cast<std::uint32_t>(MediaClockAtFrame(frame, rate, clockHz));
}

std::uint32_t SamplesOfFrame(std::uint64_t frame, FrameRate rate, std::uint32_t sampleRate) {
    return static_cast<std::uint32_t>(MediaClockAtFrame(frame + 1, rate, sampleRate) -
                                      MediaClockAtFrame(frame, rate, sampleRate));
}

std::int64_t PtpNsFromTaiClock(std::int64_t taiClockNs, std::int32_t kernelTaiOffsetS, std::int32_t ptpUtcOffsetS) {
    return taiClockNs + (static_cast<std::int64_t>(ptpUtcOffsetS) - kernelTaiOffsetS) * 1'000'000'000;
}

}  // namespace kestrum::st2110
