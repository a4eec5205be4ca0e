// The sender's timescale: what ptp4l reports in, the seconds the stamped
// time runs ahead of the system clock out, as linuxptp steers that clock
// (the UTC offset comes off the grandmaster's time only on the PTP
// timescale); on the local clock, TAI from the kernel or from the
// leap-second table.
#include <gtest/gtest.h>

#include <ctime>

#include "outputs/st2110/time/timescale.h"

namespace kestrum::st2110 {
namespace {

TEST(St2110Timescale, TheGrandmastersWireTimeAsPtp4lSteeredTheSystemClock) {
    const auto status = [](bool ptp, bool valid, bool traceable, std::int16_t announced,
                           std::optional<std::int16_t> own) {
        PtpStatus s;
        s.ptpTimescale = ptp;
        s.utcOffsetValid = valid;
        s.timeTraceable = traceable;
        s.currentUtcOffset = announced;
        s.ptp4lUtcOffset = own;
        return s;
    };
    const struct {
        const char* what;
        PtpStatus status;
        std::int32_t ahead;
        const char* says;
    } cases[] = {
        {"PTP timescale, valid offset", status(true, true, true, 37, 37), 37, "UTC + 37 s (ptp4l's own"},
        {"arbitrary timescale (linuxptp's on a system clock)", status(false, false, false, 0, 37), 0,
         "arbitrary timescale"},
        {"arbitrary timescale with an offset announced", status(false, true, true, 37, 37), 0, "no UTC offset added"},
        {"ptp4l's own offset wins", status(true, true, true, 37, 36), 36, "UTC + 36 s"},
        // Without ptp4l's own word, its rule: the announced offset when
        // valid and traceable, or above its default; else its default.
        {"valid and traceable", status(true, true, true, 38, {}), 38, "the grandmaster's"},
        {"valid, not traceable", status(true, true, false, 35, {}), 37, "linuxptp's default"},
        {"not valid, above the default", status(true, false, false, 40, {}), 40, "not marked valid"},
        {"not valid, zero", status(true, false, false, 0, {}), 37, "linuxptp's default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Timescale t = GrandmasterTimescale(c.status);
        EXPECT_EQ(t.aheadOfUtcS, c.ahead);
        EXPECT_NE(t.description.find(c.says), std::string::npos) << t.description;
    }
}

TEST(St2110Timescale, LocalClockIsTaiFromTheKernelOrTheTable) {
    EXPECT_EQ(LocalTimescale(37, 36).aheadOfUtcS, 37);  // the kernel's, set by a daemon
    EXPECT_EQ(LocalTimescale(0, 37).aheadOfUtcS, 37);
    EXPECT_NE(LocalTimescale(0, 37).description.find("leap-second table"), std::string::npos);
    const Timescale none = LocalTimescale(0, std::nullopt);
    EXPECT_EQ(none.aheadOfUtcS, 37);
    EXPECT_NE(none.description.find("no leap-second table"), std::string::npos) << none.description;
}

TEST(St2110Timescale, LeapSecondTableGivesTheOffsetInForce) {
    // NTP seconds: 3692217600 is 2017-01-01 (1483228800 since 1970),
    // 3644697600 is 2015-07-01.
    const std::string table =
        "#\tleap-seconds.list\n"
        "#$\t 3676924800\n"
        "#@\t 4000000000\n"
        "2272060800\t10\t# 1 Jan 1972\n"
        "3644697600\t36\t# 1 Jul 2015\n"
        "3692217600\t37\t# 1 Jan 2017\n"
        "not a line\n"
        "3692217601\t0\n";
    const struct {
        std::int64_t utc;
        std::optional<std::int32_t> offset;
    } cases[] = {
        {1483228800, 37},      // the moment it applies
        {1483228799, 36},      // the second before
        {1798000000, 37},      // 2026
        {63072000, 10},        // 1972-01-01
        {63071999, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LeapSecondsOffsetAt(table, c.utc), c.offset) << c.utc;
    EXPECT_EQ(LeapSecondsOffsetAt("", 1798000000), std::nullopt);
    EXPECT_EQ(LeapSecondsOffsetAt("# only comments\n#@ 1\n", 1798000000), std::nullopt);
}

TEST(St2110Timescale, TheSystemsTableReadsWhereItIsInstalled) {
    const std::optional<std::int32_t> offset = SystemLeapSecondsOffset(std::time(nullptr));
    if (!offset) GTEST_SKIP() << "no /usr/share/zoneinfo/leap-seconds.list (tzdata)";
    EXPECT_GE(*offset, 37);  // no leap second has been removed
}

}  // namespace
}  // namespace kestrum::st2110
