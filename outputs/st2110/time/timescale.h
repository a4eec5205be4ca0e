// Which timescale the sender stamps on, and how far it runs ahead of the
// system clock (UTC as the kernel keeps it, CLOCK_REALTIME). Pure: what
// ptp4l and the kernel report in, seconds and one line out.
//  - Following ptp4l: RTP times are the grandmaster's time as it goes on the
//    wire. ptp4l steers the system clock to that time less the UTC offset
//    when, and only when, the grandmaster announces the PTP timescale; on an
//    arbitrary timescale (linuxptp's own on a system clock) it steers it to
//    the grandmaster's time as it is, and nothing is added back.
//  - On the local clock: the PTP timescale, TAI. The kernel's TAI clock
//    when a daemon has set its offset; else UTC plus the offset the
//    system's leap-second table gives for now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "outputs/st2110/time/ptp_client.h"

namespace kestrum::st2110 {

struct Timescale {
    std::int32_t aheadOfUtcS = 0;  // the stamped time minus the system clock
    std::string description;       // what was applied, and why
};

// linuxptp's offset until a grandmaster gives a valid one (its utc_offset
// setting's default, TAI - UTC since 2017).
inline constexpr std::int32_t kLinuxptpDefaultUtcOffsetS = 37;

// The grandmaster's wire time against the system clock ptp4l steers. The
// offset ptp4l applies is its own (`ptp4lUtcOffset`, when it said); without
// it, as ptp4l chooses it: the announced one when valid and traceable, or
// when above linuxptp's default; otherwise that default.
Timescale GrandmasterTimescale(const PtpStatus& status);

// The local clock's PTP timescale: `kernelTaiOffsetS` when a daemon has set
// it (not 0), else the leap-second table's offset for now, else linuxptp's
// default with a line that says the table was missing.
Timescale LocalTimescale(std::int32_t kernelTaiOffsetS, std::optional<std::int32_t> tableOffsetS);

// TAI - UTC at `utcSeconds` (since 1970) from the text of a leap-seconds.list
// (NTP seconds since 1900 and the offset from then, one entry a line, '#'
// comments); empty when the text has no entry at or before that time.
std::optional<std::int32_t> LeapSecondsOffsetAt(std::string_view table, std::int64_t utcSeconds);

// The system's table (/usr/share/zoneinfo/leap-seconds.list), read for now.
std::optional<std::int32_t> SystemLeapSecondsOffset(std::int64_t utcSeconds);

}  // namespace kestrum::st2110
