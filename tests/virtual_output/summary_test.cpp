// The paragraph an output writes when it is released, and the counts behind it.
#include <string>

#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

using SummaryTest = VirtualOutputTest;

// Ticks before the playout's first frame are its start-up, not frames it
// failed to deliver; from the first played frame on, an empty tick is missing.
TEST_F(SummaryTest, MissingFramesCountFromTheFirstPlayedFrame) {
    SetQuiet(false);
    const OutputEntry entry = SmallProgressive();
    OpenedForTest opened = Open(entry);
    OpenedOutput control = opened.control;
    control.Step(4);
    TestPlayout playout(opened.video.Get(), opened.vbi.Get(), entry);
    const std::uint64_t first = control.Position() + 1;
    for (std::int64_t n : {0, 1, 3}) ASSERT_EQ(playout.SendFrame(first + static_cast<std::uint64_t>(n), n), S_OK);
    control.Step(4);

    const Statistics stats = control.Stats();
    EXPECT_EQ(stats.framesPlayed, 3u);
    EXPECT_EQ(stats.framesBeforeFirst, 4u);
    EXPECT_EQ(stats.framesMissing, 1u);

    testing::internal::CaptureStderr();
    opened = OpenedForTest{};
    const std::string summary = testing::internal::GetCapturedStderr();
    EXPECT_NE(summary.find("played 3 frames, 1 missing, 4 empty before the first played;"), std::string::npos)
        << summary;
}

}  // namespace
}  // namespace kestrum::virtual_output::test
