// The diagnostic log: every text lands in it in order, and it never grows
// past its bound: a full log moves aside to kestrum.log.1 and starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/diagnostic_log.h"
#include "support/portable.h"

namespace kestrum::kernel {
namespace {

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = test::MakeTempDirectory("kestrum-log");
        ASSERT_FALSE(base.empty());
        base_ = base;
        folder_ = base_ / "Kestrum";  // made by the first write
    }
    void TearDown() override {
        SetDiagnosticLogForTesting({}, kDiagnosticLogMaxBytes);
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }

    std::filesystem::path base_;
    std::filesystem::path folder_;
};

TEST_F(DiagnosticLogTest, TextsLandInOrderAndAFullLogMovesAside) {
    SetDiagnosticLogForTesting(folder_, 20);
    const std::filesystem::path log = folder_ / kDiagnosticLogName;
    const std::filesystem::path older = folder_ / (std::string(kDiagnosticLogName) + ".1");
    struct Step {
        const char* text;
        const char* log;    // the log after it
        const char* older;  // kestrum.log.1 after it ("" : none)
    } const steps[] = {
        {"first", "first\n", ""},
        {"second", "first\nsecond\n", ""},
        {"third", "first\nsecond\nthird\n", ""},                  // 19 bytes: still fits
        {"x", "x\n", "first\nsecond\nthird\n"},                      // 21 would not
        {"a text longer than the log", "a text longer than \n", "x\n"},  // cut to the bound
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        WriteDiagnostic(step.text);
        EXPECT_EQ(Contents(log), step.log);
        EXPECT_EQ(Contents(older), step.older);
        EXPECT_LE(std::filesystem::file_size(log), 20u);
    }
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
