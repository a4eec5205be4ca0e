// The worker runs raised above ordinary work, so it must never spin: an
// output that keeps refusing frames gets one try per frame event (or 10 ms),
// frames that are due still go out back to back, and a refused raise leaves
// an ordinary playout. The picture and tone buffers stay resident only while
// a playout holds them.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/memory_lock.h"
#include "platform/kernel/thread.h"
#include "support/portable.h"
#include "support/playout_fixture.h"

namespace kestrum::testing {
namespace {

using Op = vo::Operation;

constexpr double kNsPerMs = 1e6;
constexpr double kWaitLimitSeconds = 30.0;

// 720p59.94 with pictures of 16 lines: the worker's and the output's work per
// frame stays small, under ThreadSanitizer too.
vo::OutputEntry SmallPicture() {
    vo::OutputEntry entry = PresetEntry("720p59.94");
    entry.video.height = 16;
    return entry;
}

bool WaitFor(const std::function<bool()>& condition, const char* what) {
    return WaitUntil(condition, what, kWaitLimitSeconds);
}

class WorkerRestRealClock : public PlayoutTest {
protected:
    void TearDown() override {
        PlayoutTest::TearDown();
        vo::ClearFaults();
    }
    // Starts the real worker on `clock`; the stepped clock stands at 1000
    // until the test moves it. `delayIndex` chooses the delay list's entry;
    // -1 leaves the dialog's own.
    void Start(vo::ClockKind clock, int delayIndex = -1) {
        UseClockFrom(clock, 1000);
        OpenDialog({SmallPicture()});
        if (delayIndex >= 0) State().m_delayCombo.SetCurSel(delayIndex);
        startNs_ = MonotonicNowNs();
        ASSERT_EQ(dialog_->StartPlayout(), 0);
        output_ = vo::LatestOutput();
        ASSERT_TRUE(output_);
        // Set before the worker started, and never written by it.
        notTakenLimit_ = std::max(1, State().m_delayFrames);
    }
    // Stops the playout; how long StopPlayout took, in ms.
    double Stop() {
        const std::int64_t before = MonotonicNowNs();
        dialog_->StopPlayout();
        const std::int64_t after = MonotonicNowNs();
        elapsedMs_ = static_cast<double>(after - startNs_) / kNsPerMs;
        return static_cast<double>(after - before) / kNsPerMs;
    }
    std::uint64_t EndFrames() const { return CallsOf(output_.Calls(), Op::kEndFrame).size(); }

    std::int64_t startNs_ = 0;
    double elapsedMs_ = 0.0;
    std::int32_t notTakenLimit_ = 1;
};

// EndFrame answers 1 for ever. Past the delay, each try follows a rest, and a
// rest lasts 10 ms unless a tick of the clock ends it: the tries stay within
// what the elapsed time and the ticks allow, however busy the machine.
TEST_F(WorkerRestRealClock, AnOutputThatNeverTakesAFrameIsTriedOncePerRest) {
    for (const vo::ClockKind clock : {vo::ClockKind::kStepped, vo::ClockKind::kReal}) {
        SCOPED_TRACE(clock == vo::ClockKind::kStepped ? "clock standing" : "clock moving");
        vo::Faults faults;
        faults.endFrameNotTaken = -1;
        vo::SetFaults(faults);
        Start(clock);
        const auto refusals = static_cast<std::uint64_t>(notTakenLimit_) + 5;
        WaitFor([&] { return output_.Stats().notTaken >= refusals; }, "the output to refuse a few frames");
        Sleep(200);  // a spinning worker would make thousands of tries here
        const double stopMs = Stop();

        const std::uint64_t tries = EndFrames();
        const std::uint64_t rests = State().m_notTakenRests;
        const std::uint64_t ticks = output_.Ticks().size();
        EXPECT_EQ(output_.Stats().framesCommitted, 0u);
        EXPECT_EQ(tries, output_.Stats().notTaken);
        EXPECT_EQ(tries, static_cast<std::uint64_t>(notTakenLimit_) + rests) << "a try past the delay without a rest";
        EXPECT_LE(static_cast<double>(rests), elapsedMs_ / 10.0 + static_cast<double>(ticks) + 1.0)
            << "rests shorter than 10 ms without a tick to end them; " << ticks << " ticks in " << elapsedMs_ << " ms";
        EXPECT_LT(stopMs, 2000.0) << "StopPlayout kept the UI thread waiting";
        vo::ClearFaults();
        CloseDialog();
    }
}

// Mid-playout the output refuses one frame a few times past the delay, then
// takes frames again; later the clock jumps. The worker rests only for the
// refusals: the frames due after the jump go out with no rest between them.
//
// Rests are told by time, which a busy machine makes unreliable in one
// direction only: a rest waits on the frame event for 10 ms, and with the
// stepped clock standing after the jump nothing signals it (the jump's one
// signal is spent at most once), while a timed wait never ends early. So a
// worker that rests between frames leaves every gap between the catch-up's
// BeginFrame calls at 10 ms or more, with one exception at most; one that
// does not leaves gaps of a single frame's work, and only a stall of the
// whole machine lengthens one. Half the gaps under 9 ms tells them apart.
TEST_F(WorkerRestRealClock, DueFramesAfterAJumpGoOutWithoutARest) {
    constexpr std::int64_t kRefusedPastLimit = 3;
    constexpr std::uint64_t kJumpFrames = 50;
    constexpr int kLongestDelayIndex = 4;  // 15 frames at 59.94: 14 due after the jump
    constexpr std::int64_t kRestNs = 9'000'000;
    Start(vo::ClockKind::kStepped, kLongestDelayIndex);
    ASSERT_TRUE(WaitFor([&] { return FilledToTheDelay(); }, "the worker to fill up to the delay"));
    vo::Faults faults;
    faults.endFrameNotTaken = notTakenLimit_ + kRefusedPastLimit;
    vo::SetFaults(faults);
    output_.Step();
    ASSERT_TRUE(WaitFor([&] { return FilledToTheDelay(); }, "the worker to get its frame taken"));
    output_.ClearCalls();
    output_.Jump(kJumpFrames);
    ASSERT_TRUE(WaitFor([&] { return FilledToTheDelay(); }, "the worker to catch up after the jump"));
    const auto catchUp = CallsOf(output_.Calls(), Op::kBeginFrame);
    for (int tick = 0; tick < 5; ++tick) {
        output_.Step();
        ASSERT_TRUE(WaitFor([&] { return FilledToTheDelay(); }, "the worker to follow the clock"));
    }
    Stop();

    EXPECT_EQ(output_.Stats().notTaken, static_cast<std::uint64_t>(notTakenLimit_ + kRefusedPastLimit));
    EXPECT_EQ(State().m_notTakenRests, static_cast<std::uint64_t>(kRefusedPastLimit))
        << "a rest for frames the output took";
    EXPECT_EQ(State().m_notTakenRun, 0);
    EXPECT_EQ(State().m_dropCount, static_cast<std::int32_t>(kJumpFrames) - State().m_delayFrames + 1);

    ASSERT_EQ(catchUp.size(), static_cast<std::size_t>(State().m_delayFrames - 1)) << "frames due after the jump";
    std::size_t shortGaps = 0;
    std::string gapsMs;
    for (std::size_t i = 1; i < catchUp.size(); ++i) {
        const std::int64_t gapNs = catchUp[i].timeNs - catchUp[i - 1].timeNs;
        shortGaps += gapNs < kRestNs ? 1 : 0;
        gapsMs += " " + std::to_string(static_cast<double>(gapNs) / kNsPerMs);
    }
    const std::size_t gaps = catchUp.size() - 1;
    EXPECT_GE(2 * shortGaps, gaps) << "the worker rested between frames that were due; gaps in ms:" << gapsMs;
}

class WorkerPriorityRealClock : public WorkerRestRealClock {
protected:
    void TearDown() override {
        RefusePlayoutPriorityForTesting(PriorityRefusal::kNone);
        kestrum::test::UnsetVariable("KESTRUM_WORKER_PRIORITY");
        WorkerRestRealClock::TearDown();
    }
};

// Where no raise is allowed, or none is asked for, the worker runs at normal
// priority and the playout carries on as ever.
TEST_F(WorkerPriorityRealClock, WithoutARaiseThePlayoutRunsNormally) {
    struct Case {
        const char* label;
        PriorityRefusal refusal;
        const char* priorityVariable;  // null: unset
    } const cases[] = {
        {"the system refuses every raise", PriorityRefusal::kEverything, nullptr},
        {"KESTRUM_WORKER_PRIORITY=0", PriorityRefusal::kNone, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefusePlayoutPriorityForTesting(c.refusal);
        if (c.priorityVariable) {
            kestrum::test::SetVariable("KESTRUM_WORKER_PRIORITY", c.priorityVariable);
        } else {
            kestrum::test::UnsetVariable("KESTRUM_WORKER_PRIORITY");
        }
        Start(vo::ClockKind::kReal);
        WaitFor([&] { return output_.Stats().framesPlayed >= 30; }, "30 frames played");
        Stop();

        EXPECT_EQ(State().m_workerPriority.priorityClass, ThreadPriorityClass::kNormal);
        EXPECT_FALSE(State().m_workerPriority.description.empty());
        const vo::Statistics stats = output_.Stats();
        EXPECT_GE(stats.framesPlayed, 30u);
        EXPECT_EQ(stats.rejectedPuts, 0u);
        EXPECT_EQ(stats.pictureFaults, 0u);
        EXPECT_EQ(stats.packets, stats.packetsValid);
        CloseDialog();
    }
}

#if defined(__linux__)

// Memory this process holds locked, in kB (VmLck); -1 when unknown.
long LockedKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmLck:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

using ResidentBuffersTest = PlayoutTest;

// Whether locking `bytes` here really holds them: an ordinary account's limit
// is often a few MB, and AddressSanitizer answers mlock without locking.
bool MayLock(std::size_t bytes) {
    const long beforeKb = LockedKb();
    const std::unique_ptr<std::uint8_t[]> probe(new std::uint8_t[bytes]());
    ResidentMemory resident;
    if (resident.Lock(probe.get(), bytes) != 0) return false;
    return LockedKb() - beforeKb >= static_cast<long>(bytes / 1024);
}

// Locked while prepared where the system allows it, all of it given back at
// stop: start/stop cycles never pile up locked memory.
TEST_F(ResidentBuffersTest, BuffersAreLockedOnlyWhileAPlayoutHoldsThem) {
    const long baselineKb = LockedKb();
    if (baselineKb < 0) GTEST_SKIP() << "no VmLck in /proc/self/status";
    constexpr std::size_t kPictureBytes = std::size_t{3840} * 2160 * 4;  // the 2160p picture buffer
    const bool mayLockPicture = MayLock(kPictureBytes);
    ASSERT_EQ(LockedKb(), baselineKb);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        Prepare({PresetEntry("2160p60")});
        const long playingKb = LockedKb();
        EXPECT_GE(playingKb, baselineKb);
        if (mayLockPicture) {
            EXPECT_GE(playingKb - baselineKb, static_cast<long>(kPictureBytes / 1024)) << "the picture is not locked";
        }
        dialog_->StopPlayout();
        EXPECT_EQ(LockedKb(), baselineKb) << "locked memory outlived the playout";
        CloseDialog();
    }
}

#endif  // __linux__

}  // namespace
}  // namespace kestrum::testing
