#include "outputs/st2110/time/timescale.h"

#include <charconv>
#include <fstream>

namespace kestrum::st2110 {
namespace {

constexpr std::int64_t kNtpToUnixS = 2208988800;  // 1900-01-01 to 1970-01-01
constexpr std::int32_t kMostOffsetS = 1000;       // no table says more
constexpr std::size_t kMostTableBytes = 1 << 18;  // the table is some 10 kB

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

Timescale GrandmasterTimescale(const PtpStatus& status) {
    if (!status.ptpTimescale)
        return {0, "arbitrary timescale: the grandmaster's time as it is, no UTC offset added"};
    std::int32_t offset = kLinuxptpDefaultUtcOffsetS;
    std::string source;
    if (status.ptp4lUtcOffset) {
        offset = *status.ptp4lUtcOffset;
        source = "ptp4l's own";
    } else if ((status.utcOffsetValid && status.timeTraceable) || status.currentUtcOffset > kLinuxptpDefaultUtcOffsetS) {
        offset = status.currentUtcOffset;
        source = "the grandmaster's";
    } else {
        source = "linuxptp's default";
    }
    return {offset, "PTP timescale: UTC + " + std::to_string(offset) + " s (" + source + " UTC offset" +
                        (status.utcOffsetValid ? "" : "; the grandmaster's is not marked valid") + ")"};
}

Timescale LocalTimescale(std::int32_t kernelTaiOffsetS, std::optional<std::int32_t> tableOffsetS) {
    if (kernelTaiOffsetS != 0)
        return {kernelTaiOffsetS, "TAI from the kernel (UTC + " + std::to_string(kernelTaiOffsetS) + " s)"};
    if (tableOffsetS)
        return {*tableOffsetS, "TAI: UTC + " + std::to_string(*tableOffsetS) + " s from the leap-second table"};
    return {kLinuxptpDefaultUtcOffsetS, "TAI: UTC + " + std::to_string(kLinuxptpDefaultUtcOffsetS) +
                                            " s (no leap-second table, and the kernel's TAI offset is not set)"};
}

std::optional<std::int32_t> LeapSecondsOffsetAt(std::string_view table, std::int64_t utcSeconds) {
    std::optional<std::int32_t> found;
    std::int64_t foundAt = 0;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        std::int64_t ntp = 0;
        std::int32_t offset = 0;
        const char* const first = line.data();
        const char* const last = line.data() + line.size();
        const auto a = std::from_chars(first, last, ntp);
        if (a.ec != std::errc{}) continue;
        const std::string_view rest = Trimmed(std::string_view(a.ptr, static_cast<std::size_t>(last - a.ptr)));
        const auto b = std::from_chars(rest.data(), rest.data() + rest.size(), offset);
        if (b.ec != std::errc{} || offset <= 0 || offset > kMostOffsetS || rest.data() == a.ptr) continue;
        const std::int64_t since = ntp - kNtpToUnixS;
        if (since <= utcSeconds && (!found || since >= foundAt)) {
            found = offset;
            foundAt = since;
        }
    }
    return found;
}

std::optional<std::int32_t> SystemLeapSecondsOffset(std::int64_t utcSeconds) {
    std::ifstream file("/usr/share/zoneinfo/leap-seconds.list");
    if (!file) return std::nullopt;
    std::string text(kMostTableBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return LeapSecondsOffsetAt(text, utcSeconds);
}

}  // namespace kestrum::st2110
