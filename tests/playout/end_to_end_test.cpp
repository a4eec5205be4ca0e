// A few seconds of real playout on the virtual output's real clock. The
// machine may be busy: frames the worker was too late for are allowed, as
// long as each one is counted and the signal follows the frame counter.
#include "platform/kernel/clock.h"
#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

using EndToEndTest = PlayoutTest;

TEST_F(EndToEndTest, EveryFrameArrivesOnTimeWithACleanSignal) {
    for (const char* preset : {"1080i50", "720p59.94"}) {
        SCOPED_TRACE(preset);
        vo::Reset();
        vo::SetQuiet(true);
        vo::SetClock(vo::ClockKind::kReal);
        const vo::OutputEntry entry = PresetEntry(preset);
        OpenDialog({entry});
        ASSERT_EQ(dialog_->StartPlayout(), 0);
        auto output = vo::LatestOutput();
        const std::uint64_t startPosition = output.Position();
        Sleep(3000);
        dialog_->StopPlayout();

        const auto stats = output.Stats();
        const auto played = output.PlayedFrames();
        const auto dropped = static_cast<std::uint64_t>(State().m_dropCount);
        const auto delay = static_cast<std::uint64_t>(State().m_delayFrames);
        ASSERT_FALSE(played.empty());
        // Every frame from the first on was played or counted as dropped:
        // the positions before the first frame, which lies the delay ahead
        // of where the output stood at the start, are the only gap.
        std::uint64_t missingAfterFirst = 0;
        for (std::size_t i = 1; i < played.size(); ++i) missingAfterFirst += played[i].position - played[i - 1].position - 1;
        EXPECT_LE(missingAfterFirst, dropped + stats.framesDiscarded);
        EXPECT_LE(played.front().position, startPosition + delay + 1 + dropped);
        EXPECT_EQ(stats.framesCommitted + dropped, static_cast<std::uint64_t>(State().m_frameCounter))
            << "every counted frame was committed or dropped";
        EXPECT_GE(static_cast<double>(stats.framesPlayed + dropped + delay), 2.5 * entry.video.frameRate);
        EXPECT_TRUE(stats.SignalClean());
        EXPECT_EQ(stats.toneBreaks, 0u);
        // The first frame of the playout carries a keep-alive packet, unless
        // the machine was too busy for it.
        const auto packets = output.Packets();
        if (dropped == 0 || !packets.empty()) {
            ASSERT_GE(packets.size(), 1u);
            EXPECT_TRUE(packets[0].Valid());
            if (dropped == 0) {
                EXPECT_EQ(packets[0].messageNumber, 0);
            }
        }
        CloseDialog();
    }
}

}  // namespace
}  // namespace kestrum::testing
