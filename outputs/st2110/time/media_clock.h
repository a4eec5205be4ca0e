// The media clock of SMPTE ST 2110-10 on the PTP timescale: frame N of a
// stream starts N frame periods after the SMPTE epoch (the PTP epoch,
// 1970-01-01 00:00:00 TAI), and an RTP timestamp is the media clock at that
// instant modulo 2^32. Exact integer arithmetic, so the 1001 rates keep their
// cadence (1501/1502 ticks of 90 kHz at 59.94 Hz) for ever.
#pragma once

#include <cstdint>

namespace kestrum::st2110 {

// Frames per second as a fraction: 60000/1001, or 50/1.
struct FrameRate {
    std::uint32_t numerator = 25;
    std::uint32_t denominator = 1;
};

// The outputs' one frame-rate fraction (outputs/common/format/frame_rate.h):
// whole rates over 1, the 1000/1001 rates over 1001, others to the
// thousandth. Gives {0, 0} for a rate that is not positive or above 1000.
FrameRate FrameRateFromDouble(double framesPerSecond);

// The instant frame `frame` starts, in nanoseconds since the epoch, rounded
// down to the nanosecond.
std::int64_t FrameStartNs(std::uint64_t frame, FrameRate rate);

// The first frame that starts at or after `ptpNs` (0 for instants before the
// epoch).
std::uint64_t FirstFrameAtOrAfter(std::int64_t ptpNs, FrameRate rate);

// The media clock at the start of `frame`: floor(frame x period x clockHz).
// Full width; RtpTimestamp keeps the low 32 bits.
std::uint64_t MediaClockAtFrame(std::uint64_t frame, FrameRate rate, std::uint32_t clockHz);
std::uint32_t RtpTimestampOfFrame(std::uint64_t frame, FrameRate rate, std::uint32_t clockHz);

// Audio samples of `frame`: the media clock steps between its start and the
// next frame's (800/801 at 48 kHz and 59.94 Hz, in the 5-frame cadence).
std::uint32_t SamplesOfFrame(std::uint64_t frame, FrameRate rate, std::uint32_t sampleRate);

// The PTP time from the kernel's TAI clock: the kernel's clock runs at
// UTC + kernelTaiOffsetS, the PTP timescale at UTC + ptpUtcOffsetS
// (currentUtcOffset, 37 s since 2017). Where a daemon has set the kernel's
// offset the two agree and the TAI clock is used as it is.
std::int64_t PtpNsFromTaiClock(std::int64_t taiClockNs, std::int32_t kernelTaiOffsetS, std::int32_t ptpUtcOffsetS);

}  // namespace kestrum::st2110
