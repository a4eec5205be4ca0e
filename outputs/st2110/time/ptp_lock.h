// Whether what ptp4l reports is a clock an ST 2110 sender may stamp media
// with: the domain the entry names, a grandmaster followed through a port
// in SLAVE state (on the PTP interface when one is named), and the offset
// from that grandmaster within a locked servo's range. Pure: status in, one
// line out.
#pragma once

#include <cstdint>
#include <string>

#include "outputs/st2110/time/ptp_client.h"

namespace kestrum::st2110 {

// Beyond this offset from the grandmaster the servo is taken as not locked.
inline constexpr std::int64_t kMaxLockedOffsetNs = 1'000'000;

struct PtpRequirement {
    std::string socketPath;     // ptp4l's, for the messages
    std::uint8_t domain = 0;
    std::string interfaceName;  // empty: any port of ptp4l
};

// Empty when the clock is usable; else one line that says why not.
std::string PtpLockFault(const PtpStatus& status, const PtpRequirement& need);

}  // namespace kestrum::st2110
