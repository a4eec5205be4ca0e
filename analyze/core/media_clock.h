// RTP timestamps on the PTP timescale (SMPTE ST 2110-10): a media clock of
// `clockRate` ticks a second counted from the PTP epoch (1970-01-01 TAI), of
// which the RTP header carries the low 32 bits. Arrival times are on the same
// timescale (TAI nanoseconds) once the capture's UTC times are moved by the
// UTC offset.
#pragma once

#include <cstdint>

namespace kestrum::analyze {

// The full count of media clock ticks whose low 32 bits are `timestamp`,
// nearest the arrival time.
std::int64_t UnwrapTimestamp(std::uint32_t timestamp, std::int64_t arrivalTaiNs, std::uint32_t clockRate);

// Nanoseconds of a tick count on the PTP timescale.
std::int64_t TicksToNs(std::int64_t ticks, std::uint32_t clockRate);

// The media clock of `clockRate` at the exact start of frame `frame` since
// the epoch at `rateNumerator / rateDenominator` frames a second, whole
// (toward zero), as the sender stamps it.
std::int64_t MediaClockAtFrame(std::int64_t frame, std::uint32_t clockRate, std::uint32_t rateNumerator,
                               std::uint32_t rateDenominator);

// The picture cadence: picture k since the epoch starts at k x rateDen /
// rateNum seconds, and its timestamp is that time in ticks, whole (1001
// rates alternate between two steps). Exact integer arithmetic throughout.
class PictureCadence {
public:
    PictureCadence(std::uint32_t clockRate, std::uint32_t rateNumerator, std::uint32_t rateDenominator);
    // The picture index of a tick count (the nearest when off the cadence),
    // and whether the count is that
    // picture's exact start in whole ticks, toward zero, as the sender
    // stamps it (on the epoch's cadence); one tick either side is not.
    std::int64_t PictureOf(std::int64_t ticks, bool& onCadence) const;
    bool Valid() const { return rateNumerator_ > 0 && rateDenominator_ > 0; }
    // The exact start of picture k on the PTP timescale, in nanoseconds
    // (toward zero).
    std::int64_t StartNs(std::int64_t picture) const;

private:
    std::uint64_t clockRate_;
    std::uint64_t rateNumerator_;
    std::uint64_t rateDenominator_;
};

}  // namespace kestrum::analyze
