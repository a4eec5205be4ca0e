// The queue ahead of the position: which frames BeginFrame takes, what the
// clock plays, what it counts missing, late or skipped, and the call log.
#include "test_fixture.h"
#include "test_signal.h"

namespace kestrum::virtual_output::test {
namespace {

// Works on a progressive output whose clock moves when a test calls Step or Jump, so positions can
// be written as offsets from the one read in SetUp. Most tests commit empty frames, since the
// queue's decisions do not depend on what a frame holds.
class QueueTest : public VirtualOutputTest {
protected:
    void SetUp() override {
        VirtualOutputTest::SetUp();
        opened_ = Open(SmallProgressive());
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use opened_.video without checking it.
        ASSERT_TRUE(opened_.video);
        position_ = opened_.control.Position();
    }

    HRESULT Commit(std::uint64_t position) {
        const HRESULT begun = opened_.video->BeginFrame(position, 0);
        // Compared with S_OK because S_FALSE is a success code: SUCCEEDED would let a refused
        // position through to EndFrame, which would count as a stray call. The caller gets the
        // refusal itself.
        return begun == S_OK ? opened_.video->EndFrame() : begun;
    }

    OpenedForTest opened_;
    // Where the clock stood after opening; it is not updated when a test steps or jumps.
    std::uint64_t position_ = 0;
};

TEST_F(QueueTest, BeginFrameTakesPositionsAheadWithinTheDepthThatAreNotCommitted) {
    // Committed first, to give the table a position that is within the depth but already taken.
    ASSERT_EQ(Commit(position_ + 3), S_OK);
    struct Row {
        const char* what;
        std::uint64_t position;
        HRESULT expected;
    };
    const Row rows[] = {
        {"behind", position_ - 1, S_FALSE},
        {"current", position_, S_FALSE},
        {"next", position_ + 1, S_OK},
        {"at the depth", position_ + 32, S_OK},
        {"beyond the depth", position_ + 33, S_FALSE},
        {"already committed", position_ + 3, S_FALSE},
        {"far beyond", ~std::uint64_t{0}, S_FALSE},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(opened_.video->BeginFrame(row.position, 0), row.expected) << row.what;
        if (row.expected == S_OK) {
            // Closed at once, or the next BeginFrame would count this frame as abandoned.
            EXPECT_EQ(opened_.video->EndFrame(), S_OK) << row.what;
        }
    }
    const Statistics stats = opened_.control.Stats();
    // Behind, current, beyond the depth, already committed and far beyond. The last asks for the
    // largest 64-bit value, where adding to the position would wrap round.
    EXPECT_EQ(stats.refusals, 5u);
    EXPECT_EQ(stats.probes, 0u);
    EXPECT_EQ(stats.framesCommitted, 3u);
    // Listed by position, not in order of commitment: position_ + 3 went in first.
    EXPECT_EQ(opened_.control.QueuedPositions(),
              (std::vector<std::uint64_t>{position_ + 1, position_ + 3, position_ + 32}));
}

TEST_F(QueueTest, TheStartupProbeIsRefusedWithoutCountingAsAFault) {
    // Position 0 is counted as a probe and not as a refusal, though the answer is S_FALSE in both
    // cases.
    EXPECT_EQ(opened_.video->BeginFrame(0, 0), S_FALSE);
    const Statistics stats = opened_.control.Stats();
    EXPECT_EQ(stats.probes, 1u);
    EXPECT_EQ(stats.refusals, 0u);
    EXPECT_EQ(stats.abandonedFrames, 0u);
    // No frame is open after it.
    const auto picture = WipePicture(64, 8, 0, kVideoFormat8Bit422);
    EXPECT_EQ(opened_.video->PutVideoFrame(picture.data(), static_cast<std::int32_t>(picture.size()), 128, 2),
              E_UNEXPECTED);
}

TEST_F(QueueTest, EachTickPlaysTheFrameCommittedForItOrCountsItMissing) {
    ASSERT_EQ(Commit(position_ + 1), S_OK);
    ASSERT_EQ(Commit(position_ + 3), S_OK);
    // The three ticks play position_ + 1, find nothing for position_ + 2 and play position_ + 3.
    opened_.control.Step(3);
    EXPECT_EQ(opened_.control.Position(), position_ + 3);
    const Statistics stats = opened_.control.Stats();
    EXPECT_EQ(stats.framesPlayed, 2u);
    EXPECT_EQ(stats.framesMissing, 1u);
    const auto played = opened_.control.PlayedFrames();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].position, position_ + 1);
    EXPECT_EQ(played[1].position, position_ + 3);
    EXPECT_TRUE(opened_.control.QueuedPositions().empty());
}

TEST_F(QueueTest, AFrameTheOutputPassedWhileItWasFilledIsNotTaken) {
    ASSERT_EQ(opened_.video->BeginFrame(position_ + 1, 0), S_OK);
    opened_.control.Step();
    // S_FALSE, not an error: the calls were paired correctly, but the clock already stands on the
    // frame's position.
    EXPECT_EQ(opened_.video->EndFrame(), S_FALSE);
    const Statistics stats = opened_.control.Stats();
    EXPECT_EQ(stats.lateCommits, 1u);
    EXPECT_EQ(stats.framesCommitted, 0u);
    // The tick found no frame, and none had played before it, so it counts here and not as
    // missing.
    EXPECT_EQ(stats.framesBeforeFirst, 1u);
}

TEST_F(QueueTest, UnpairedFrameCallsAreCounted) {
    EXPECT_EQ(opened_.video->EndFrame(), E_UNEXPECTED);
    ASSERT_EQ(opened_.video->BeginFrame(position_ + 1, 0), S_OK);
    ASSERT_EQ(opened_.video->BeginFrame(position_ + 2, 0), S_OK);  // the first is given up
    ASSERT_EQ(opened_.video->EndFrame(), S_OK);
    const Statistics stats = opened_.control.Stats();
    EXPECT_EQ(stats.strayEndFrames, 1u);
    EXPECT_EQ(stats.abandonedFrames, 1u);
    EXPECT_EQ(opened_.control.QueuedPositions(), std::vector<std::uint64_t>{position_ + 2});
}

TEST_F(QueueTest, AJumpOfMillionsOfFramesDiscardsWhatItPasses) {
    for (std::uint64_t i = 1; i <= 3; ++i) ASSERT_EQ(Commit(position_ + i), S_OK);
    opened_.control.Jump(5'000'000);
    EXPECT_EQ(opened_.control.Position(), position_ + 5'000'000);
    Statistics stats = opened_.control.Stats();
    // The landing position is not skipped but ticked: 4,999,999 passed plus 1 landed on make
    // 5,000,000. That last tick finds no frame and none has played yet, hence framesBeforeFirst
    // below.
    EXPECT_EQ(stats.framesSkipped, 4'999'999u);
    EXPECT_EQ(stats.framesDiscarded, 3u);
    EXPECT_EQ(stats.framesBeforeFirst, 1u);
    EXPECT_TRUE(opened_.control.QueuedPositions().empty());
    // The queue works on from the new position.
    ASSERT_EQ(Commit(position_ + 5'000'001), S_OK);
    opened_.control.Step();
    EXPECT_EQ(opened_.control.Stats().framesPlayed, 1u);
}

TEST_F(QueueTest, TheQueueDepthComesFromTheSettings) {
    Settings settings = CurrentSettings();
    settings.queueDepth = 4;
    settings.startPosition = 77;
    // Must come before Open: the output opened in SetUp was made with the earlier settings, so a
    // second one is opened here.
    SetSettings(settings);
    OpenedForTest shallow = Open(SmallProgressive());
    ASSERT_TRUE(shallow.video);
    EXPECT_EQ(shallow.control.Position(), 77u);
    // From 77 with a depth of 4 the queue takes 78 to 81; 82 is one too far.
    EXPECT_EQ(shallow.video->BeginFrame(81, 0), S_OK);
    EXPECT_EQ(shallow.video->EndFrame(), S_OK);
    EXPECT_EQ(shallow.video->BeginFrame(82, 0), S_FALSE);
}

TEST_F(QueueTest, TheCallLogHoldsEveryCallWithItsArguments) {
    TestPlayout playout(opened_.video.Get(), opened_.vbi.Get(), opened_.control.Entry());
    std::uint64_t position = 0;
    opened_.video->GetPosition(&position, nullptr);
    ASSERT_EQ(playout.SendFrame(position_ + 2, 0), S_OK);
    const auto calls = opened_.control.Calls();
    // GetPosition, then BeginFrame, audio, picture, VBI line and EndFrame. Position() on the
    // control, called in SetUp, leaves no record.
    ASSERT_EQ(calls.size(), 6u);

    EXPECT_EQ(calls[0].operation, Operation::kGetPosition);
    EXPECT_EQ(calls[0].position, position_);

    EXPECT_EQ(calls[1].operation, Operation::kBeginFrame);
    EXPECT_EQ(calls[1].position, position_ + 2);
    EXPECT_EQ(calls[1].result, S_OK);

    EXPECT_EQ(calls[2].operation, Operation::kPutAudio);
    EXPECT_EQ(calls[2].size, 960 * 8 * 2);  // 48000 / 50 sample frames of 8 channels
    EXPECT_EQ(calls[2].channelMask, 0xFFu);

    EXPECT_EQ(calls[3].operation, Operation::kPutVideoFrame);
    EXPECT_EQ(calls[3].size, 64 * 2 * 8);
    EXPECT_EQ(calls[3].pitch, 128);
    EXPECT_EQ(calls[3].format, kVideoFormat8Bit422);

    EXPECT_EQ(calls[4].operation, Operation::kPutVbiLine);
    EXPECT_EQ(calls[4].size, 60);
    EXPECT_EQ(calls[4].format, kVbiFormat10Bit);
    EXPECT_EQ(calls[4].line, 10);
    EXPECT_EQ(calls[4].field, 1);

    EXPECT_EQ(calls[5].operation, Operation::kEndFrame);
    // EndFrame takes no position; its record carries that of the frame it closes.
    EXPECT_EQ(calls[5].position, position_ + 2);
    EXPECT_EQ(calls[5].result, S_OK);
    // outputPosition is where the clock stood during the call, unlike position, which for a frame
    // is the one asked for. The clock has not been stepped, so it is the same throughout.
    for (const CallRecord& call : calls) EXPECT_EQ(call.outputPosition, position_) << OperationName(call.operation);

    opened_.control.ClearCalls();
    EXPECT_TRUE(opened_.control.Calls().empty());
}

}  // namespace
}  // namespace kestrum::virtual_output::test
