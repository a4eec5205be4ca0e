/*
 * Plays the dialog against a virtual output in real time and gathers what the run cost and how
 * regular it was. The calling thread acts as the UI thread: it starts the playout, then sleeps and
 * handles events until the time is up, while the worker and the output's threads do the work. CPU
 * figures are differences between two snapshots, the first taken about one second in when the run
 * lasts long enough. Output records are collected during the run and once more after the stop. The
 * last snapshot must come before the stop, and the dialog's final counters are read after it.
 */
#include "bench/playout_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/clock_gaps.h"
#include "bench/output_call_time.h"
#include "bench/output_thread_priority.h"
#include "bench/played_gaps.h"
#include "bench/playout_scope.h"
#include "bench/thread_cpu.h"
#include "bench/wake_latency.h"
#include "dialog/kestrum_dlg.h"
#include "tests/support/dialog_state.h"
#include "outputs/virtual/virtual_device.h"
#include "platform/kernel/clock.h"
#include "platform/ui/ui_session.h"

namespace kestrum::bench {
namespace {

namespace vo = kestrum::virtual_output;
using State = kestrum::testing::KestrumDlgState;

constexpr std::int64_t kPollMs = 100;          // the UI thread handles posted texts this often
constexpr std::int64_t kCollectNs = 5'000'000'000;  // and reads the output's records this often
constexpr std::int64_t kFirstSecondNs = 1'000'000'000;
constexpr double kNsPerSecond = 1e9;

// Serves as the baseline at the one-second mark, which is subtracted from the dialog's counters at
// the end.
struct ShownCounts {
    std::int32_t drops = 0;
    std::int32_t warnings = 0;
};

// The counts in the status line "Drop N frames, Warning about M frames" as
// the UI thread shows it; both 0 for the start text.
ShownCounts CountsShown(CKestrumDlg& dialog) {
    std::string text;
    // The status text is UTF-16 and sscanf needs bytes. Anything outside ASCII becomes '?', which
    // keeps the text's length and cannot be mistaken for a digit.
    for (const char16_t unit : State(dialog).m_statusText.GetWindowText()) {
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    int drops = 0;
    int warnings = 0;
    // Both numbers must parse: "Drop 3 frames, Warning about 12 frames" gives {3, 12}, while a
    // text that matches only partly counts as nothing shown.
    if (std::sscanf(text.c_str(), "Drop %d frames, Warning about %d frames", &drops, &warnings) != 2) {
        return {};
    }
    return {drops, warnings};
}

// Sets the controls and the dialog's own flags to the same values, since both hold the choice. The
// flags named 10Bit mean 16-bit for video and 10-bit for VBI; any other requested depth selects
// 8-bit. Must run after the dialog is created and before the playout starts.
void SelectSettings(CKestrumDlg& dialog, const PlayoutOptions& options) {
    State(dialog).m_outputCombo.SetCurSel(0);
    State(dialog).m_delayCombo.SetCurSel(options.delayIndex);
    const bool video16 = options.videoDepth == 16;
    const bool vbi10 = options.vbiDepth == 10;
    State(dialog).m_video10BitCheck.SetCheck(video16 ? BST_CHECKED : BST_UNCHECKED);
    State(dialog).m_vbi10BitCheck.SetCheck(vbi10 ? BST_CHECKED : BST_UNCHECKED);
    State(dialog).m_video10Bit.store(video16);
    State(dialog).m_vbi10Bit.store(vbi10);
}

std::int64_t CpuOf(const std::vector<ThreadId>& threads) {
    std::int64_t total = 0;
    for (const ThreadId thread : threads) {
        const std::int64_t used = ThreadCpuNs(thread);
        // A reading of zero or below adds nothing, so a thread that cannot be read does not pull
        // the total down.
        if (used > 0) {
            total += used;
        }
    }
    return total;
}

// CPU used so far, and the frames the output has taken so far.
struct CpuSnapshot {
    // The values are running totals, so a single snapshot says little; subtract an earlier one
    // from a later one.
    std::int64_t timeNs = 0;
    std::int64_t processNs = 0;
    std::int64_t workerNs = 0;
    std::int64_t outputNs = 0;
    std::int64_t machineNs = 0;  // every processor, -1 when not known
    std::uint64_t framesTaken = 0;
};

// The readings are taken one after another, not at one instant, so the small differences between
// them are part of the measurement. Without a known worker its time is 0.
CpuSnapshot TakeSnapshot(std::optional<ThreadId> worker, const std::vector<ThreadId>& outputThreads,
                         const vo::OpenedOutput& output) {
    CpuSnapshot snapshot;
    snapshot.timeNs = MonotonicNowNs();
    snapshot.processNs = ProcessCpuNs();
    snapshot.workerNs = worker ? std::max<std::int64_t>(ThreadCpuNs(*worker), 0) : 0;
    snapshot.outputNs = CpuOf(outputThreads);
    snapshot.machineNs = MachineBusyNs();
    snapshot.framesTaken = output.Stats().framesCommitted;
    return snapshot;
}

// A short key for the RESULT line.
std::string WorkerClassKey(const ThreadPriorityGrant& grant) {
    switch (grant.priorityClass) {
    case ThreadPriorityClass::kRealTime:
        return "fifo:" + std::to_string(grant.level);
    case ThreadPriorityClass::kRaised:
        return "nice:" + std::to_string(grant.level);
    case ThreadPriorityClass::kNormal:
        break;
    }
    // Reached for normal priority and for any value the switch does not name, so the key is never
    // empty.
    return "normal";
}

}  // namespace

// On each early return the reason goes to *error, which must not be null, and the scope objects
// below undo what was set up so far.
std::optional<PlayoutMeasurements> RunPlayout(const PlayoutOptions& options, std::string* error) {
    std::optional<vo::OutputEntry> entry = vo::Preset(options.format);
    if (!entry) {
        *error = "no virtual output preset named '" + options.format + "'; there are:";
        for (const std::string& name : vo::PresetNames()) {
            *error += " " + name;
        }
        return std::nullopt;
    }
    // The override must be in the entry before it is handed to the setup, which is what the dialog
    // gets to see.
    if (options.channels) {
        entry->audio.channels = *options.channels;
    }
    // Both values are copied out here because the entry is moved from a few lines down.
    const std::int32_t channels = entry->audio.channels;
    const double frameRate = entry->video.frameRate;

    // The order of these four matters: they are destroyed in reverse, so the dialog stops and
    // closes while the message box hook, the virtual output and the component runtime are still in
    // place.
    ComRuntime com;
    VirtualOutputSetup setup(std::move(*entry));
    MessageBoxCatcher messageBoxes;
    DialogHolder dialog;
    // The setup lists exactly one output, so another count means the dialog did not see it. A
    // caught message box also counts as a failure, since nobody is there to read it.
    if (!dialog->Create() || messageBoxes.Any() || State(*dialog).m_outputCombo.GetCount() != 1) {
        *error = "the dialog found no usable output (is the output library registered?)";
        return std::nullopt;
    }
    SelectSettings(*dialog, options);

    // Must be taken right before the start: threads that appear after this point are taken to
    // belong to the playout.
    const std::vector<ThreadId> threadsBefore = ProcessThreads();
    const std::int32_t started = dialog->StartPlayout();
    // The clock starts once StartPlayout has returned, so the time it takes to open the output is
    // not part of the run.
    const std::int64_t startNs = MonotonicNowNs();
    if (started != 0) {
        *error = "StartPlayout failed with " + std::to_string(started);
        return std::nullopt;
    }
    // The start opens the output (whose clock thread starts) and then starts
    // the worker, so the worker is the newest thread.
    std::vector<ThreadId> outputThreads = NewThreads(threadsBefore, ProcessThreads());
    // Stays empty when no new thread was found, and the worker's CPU time then reads 0.
    std::optional<ThreadId> worker;
    if (!outputThreads.empty()) {
        worker = outputThreads.back();
        outputThreads.pop_back();
    }
    // Done before the first snapshot, so nearly all of the measured time runs at the requested
    // priority. A refusal ends the run rather than report figures for a priority that was not in
    // force.
    if (options.outputPriority > 0) {
        if (const std::string refused = RaiseOutputThreads(outputThreads, options.outputPriority); !refused.empty()) {
            dialog->StopPlayout();
            *error = "the output's threads cannot run at SCHED_FIFO " + std::to_string(options.outputPriority) +
                     " (" + refused + ")";
            return std::nullopt;
        }
    }
    const vo::OpenedOutput output = vo::LatestOutput();
    const CpuSnapshot atStart = TakeSnapshot(worker, outputThreads, output);

    PlayoutMeasurements result;
    result.format = options.format;
    result.delayIndex = options.delayIndex;
    // Written by the start before the worker runs and never by the worker.
    result.delayFrames = State(*dialog).m_delayFrames;
    // Read back from the dialog instead of from the options, so that a depth changed during the
    // start is reported as it ran.
    result.videoDepth = State(*dialog).m_video10Bit.load() ? 16 : 8;
    result.vbiDepth = State(*dialog).m_vbiLine < 0 ? 0 : (State(*dialog).m_vbi10Bit.load() ? 10 : 8);
    result.channels = channels;
    result.playoutThreads = outputThreads.size() + (worker ? 1 : 0);

    PlayedGaps gaps;
    WakeLatencyLog wake;
    OutputCallTime callTime;
    ClockGaps clock;
    std::optional<ShownCounts> countsAt1s;
    std::optional<CpuSnapshot> cpuAt1s;
    const auto runNs = static_cast<std::int64_t>(options.seconds * kNsPerSecond);
    std::int64_t nextCollectNs = startNs + kCollectNs;
    for (std::int64_t elapsedNs = 0; elapsedNs < runNs; elapsedNs = MonotonicNowNs() - startNs) {
        // Rounds up to whole milliseconds: 250,000 ns left gives 1 ms. Rounding down would give
        // Sleep(0) and a busy loop in the last millisecond, which would show up in the CPU
        // figures.
        const std::int64_t leftMs = (runNs - elapsedNs + 999'999) / 1'000'000;
        Sleep(static_cast<std::uint32_t>(std::min<std::int64_t>(kPollMs, leftMs)));
        // Lets texts posted to the UI thread reach the status line, which CountsShown reads just
        // below.
        kestrum_ui::UiSession::ProcessEvents();
        const std::int64_t nowNs = MonotonicNowNs();
        // Happens once, at the first poll past one second, so up to about a poll interval late. A
        // shorter run leaves both values empty.
        if (!countsAt1s && nowNs - startNs >= kFirstSecondNs) {
            countsAt1s = CountsShown(*dialog);
            cpuAt1s = TakeSnapshot(worker, outputThreads, output);
            gaps.CountAfter(output.Position());
        }
        if (nowNs >= nextCollectNs) {
            gaps.Collect(output);
            wake.Collect(output);
            callTime.Collect(output);
            clock.Collect(output);
            // Counts from now and not from the missed deadline, so a delayed poll does not cause
            // several collections in a row.
            nextCollectNs = nowNs + kCollectNs;
        }
    }

    // The worker's thread is gone once the playout stops: read it first.
    const CpuSnapshot atEnd = TakeSnapshot(worker, outputThreads, output);
    result.seconds = static_cast<double>(atEnd.timeNs - startNs) / kNsPerSecond;
    // The first second carries the start-up (first touch of every new
    // buffer); the steady figures come from the rest when there is a rest.
    const CpuSnapshot& from = cpuAt1s && atEnd.framesTaken > cpuAt1s->framesTaken ? *cpuAt1s : atStart;
    result.cpuSeconds = static_cast<double>(atEnd.timeNs - from.timeNs) / kNsPerSecond;
    result.cpuFrames = atEnd.framesTaken - from.framesTaken;
    result.workerCpuNs = atEnd.workerNs - from.workerNs;
    result.outputCpuNs = atEnd.outputNs - from.outputNs;
    result.processCpuNs = atEnd.processNs - from.processNs;
    // Needs both readings; otherwise the result keeps its -1 for not known. The remainder includes
    // the load processes: 12 s busy on the machine less 2 s in this process leaves 10 s.
    if (atEnd.machineNs >= 0 && from.machineNs >= 0) {
        // The kernel counts in clock ticks: a small negative is rounding.
        result.otherCpuNs = std::max<std::int64_t>(atEnd.machineNs - from.machineNs - result.processCpuNs, 0);
    }
    dialog->StopPlayout();
    kestrum_ui::UiSession::ProcessEvents();

    // Picks up what was recorded since the last collection, or everything if the run was shorter
    // than the interval.
    gaps.Collect(output);
    wake.Collect(output);
    callTime.Collect(output);
    clock.Collect(output);
    result.framePeriodNs = frameRate > 0.0 ? kNsPerSecond / frameRate : 0.0;
    // Uses the same window start as the CPU figures, so that late ticks can be set against them.
    const ClockRegularity regularity = clock.Regularity(result.framePeriodNs, from.timeNs);
    result.clockLongestGapNs = regularity.longestGapNs;
    result.clockLateTicks = regularity.lateTicks;
    result.clockTicks = regularity.ticks;
    result.insideOutputNs = callTime.InsideNs(from.timeNs, atEnd.timeNs);
    const auto byOperation = callTime.InsideNsByOperation(from.timeNs, atEnd.timeNs);
    // An operation that was not called in the window has no entry and counts as 0.
    const auto inside = [&](vo::Operation operation) {
        const auto found = byOperation.find(operation);
        return found == byOperation.end() ? std::int64_t{0} : found->second;
    };
    // Video can go out as whole frames or as fields, so both kinds are added.
    result.insideVideoPutsNs = inside(vo::Operation::kPutVideoFrame) + inside(vo::Operation::kPutVideoField);
    result.insideAudioPutsNs = inside(vo::Operation::kPutAudio);
    result.insideVbiPutsNs = inside(vo::Operation::kPutVbiLine);
    const vo::Statistics stats = output.Stats();
    result.sent = stats.framesCommitted;
    result.drops = State(*dialog).m_dropCount;
    result.warnings = State(*dialog).m_warningCount;
    // 5 drops at the end with 3 shown at the mark gives 2. A run that never reached the mark
    // reports 0.
    result.dropsAfter1s = countsAt1s ? result.drops - countsAt1s->drops : 0;
    result.warningsAfter1s = countsAt1s ? result.warnings - countsAt1s->warnings : 0;
    result.missing = gaps.Missing();
    result.missingAfter1s = gaps.MissingAfterMark();
    result.lateCommits = stats.lateCommits;
    result.notTakenRests = State(*dialog).m_notTakenRests;
    result.loadProcesses = options.loadProcesses;
    result.outputPriority = options.outputPriority;
    result.workerClass = WorkerClassKey(State(*dialog).m_workerPriority);
    result.workerClassText = State(*dialog).m_workerPriority.description;
    result.signalClean = stats.SignalClean();
    result.wake = wake.Summary(result.delayFrames, startNs);
    return result;
}

}  // namespace kestrum::bench
