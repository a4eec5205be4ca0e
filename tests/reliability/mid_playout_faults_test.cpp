// Faults that strike a running playout and go away again: the pump gives up
// what it must, counts it, keeps the frame counter in step with the output's
// position, and the signal carries on as if nothing but the lost frames had
// happened.
#include <algorithm>
#include <functional>
#include <limits>

#include "platform/kernel/clock.h"
#include "playout/rules.h"
#include "res/resource.h"
#include "reliability_fixture.h"

namespace kestrum::testing {
namespace {

using Op = vo::Operation;

constexpr std::int32_t kDelay = 6;         // both formats below are 6 frames ahead
constexpr int kWarmUpTicks = 20;
constexpr int kRecoveryTicks = 2 * kDelay + 20;
// The first frame filled once the warm-up is over has counter 2000, which
// carries a keep-alive packet in both scans.
constexpr std::int64_t kCounterStart = 2000 - kWarmUpTicks - 1;

struct Format {
    const char* label;
    vo::OutputEntry entry;
    int delayIndex;
};

std::vector<Format> Formats() {
    return {{"progressive", ShortPicture("720p59.94"), 1},  // 59.94 frames a second at 100 ms
            {"interlaced", ShortPicture("1080i50"), 4}};     // 25 frames a second at 250 ms
}

// What a fault stretch saw: its own calls and the output's statistics before
// and after it, then the calls of the first step after it and the output's
// position at that step.
struct Stretch {
    std::vector<vo::CallRecord> calls;
    std::vector<vo::CallRecord> recovery;
    std::uint64_t recoveryPosition = 0;
    vo::Statistics before;
    vo::Statistics after;
};

// One fault stretch and what it must leave behind.
struct FaultCase {
    const char* label;
    std::function<void()> fault;  // drives the stretch with the fault in force
    std::uint64_t skipped;        // frames given up
    std::int32_t warnings;
    std::function<void(const Stretch&)> check;
};

void SetFaults(const std::function<void(vo::Faults&)>& set) {
    vo::Faults faults;
    set(faults);
    vo::SetFaults(faults);
}

// The stretch starts at position P with frames up to P + D queued and
// m_nextFrame = P + D + 1; each tick moves the output one frame on. After
// k ticks the next frame has D + 1 - k frames to spare: 3 or more is
// quiet, 1 or 2 a warning, 0 or less late, skipping to two ahead.
class MidPlayoutFaultTest : public ReliabilityTest {
protected:
    // Each case in both formats: a playout warmed up on the stepped clock,
    // the stretch, the faults cleared, a recovery, and the checks every
    // case shares: the counts, the status text, every filled position played
    // or given up, and the signal following the frame counter.
    void RunStretches(const std::vector<FaultCase>& cases) {
        for (const Format& format : Formats()) {
            for (const FaultCase& c : cases) {
                const std::string scope = std::string(format.label) + ", " + c.label;
                SCOPED_TRACE(scope);
                RunStretch(format, c, scope);
                CloseDialog();
                vo::ClearFaults();
            }
        }
    }

private:
    void RunStretch(const Format& format, const FaultCase& c, const std::string& scope) {
        BeginStepped({format.entry}, format.delayIndex, 1000, kCounterStart);
        ASSERT_EQ(State().m_delayFrames, kDelay);
        PumpUntilIdle();
        Ticks(kWarmUpTicks);

        Stretch stretch;
        stretch.before = output_.Stats();
        output_.ClearCalls();
        c.fault();
        vo::ClearFaults();
        stretch.calls = output_.Calls();
        stretch.after = output_.Stats();
        output_.ClearCalls();
        stretch.recoveryPosition = output_.Position();
        PumpUntilIdle();
        stretch.recovery = output_.Calls();
        Ticks(kRecoveryTicks);
        output_.Step(kDelay + 1);  // play what is queued

        // The drop count stops at its largest value; the counter skips in full.
        const auto drops = static_cast<std::int32_t>(std::min<std::uint64_t>(c.skipped, kMaxCount));
        EXPECT_EQ(State().m_dropCount, drops);
        EXPECT_EQ(State().m_warningCount, c.warnings);
        EXPECT_EQ(StatusText(), drops == 0 && c.warnings == 0 ? std::u16string(u"No drops")
                                                             : playout::StatusText(drops, c.warnings));
        // Every position the playout filled is played or was given up,
        // and the counter skipped with the position.
        const vo::Statistics stats = output_.Stats();
        EXPECT_EQ(UnplayedBetween(), c.skipped + stats.framesDiscarded);
        if (c.check) c.check(stretch);
        ExpectSignalFollowsCounter(scope);
    }

    static constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
};

TEST_F(MidPlayoutFaultTest, PositionFailingSendsNothingAndCatchesUpAfter) {
    auto positionFails = [&](int ticks) {
        return [&, ticks] {
            SetFaults([](vo::Faults& f) { f.failGetPosition = true; });
            for (int i = 0; i < ticks; ++i) {
                output_.Step();
                EXPECT_EQ(PumpUntilIdle(), 0);
            }
        };
    };
    auto nothingBegunWhileBlind = [](const Stretch& s) {
        EXPECT_TRUE(CallsOf(s.calls, Op::kBeginFrame).empty()) << "a frame was begun without a position";
        for (const auto& call : s.calls) EXPECT_EQ(call.operation, Op::kGetPosition);
    };
    RunStretches({
        {"position fails for 2 ticks: 5 frames to spare", positionFails(2), 0, 0, nothingBegunWhileBlind},
        {"position fails for 5 ticks: 2 to spare", positionFails(5), 0, 1, nothingBegunWhileBlind},
        {"position fails for 6 ticks: 1 to spare", positionFails(6), 0, 2, nothingBegunWhileBlind},
        {"position fails for 7 ticks: late by 0", positionFails(7), 2, 0, nothingBegunWhileBlind},
        {"position fails for 300 ticks", positionFails(300), 300 - kDelay + 1, 0, nothingBegunWhileBlind},
    });
}

// Refused ticks keep the pump's bookkeeping going: from the tick where the
// frame is late on, the pump skips by 2 and the tick after warns about the
// new frame, which is then refused as well.
TEST_F(MidPlayoutFaultTest, BeginFrameRefusalsArePassedOnAndCounted) {
    auto refused = [&](int ticks, HRESULT refusal) {
        return [&, ticks, refusal] {
            SetFaults([refusal](vo::Faults& f) {
                f.refuseBeginFrame = -1;
                f.beginFrameRefusal = refusal;
            });
            for (int i = 0; i < ticks; ++i) {
                output_.Step();
                EXPECT_EQ(PumpOnce(), refusal) << "tick " << i << ": the refusal is passed through";
            }
        };
    };
    auto refusedEveryTick = [](int ticks) {
        return [ticks](const Stretch& s) {
            EXPECT_EQ(s.after.refusals - s.before.refusals, static_cast<std::uint64_t>(ticks));
            EXPECT_EQ(CallsOf(s.calls, Op::kPutAudio).size(), 0u) << "nothing is put into a refused frame";
            EXPECT_EQ(CallsOf(s.calls, Op::kEndFrame).size(), 0u);
        };
    };
    RunStretches({
        {"BeginFrame refused for 3 ticks", refused(3, S_FALSE), 0, 0, refusedEveryTick(3)},
        // Ticks 5 and 6 warn; from tick 7 on, odd ticks skip 2 and even ones
        // warn; the step after the stretch warns twice more (frames 1 and 2
        // ahead) when the stretch ended on a warning, once when on a skip.
        {"BeginFrame refused for 300 ticks", refused(300, S_FALSE), 294, 2 + 147 + 2, refusedEveryTick(300)},
        {"BeginFrame failing for 301 ticks", refused(301, E_FAIL), 296, 2 + 147 + 1, refusedEveryTick(301)},
    });
}

TEST_F(MidPlayoutFaultTest, FramesNotTakenAreSentAgainUntilTaken) {
    RunStretches({
        {"EndFrame answers 1 500 times, clock standing",
         [&] {
             SetFaults([](vo::Faults& f) { f.endFrameNotTaken = 500; });
             output_.Step();
             EXPECT_EQ(PumpUntilIdle(), 501) << "the frame is sent until taken, then the pump rests";
         },
         0, 0,
         [](const Stretch& s) {
             const auto begins = CallsOf(s.calls, Op::kBeginFrame);
             ASSERT_EQ(begins.size(), 501u);
             for (const auto& begin : begins) EXPECT_EQ(begin.position, begins[0].position) << "never advancing";
             const auto ends = CallsOf(s.calls, Op::kEndFrame);
             ASSERT_EQ(ends.size(), 501u);
             for (std::size_t i = 0; i < 500; ++i) EXPECT_EQ(ends[i].result, 1);
             EXPECT_EQ(ends[500].result, S_OK);
             // The frame has counter 2000: its packet goes out with every copy.
             EXPECT_EQ(CallsOf(s.calls, Op::kPutVbiLine).size(), 501u);
             const auto audio = CallsOf(s.calls, Op::kPutAudio);
             for (const auto& call : audio) EXPECT_EQ(call.size, audio[0].size);
             EXPECT_EQ(s.after.notTaken - s.before.notTaken, 500u);
         }},
        {"EndFrame answers 1 for 300 ticks while the clock moves",
         [&] {
             SetFaults([](vo::Faults& f) { f.endFrameNotTaken = -1; });
             for (int i = 0; i < 300; ++i) {
                 output_.Step();
                 EXPECT_EQ(PumpOnce(), 0) << "tick " << i;
             }
         },
         294, 2 + 147 + 2,
         [](const Stretch& s) {
             EXPECT_EQ(s.after.notTaken - s.before.notTaken, 300u);
             EXPECT_EQ(s.after.framesCommitted, s.before.framesCommitted);
         }},
    });
}

// A clock that jumps is caught up in one step, landing two frames ahead; the
// frames queued for the positions it passed are discarded.
TEST_F(MidPlayoutFaultTest, ClockJumpsAreCaughtUpInOneStep) {
    auto jump = [&](std::uint64_t frames) { return [&, frames] { output_.Jump(frames); }; };
    auto skipsToTwoAhead = [](const Stretch& s) {
        ASSERT_GE(s.recovery.size(), 2u);
        EXPECT_EQ(s.recovery[0].operation, Op::kGetPosition);
        EXPECT_EQ(s.recovery[1].operation, Op::kBeginFrame);
        EXPECT_EQ(s.recovery[1].position, s.recoveryPosition + 2) << "one step lands two frames ahead";
        EXPECT_EQ(s.after.framesDiscarded - s.before.framesDiscarded, static_cast<std::uint64_t>(kDelay));
    };
    RunStretches({
        {"the clock jumps 5 million frames", jump(5'000'000), 5'000'000 - kDelay + 1, 0, skipsToTwoAhead},
        {"the clock jumps 10^10 frames, past 32 bits", jump(10'000'000'000ULL), 10'000'000'000ULL - kDelay + 1, 0,
         skipsToTwoAhead},
    });
}

// The same faults with the worker running the pump: a playout started for
// real on the stepped clock, which the test moves.
class WorkerFaultTest : public ReliabilityTest {
protected:
    // With `vbi10Bit` false the "10 bits VBI" box is clicked off first.
    void StartOnSteppedClock(std::vector<vo::OutputEntry> entries, bool vbi10Bit = true) {
        constexpr std::uint64_t kPosition = 1000;
        UseSteppedClockFrom(kPosition);
        OpenDialog(std::move(entries));
        if (!vbi10Bit) dialog_->GetDlgItem(IDC_VBI_10BIT)->SendMessage(BM_CLICK);
        ASSERT_EQ(State().m_vbi10Bit.load(), vbi10Bit);
        ASSERT_EQ(dialog_->StartPlayout(), 0);
        output_ = vo::LatestOutput();
        ASSERT_TRUE(output_);
        // Set before the worker started, and never written by it.
        delay_ = State().m_delayFrames;
        // The first frame lies the delay ahead and has counter 0.
        offset_ = kPosition + static_cast<std::uint64_t>(delay_);
    }
    bool WaitFilled() {
        return WaitUntil([this] { return FilledToTheDelay(); }, "the worker to fill the frames up to the delay");
    }
    // Moves the output one frame on and waits for the worker to catch up.
    void TickAndWait(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            output_.Step();
            if (!WaitFilled()) return;
        }
    }

    std::int32_t delay_ = 0;
};

// A clock that stops leaves the worker resting on the frame event (or, when
// the output names no event, sleeping), at most 10 ms a look, sending
// nothing; a clock that then jumps millions of frames is caught up in one
// step, the frames in between counted as dropped.
TEST_F(WorkerFaultTest, StoppedClockRestsTheWorkerAndAJumpIsCaughtUpAtOnce) {
    for (const bool event : {true, false}) {
        const char* scope = event ? "resting on the frame event" : "resting without an event";
        SCOPED_TRACE(scope);
        Watchdog watchdog(std::string("stopped clock, then a jump, ") + scope, 60);
        vo::OutputEntry entry = ShortPicture("720p59.94");
        entry.offersFrameEvent = event;
        StartOnSteppedClock({entry});
        ASSERT_EQ(static_cast<bool>(State().m_frameEvent), event);
        ASSERT_TRUE(WaitFilled());
        TickAndWait(10);

        const auto queuedBefore = output_.QueuedPositions();
        output_.ClearCalls();
        const std::int64_t restStartNs = MonotonicNowNs();
        Sleep(400);
        const auto calls = output_.Calls();
        const std::int64_t restedMs = (MonotonicNowNs() - restStartNs) / 1'000'000;
        for (const auto& call : calls) EXPECT_EQ(call.operation, Op::kGetPosition) << "nothing is sent while resting";
        EXPECT_GE(calls.size(), 1u) << "the worker keeps looking";
        // Each look is followed by a rest of 10 ms (nothing signals the event
        // now); a worker that spun would look thousands of times.
        EXPECT_LE(calls.size(), static_cast<std::size_t>(restedMs / 10 + 5)) << "in " << restedMs << " ms";
        EXPECT_EQ(output_.QueuedPositions(), queuedBefore);

        const std::uint64_t jumpFrames = 3'000'000;
        output_.ClearCalls();
        const std::uint64_t jumpedTo = output_.Position() + jumpFrames;
        output_.Jump(jumpFrames);
        ASSERT_TRUE(WaitFilled());
        const auto begins = CallsOf(output_.Calls(), Op::kBeginFrame);
        ASSERT_FALSE(begins.empty());
        EXPECT_EQ(begins.front().position, jumpedTo + 2);
        TickAndWait(3 * delay_);
        const std::uint64_t discarded = output_.Stats().framesDiscarded;
        dialog_->StopPlayout();

        const std::uint64_t skipped = jumpFrames - static_cast<std::uint64_t>(delay_) + 1;
        EXPECT_EQ(State().m_dropCount, static_cast<std::int32_t>(skipped));
        EXPECT_EQ(State().m_warningCount, 0);
        EXPECT_EQ(StatusText(), playout::StatusText(static_cast<std::int32_t>(skipped), 0));
        EXPECT_EQ(Offset(), offset_) << "the frame counter left the position";
        EXPECT_EQ(discarded, static_cast<std::uint64_t>(delay_));
        EXPECT_EQ(UnplayedBetween(), skipped + discarded);
        ExpectSignalFollowsCounter(scope);
        EXPECT_TRUE(output_.Released());
        CloseDialog();
    }
}

// Unusual formats on a real start: every byte the output gets is the
// signal's (the output's checks read every sample of every channel and every
// byte of the VBI line), and nothing lies outside the buffers.
TEST_F(WorkerFaultTest, WideFormatsReachTheOutputWhole) {
    Watchdog watchdog("wide formats", 90);
    auto with = [](vo::OutputEntry entry, auto change) {
        change(entry);
        return entry;
    };
    vo::OutputEntry tiny = PresetEntry("720p59.94");
    tiny.video.width = 8;
    tiny.video.height = 6;
    struct Case {
        const char* label;
        vo::OutputEntry entry;
    } const cases[] = {
        {"64 audio channels, progressive", with(PresetEntry("720p59.94"), [](auto& e) { e.audio.channels = 64; })},
        {"64 audio channels, interlaced", with(PresetEntry("1080i50"), [](auto& e) { e.audio.channels = 64; })},
        {"HD VBI four times the picture's width", with(PresetEntry("1080i50"), [](auto& e) { e.vbiWidth = 4 * 1920; })},
        {"SD VBI 2^20 pixels wide", with(PresetEntry("625i50"), [](auto& e) { e.vbiWidth = 1 << 20; })},
        {"SD VBI as wide as an SD line over an 8x6 picture", with(tiny, [](auto& e) { e.vbiWidth = 720; })},
    };
    for (const Case& c : cases) {
        for (const bool vbi10Bit : {true, false}) {
            const std::string scope = std::string(c.label) + (vbi10Bit ? ", 10-bit VBI" : ", 8-bit VBI");
            SCOPED_TRACE(scope);
            StartOnSteppedClock({c.entry}, vbi10Bit);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(WaitFilled());
            TickAndWait(2 * delay_ + 4);
            dialog_->StopPlayout();
            ExpectSignalFollowsCounter(scope);
            const vo::Statistics stats = output_.Stats();
            EXPECT_EQ(stats.packets, 1u) << "the first frame carries the keep-alive packet";
            EXPECT_EQ(stats.framesWithoutAudio, 0u);
            const auto calls = output_.Calls();
            const std::int64_t frameBytes = 2 * std::int64_t{c.entry.audio.channels};
            for (const auto& call : CallsOf(calls, Op::kPutAudio)) {
                EXPECT_EQ(call.size % frameBytes, 0);
                EXPECT_EQ(call.channelMask,
                          c.entry.audio.channels >= 32 ? 0xFFFFFFFFu : (1u << c.entry.audio.channels) - 1u);
            }
            for (const auto& call : CallsOf(calls, Op::kPutVbiLine))
                EXPECT_EQ(call.format, vbi10Bit ? kVbiFormat10Bit : kVbiFormat8Bit);
            EXPECT_TRUE(output_.Released());
            CloseDialog();
        }
    }
}

}  // namespace
}  // namespace kestrum::testing
