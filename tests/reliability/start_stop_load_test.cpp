// Starting and stopping over and over on the real clock while the operator
// clicks the two depth boxes, and closing the dialog in the middle of a
// playout: every start opens one output and every stop gives it back, no
// thread is left behind, and the frames sent meanwhile stay whole.
//
// KESTRUM_RELIABILITY_CYCLES sets the number of start/stop cycles (300 by
// default) for a longer soak; the closing test runs a tenth of them (at
// least 40).
#include <dirent.h>

#include <random>

#include "platform/kernel/clock.h"
#include "platform/ui/ui_session.h"
#include "res/resource.h"
#include "reliability_fixture.h"

namespace kestrum::testing {
namespace {

using Op = vo::Operation;

// Threads of this process.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

class StartStopLoadTest : public ReliabilityTest {
protected:
    void SetUp() override {
        ReliabilityTest::SetUp();
        vo::SetClock(vo::ClockKind::kReal);
    }
    void Click(int id) { dialog_->GetDlgItem(id)->SendMessage(BM_CLICK); }
    int RandomBox() { return Draw(2) == 0 ? IDC_VIDEO_10BIT : IDC_VBI_10BIT; }
    // A whole number in [0, bound).
    int Draw(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }
    // Up to `most` clicks on the depth boxes at random moments over about
    // `spanMs`; the clicks made.
    int ClickBoxes(int most, int spanMs) {
        const int clicks = Draw(most + 1);
        const int gapMs = spanMs / (clicks + 1);
        for (int k = 0; k < clicks; ++k) {
            Sleep(static_cast<std::uint32_t>(Draw(2 * gapMs + 1)));
            Click(RandomBox());
        }
        Sleep(static_cast<std::uint32_t>(Draw(2 * gapMs + 1)));
        return clicks;
    }
    // The playout has been given back whole.
    void ExpectIdle(const vo::OpenedOutput& output) {
        ExpectNothingHeld();
        EXPECT_TRUE(output.Released()) << "output " << output.Serial() << " was not given back";
    }
    // What the output got while the boxes were clicked: nothing refused, a
    // clean signal, and the two fields of every frame at one depth.
    void ExpectWholeFrames(const vo::OpenedOutput& output) {
        const vo::Statistics stats = output.Stats();
        EXPECT_TRUE(stats.SignalClean()) << "output " << output.Serial() << ": rejected puts " << stats.rejectedPuts
                                         << ", picture faults " << stats.pictureFaults << ", wipe jumps "
                                         << stats.wipeJumps << ", tone breaks " << stats.toneBreaks;
        EXPECT_EQ(stats.strayEndFrames, 0u);
        EXPECT_EQ(stats.abandonedFrames, 0u);
        std::vector<std::int32_t> fieldFormats;
        int mixed = 0;
        for (const auto& call : output.Calls()) {
            if (call.operation == Op::kBeginFrame) fieldFormats.clear();
            if (call.operation == Op::kPutVideoField) fieldFormats.push_back(call.format);
            if (call.operation == Op::kPutVideoFrame || call.operation == Op::kPutVideoField)
                ++picturesAtDepth_[call.format == kVideoFormat16Bit ? 1 : 0];
            if (call.operation == Op::kEndFrame && fieldFormats.size() == 2 && fieldFormats[0] != fieldFormats[1])
                ++mixed;
        }
        EXPECT_EQ(mixed, 0) << "frames whose two fields went out at different depths";
        framesPlayed_ += stats.framesPlayed;
    }

    std::mt19937 random_{20240517};
    std::uint64_t framesPlayed_ = 0;
    std::uint64_t picturesAtDepth_[2] = {0, 0};  // pictures sent at 8 and at 16 bits
};

TEST_F(StartStopLoadTest, CyclesWithTheDepthBoxesClickedBetweenAndDuring) {
    const int cycles = EnvironmentCount("KESTRUM_RELIABILITY_CYCLES", 300);
    Watchdog watchdog("start/stop cycles", 90.0 * std::max(1.0, cycles / 300.0));
    OpenDialog({PresetEntry("1080i50"), PresetEntry("720p59.94")});
    std::uint64_t lastSerial = 0;
    int threadsAtRest = 0;
    int clicks = 0;
    for (int cycle = 0; cycle < cycles; ++cycle, watchdog.Progressed()) {
        SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
        State().m_outputCombo.SetCurSel(cycle % 2);
        clicks += ClickBoxes(2, 0);

        Click(IDC_START);
        ASSERT_TRUE(State().m_worker.HoldsThread());
        const vo::OpenedOutput output = vo::LatestOutput();
        ASSERT_TRUE(output);
        if (lastSerial != 0) {
            EXPECT_EQ(output.Serial(), lastSerial + 1) << "one output opened per start";
        }
        lastSerial = output.Serial();
        if (cycle % 7 == 0) {
            Click(IDC_START);  // disabled while running: nothing happens
            EXPECT_EQ(vo::LatestOutput().Serial(), lastSerial);
        }

        // Most playouts end before their first frame is played; every tenth
        // runs long enough for a few dozen frames to be played and checked.
        clicks += cycle % 10 == 0 ? ClickBoxes(12, 400) : ClickBoxes(3, 8);
        if (cycle % 5 == 0) kestrum_ui::UiSession::ProcessEvents();  // the status texts the worker queued
        Click(IDC_STOP);
        ExpectIdle(output);
        ExpectWholeFrames(output);
        // The handlers keep each flag with its box, whenever it was clicked.
        EXPECT_EQ(State().m_video10Bit.load(), State().m_video10BitCheck.GetCheck() == BST_CHECKED);
        EXPECT_EQ(State().m_vbi10Bit.load(), State().m_vbi10BitCheck.GetCheck() == BST_CHECKED);
        if (cycle % 9 == 0) Click(IDC_STOP);  // disabled while idle: nothing happens

        if (cycle == 0) threadsAtRest = ThreadCount();
        if (HasFailure()) break;
    }
    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(ThreadCount(), threadsAtRest) << "threads left behind by the playouts or their outputs";
    for (const vo::OpenedOutput& output : vo::OpenedOutputs()) EXPECT_TRUE(output.Released());
    EXPECT_GT(picturesAtDepth_[0], 0u);
    EXPECT_GT(picturesAtDepth_[1], 0u) << "the clicks changed the depth of the pictures sent";
    std::printf("[ cycles   ] %d start/stop cycles, %d box clicks, %llu frames played, %llu/%llu pictures sent "
                "at 8/16 bits\n",
                cycles, clicks, static_cast<unsigned long long>(framesPlayed_),
                static_cast<unsigned long long>(picturesAtDepth_[0]),
                static_cast<unsigned long long>(picturesAtDepth_[1]));
}

TEST_F(StartStopLoadTest, ClosingTheDialogMidPlayoutStopsItFirst) {
    const int cycles = std::max(40, EnvironmentCount("KESTRUM_RELIABILITY_CYCLES", 300) / 10);
    Watchdog watchdog("closing during playouts", 60.0 * std::max(1.0, cycles / 40.0));
    struct Closing {
        const char* label;
        UINT message;
        WPARAM w;
        int result;
    } const closings[] = {
        {"Cancel command", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL},
        {"system menu Close", WM_SYSCOMMAND, SC_CLOSE, IDCANCEL},
        {"close message", WM_CLOSE, 0, IDCANCEL},
        {"OK command", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
    };
    int threadsAtRest = 0;
    for (int cycle = 0; cycle < cycles; ++cycle, watchdog.Progressed()) {
        const Closing& closing = closings[cycle % std::size(closings)];
        SCOPED_TRACE(::testing::Message() << "cycle " << cycle << ", " << closing.label);
        OpenDialog({PresetEntry("1080i50"), PresetEntry("720p59.94")});
        State().m_outputCombo.SetCurSel(Draw(2));
        Click(IDC_START);
        ASSERT_TRUE(State().m_worker.HoldsThread());
        const vo::OpenedOutput output = vo::LatestOutput();
        ClickBoxes(4, cycle % 4 == 0 ? 300 : 10);

        dialog_->SendMessage(closing.message, closing.w, 0);
        EXPECT_TRUE(dialog_->HasEnded());
        EXPECT_EQ(dialog_->GetEndResult(), closing.result);
        ExpectIdle(output);
        ExpectWholeFrames(output);
        CloseDialog();

        if (cycle == 0) threadsAtRest = ThreadCount();
        if (HasFailure()) break;
    }
    kestrum_ui::UiSession::ProcessEvents();
    EXPECT_EQ(ThreadCount(), threadsAtRest) << "threads left behind by the playouts or their outputs";
    for (const vo::OpenedOutput& output : vo::OpenedOutputs()) EXPECT_TRUE(output.Released());
    std::printf("[ closings ] %d dialogs closed during a playout, %llu frames played\n", cycles,
                static_cast<unsigned long long>(framesPlayed_));
}

}  // namespace
}  // namespace kestrum::testing
