// The clock an opened output plays on: the PTP timescale read from the
// kernel's TAI clock (with the UTC offset ptp4l reports), or the local clock
// when the entry allows it and there is no grandmaster. Says what the SDP's
// a=ts-refclk names.
#pragma once

#include <cstdint>
#include <string>

#include "outputs/st2110/config/stream_plan.h"

namespace kestrum::st2110 {

class ReferenceClock {
public:
    // An empty string when the clock is usable, else one line saying why not.
    std::string Open(const StreamPlan& plan, const std::string& sourceAddress);

    // Nanoseconds since the epoch on the output's timescale.
    std::int64_t NowNs() const;
    // Sleeps (or spins) until `ns` on that timescale; how late it woke.
    std::int64_t SleepUntilNs(std::int64_t ns) const;
    std::int64_t SpinUntilNs(std::int64_t ns) const;

    bool OnPtp() const { return onPtp_; }
    const std::string& TsRefClk() const { return tsRefClk_; }
    const std::string& Description() const { return description_; }

private:
    bool onPtp_ = false;
    std::int64_t offsetNs_ = 0;  // added to CLOCK_TAI
    std::string tsRefClk_;
    std::string description_;
};

// "localmac=" value of the interface that holds `sourceAddress` (or is named):
// six bytes, upper-case hex, dashes.
std::string LocalMacText(const std::string& interfaceName, const std::string& sourceAddress);

}  // namespace kestrum::st2110
