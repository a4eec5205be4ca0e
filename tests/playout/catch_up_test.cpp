// The catch-up after a late frame, at SD, HD and UHD, made on purpose on the
// stepped virtual output instead of waited for on the real clock: the output
// answers one EndFrame "not taken" (as it answers a frame whose time passed)
// and the clock then passes that frame. The worker must give up on it, fill
// position + 2 with a full-size picture, count the drop and play on. Nothing
// here depends on the machine's speed, so it holds under the sanitizers on a
// busy 2-core machine.
#include <string>

#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

using Op = vo::Operation;

constexpr std::uint64_t P = 5000;

class CatchUpTest : public PlayoutTest, public ::testing::WithParamInterface<const char*> {
protected:
    void PumpUntilIdle() {
        for (int sent = 0; dialog_->PumpFrame() == 0; ++sent) ASSERT_LT(sent, 100) << "the pump never went idle";
    }
};

TEST_P(CatchUpTest, ALateFrameIsDroppedAndPositionPlusTwoPlaysWithItsPicture) {
    Prepare({PresetEntry(GetParam())}, P);
    const auto delay = static_cast<std::uint64_t>(State().m_delayFrames);
    ASSERT_GE(delay, 2u);
    ASSERT_NO_FATAL_FAILURE(PumpUntilIdle());
    ASSERT_TRUE(FilledToTheDelay()) << "the set-up did not fill to the delay";

    // The frame filled on the next tick is refused, and the clock passes it
    // before the worker's next step.
    vo::Faults faults;
    faults.endFrameNotTaken = 1;
    vo::SetFaults(faults);
    output_.Step();
    const std::uint64_t lateFrame = State().m_nextFrame;
    ASSERT_EQ(lateFrame, output_.Position() + delay);
    dialog_->PumpFrame();
    ASSERT_EQ(output_.Stats().notTaken, 1u) << "the set-up made no frame late";
    ASSERT_EQ(State().m_nextFrame, lateFrame);
    output_.Step(delay + 1);
    ASSERT_GT(output_.Position(), lateFrame);

    // The worker skips to position + 2 and fills on to the delay.
    output_.ClearCalls();
    const std::uint64_t position = output_.Position();
    ASSERT_NO_FATAL_FAILURE(PumpUntilIdle());
    const auto begins = CallsOf(output_.Calls(), Op::kBeginFrame);
    ASSERT_FALSE(begins.empty());
    EXPECT_EQ(begins.front().position, position + 2) << "the catch-up frame";
    const auto ends = CallsOf(output_.Calls(), Op::kEndFrame);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.front().result, S_OK) << "the catch-up frame was not taken";
    EXPECT_GT(State().m_dropCount, 0);
    EXPECT_TRUE(FilledToTheDelay());

    // Playout goes on: every position from the catch-up frame on plays a
    // whole, sound frame.
    for (int tick = 0; tick < 12; ++tick) {
        output_.Step();
        ASSERT_NO_FATAL_FAILURE(PumpUntilIdle());
    }
    const vo::Statistics stats = output_.Stats();
    // Missing: the late frame's position and those the clock passed before
    // the catch-up frame (position + 1), nothing after.
    EXPECT_EQ(stats.framesMissing, position + 1 - lateFrame + 1) << "late frame " << lateFrame;
    EXPECT_EQ(stats.lateCommits + stats.refusals + stats.rejectedPuts, 0u);
    std::uint64_t checked = 0;
    for (const vo::PlayedFrame& frame : output_.PlayedFrames()) {
        if (frame.position < position + 2) continue;
        ++checked;
        EXPECT_TRUE(frame.pictureOk) << "position " << frame.position;
        EXPECT_TRUE(frame.toneOk) << "position " << frame.position;
        if (frame.position > position + 2) {
            EXPECT_TRUE(frame.wipeContinues) << "position " << frame.position;
        }
    }
    EXPECT_EQ(checked, 12u - 1u) << "frames played from the catch-up frame on";
    EXPECT_EQ(stats.pictureFaults + stats.framesWithoutPicture + stats.fieldOrderFaults + stats.audioCountFaults +
                  stats.toneBreaks,
              0u);
    EXPECT_EQ(stats.packets, stats.packetsValid);
}

std::string FormatName(const ::testing::TestParamInfo<const char*>& format) {
    std::string name = format.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, CatchUpTest, ::testing::Values("625i50", "1080i59.94", "2160p50"), FormatName);

}  // namespace
}  // namespace kestrum::testing
