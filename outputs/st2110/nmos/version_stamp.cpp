/*
 * Stamps are compared and raised as integers, then written as text; the nanoseconds are unpadded,
 * so 1'000'000'005 gives "1:5".
 */
#include "outputs/st2110/nmos/version_stamp.h"

namespace kestrum::st2110::nmos {

std::string TaiText(std::int64_t taiNs) {
    if (taiNs < 0) taiNs = 0;
    return std::to_string(taiNs / 1'000'000'000) + ":" + std::to_string(taiNs % 1'000'000'000);
}

std::string VersionStamps::Next(std::int64_t nowTaiNs) {
    // After a stamp of 80, a clock at 50 gives 81.
    lastNs_ = nowTaiNs > lastNs_ ? nowTaiNs : lastNs_ + 1;
    return TaiText(lastNs_);
}

}  // namespace kestrum::st2110::nmos
