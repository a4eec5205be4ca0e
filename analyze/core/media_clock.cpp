#include "analyze/core/media_clock.h"

namespace kestrum::analyze {

std::int64_t UnwrapTimestamp(std::uint32_t timestamp, std::int64_t arrivalTaiNs, std::uint32_t clockRate) {
    const std::int64_t seconds = arrivalTaiNs / 1000000000;
    const std::int64_t rest = arrivalTaiNs % 1000000000;
    const std::int64_t arrivalTicks = seconds * clockRate + rest * clockRate / 1000000000;
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;
    const std::int64_t base = arrivalTicks - (arrivalTicks & (kWrap - 1));
    std::int64_t ticks = base + timestamp;
    if (ticks - arrivalTicks > kWrap / 2) ticks -= kWrap;
    if (arrivalTicks - ticks > kWrap / 2) ticks += kWrap;
    return ticks;
}

std::int64_t TicksToNs(std::int64_t ticks, std::uint32_t clockRate) {
    if (clockRate == 0) return 0;
    const std::int64_t seconds = ticks / clockRate;
    const std::int64_t rest = ticks % clockRate;
    return seconds * 1000000000 + rest * 1000000000 / clockRate;
}

std::int64_t MediaClockAtFrame(std::int64_t frame, std::uint32_t clockRate, std::uint32_t rateNumerator,
                               std::uint32_t rateDenominator) {
    if (frame < 0 || rateNumerator == 0) return 0;
    const std::uint64_t scaled = static_cast<std::uint64_t>(frame) * rateDenominator;
    const std::uint64_t seconds = scaled / rateNumerator;
    const std::uint64_t rest = scaled % rateNumerator;
    return static_cast<std::int64_t>(seconds * clockRate + rest * clockRate / rateNumerator);
}

PictureCadence::PictureCadence(std::uint32_t clockRate, std::uint32_t rateNumerator, std::uint32_t rateDenominator)
    : clockRate_(clockRate), rateNumerator_(rateNumerator), rateDenominator_(rateDenominator) {}

std::int64_t PictureCadence::PictureOf(std::int64_t ticks, bool& onCadence) const {
    onCadence = false;
    if (!Valid() || ticks < 0) return -1;
    // Picture k starts at x = k x clockRate x den / num ticks, stamped
    // floor(x). With M = clockRate x den, ticks = floor(x) exactly when
    // ticks x num <= k x M < ticks x num + num: k is the least picture
    // starting at or after the tick count, less than one tick after it.
    const std::uint64_t m = clockRate_ * rateDenominator_;
    const auto t = static_cast<std::uint64_t>(ticks);
    const std::uint64_t quotient = t / m;  // whole periods of M ticks: num pictures each
    const std::uint64_t scaled = (t % m) * rateNumerator_;
    const std::uint64_t next = (scaled + m - 1) / m;  // pictures of the period starting at or after
    onCadence = next * m - scaled < rateNumerator_;
    return static_cast<std::int64_t>(quotient * rateNumerator_ + (onCadence ? next : (scaled + m / 2) / m));
}

std::int64_t PictureCadence::StartNs(std::int64_t picture) const {
    if (!Valid() || picture < 0) return 0;
    const std::uint64_t scaled = static_cast<std::uint64_t>(picture) * rateDenominator_;
    const std::uint64_t seconds = scaled / rateNumerator_;
    const std::uint64_t rest = scaled % rateNumerator_;
    return static_cast<std::int64_t>(seconds * 1000000000 + rest * 1000000000 / rateNumerator_);
}

}  // namespace kestrum::analyze
