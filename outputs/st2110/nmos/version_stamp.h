// IS-04 resource versions: TAI instants written "<seconds>:<nanoseconds>".
// Each stamp handed out is later than the one before, even when the clock
// it is read from stands still or steps back, so a registry always sees a
// change as newer.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::st2110::nmos {

// "<seconds>:<nanoseconds>" of a TAI instant in nanoseconds since the epoch
// (negative instants as 0:0).
std::string TaiText(std::int64_t taiNs);

class VersionStamps {
public:
    // The stamp for a change at `nowTaiNs`: that instant, or 1 ns after the
    // previous stamp when that is not earlier.
    std::string Next(std::int64_t nowTaiNs);

private:
    std::int64_t lastNs_ = -1;
};

}  // namespace kestrum::st2110::nmos
