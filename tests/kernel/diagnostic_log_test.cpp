// The diagnostic log: every text lands in it in order, each line stamped with
// its UTC time and ended as the system ends lines; each start of the program
// is marked; and it never grows past its bound: a full log moves aside to
// kestrum.log.1 and starts again. Until the program opens it, nothing but
// stderr gets the texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/diagnostic_log.h"
#include "support/portable.h"

namespace kestrum::kernel {
namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 2027-01-04 18:12:26.123 UTC.
constexpr std::uint64_t kFixedTicks = kUnixEpochTicks + 1'799'086'346'123ull * 10'000;
std::uint64_t FixedTicks() { return kFixedTicks; }
constexpr char kFixedStamp[] = "2027-01-04T18:12:26.123Z ";

// The system's line end: the log is read with the system's own tools.
std::string Eol() { return test::OnWindows() ? "\r\n" : "\n"; }

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = test::MakeTempDirectory("kestrum-log");
        ASSERT_FALSE(base.empty());
        base_ = base;
        folder_ = base_ / "Kestrum";  // made by the first write
        SetUtcClockForTesting(&FixedTicks);
    }
    void TearDown() override {
        SetUtcClockForTesting(nullptr);
        SetDiagnosticLogForTesting({}, kDiagnosticLogMaxBytes);
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }

    std::filesystem::path base_;
    std::filesystem::path folder_;
};

TEST_F(DiagnosticLogTest, StampedLinesLandInOrderAndAFullLogMovesAside) {
    const std::string s = kFixedStamp;
    const std::string n = Eol();
    const std::uint64_t bound = 3 * s.size() + 16 + 3 * n.size();  // "first", "second", "third" just fit
    SetDiagnosticLogForTesting(folder_, bound);
    const std::filesystem::path log = folder_ / kDiagnosticLogName;
    const std::filesystem::path older = folder_ / (std::string(kDiagnosticLogName) + ".1");
    const std::string longText(bound, 'L');
    struct Step {
        std::string text;
        std::string log;    // the log after it
        std::string older;  // kestrum.log.1 after it ("" : none)
    } const steps[] = {
        {"first", s + "first" + n, ""},
        {"second", s + "first" + n + s + "second" + n, ""},
        {"third", s + "first" + n + s + "second" + n + s + "third" + n, ""},
        {"x", s + "x" + n, s + "first" + n + s + "second" + n + s + "third" + n},
        // Cut to the bound, its line end kept.
        {longText, s + longText.substr(0, bound - s.size() - n.size()) + n, s + "x" + n},
        // A line break inside a text would start a line without a stamp.
        {"two\nlines", s + "two lines" + n, s + longText.substr(0, bound - s.size() - n.size()) + n},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        WriteDiagnostic(step.text);
        EXPECT_EQ(Contents(log), step.log);
        EXPECT_EQ(Contents(older), step.older);
        EXPECT_LE(std::filesystem::file_size(log), bound);
    }
}

TEST_F(DiagnosticLogTest, EachStartOfTheProgramIsMarked) {
    SetDiagnosticLogForTesting(folder_, kDiagnosticLogMaxBytes);
    OpenDiagnosticLog("kestrum 9.8.7.6");
    WriteDiagnostic("a line");
    OpenDiagnosticLog("kestrum 9.8.7.6");
    const std::string content = Contents(folder_ / kDiagnosticLogName);
    const std::regex marked(std::string("2027-01-04T18:12:26\\.123Z kestrum 9\\.8\\.7\\.6 started, process [0-9]+") +
                            (test::OnWindows() ? "\r\n" : "\n") + "[^\n]* a line[\\s\\S]*started, process [0-9]+\\s*");
    EXPECT_TRUE(std::regex_match(content, marked)) << content;
}

// The system's folder for a user's state: the log goes there once the
// program opens it, and not before.
TEST_F(DiagnosticLogTest, TheSystemsFolderIsUsedOnceTheProgramOpensIt) {
    const char* variable = test::OnWindows() ? "LOCALAPPDATA" : "XDG_STATE_HOME";
    const char* saved = std::getenv(variable);
    const std::string before = saved ? saved : "";
    ASSERT_EQ(test::SetVariable(variable, base_.string()), 0);
    const std::filesystem::path log = base_ / (test::OnWindows() ? "Kestrum" : "kestrum") / kDiagnosticLogName;
    EXPECT_EQ(DiagnosticLogFolder(), log.parent_path());

    testing::internal::CaptureStderr();
    WriteDiagnostic("before the start");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "before the start\n");
    EXPECT_FALSE(std::filesystem::exists(log));

    OpenDiagnosticLog("kestrum");
    WriteDiagnostic("after the start");
    const std::string content = Contents(log);
    EXPECT_NE(content.find("kestrum started, process "), std::string::npos) << content;
    if (!test::OnWindows()) {
        EXPECT_EQ(std::filesystem::status(log.parent_path()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << "the folder it made is the user's alone";
    }
    EXPECT_NE(content.find(kFixedStamp + std::string("after the start") + Eol()), std::string::npos) << content;
    EXPECT_EQ(content.find("before the start"), std::string::npos) << content;

    if (saved)
        test::SetVariable(variable, before);
    else
        test::UnsetVariable(variable);
}

TEST(DiagnosticTimeStampTest, IsUtcToTheMillisecond) {
    struct Case {
        std::uint64_t ticks;
        const char* stamp;
    } const cases[] = {
        {kUnixEpochTicks, "1970-01-01T00:00:00.000Z"},
        {kUnixEpochTicks + 9'999, "1970-01-01T00:00:00.000Z"},  // below a millisecond: cut, not rounded
        {kUnixEpochTicks + 951'868'799'999ull * 10'000, "2000-02-29T23:59:59.999Z"},
        {kFixedTicks, "2027-01-04T18:12:26.123Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(DiagnosticTimeStamp(c.ticks), c.stamp) << c.ticks;
}

TEST_F(DiagnosticLogTest, AFolderThatCannotBeMadeLosesOnlyTheLog) {
    { std::ofstream(base_ / "file") << "not a folder"; }
    SetDiagnosticLogForTesting(base_ / "file" / "Kestrum", 100);
    testing::internal::CaptureStderr();
    WriteDiagnostic("still on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "still on stderr\n");
    EXPECT_EQ(Contents(base_ / "file"), "not a folder");
}

}  // namespace
}  // namespace kestrum::kernel
