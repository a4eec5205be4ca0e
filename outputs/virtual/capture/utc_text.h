// The keep-alive time as text.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::virtual_output {

// Seconds since 1980-01-06 00:00:00 UTC (the SCTE 104 time base, 315964800 s
// after 1970-01-01) and microseconds, as "YYYY-MM-DD hh:mm:ss.uuuuuu".
std::string UtcText(std::uint32_t seconds, std::uint32_t microseconds);

}  // namespace kestrum::virtual_output
