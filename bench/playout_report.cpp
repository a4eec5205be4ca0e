/*
 * Turns one finished set of playout measurements into text, either several indented lines for a
 * reader or a single line of key=value pairs for scripts. Both printers only read the measurements
 * and share the small helpers below, which divide raw nanoseconds by the frames or the seconds of
 * the CPU window. That window can be shorter than the run, so the frames sent and the frames used
 * as a divisor are different figures. Numbers with decimals are formatted in a stream of their
 * own, which leaves the caller's stream flags alone.
 */
#include "bench/playout_report.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace kestrum::bench {
namespace {

constexpr double kNsPerUs = 1000.0;
constexpr double kNsPerMs = 1e6;
constexpr double kNsPerSecond = 1e9;
constexpr std::int32_t kDelayStepMs = 50;

// Averages over the frames of the CPU window: 3,000,000 ns over 250 frames is 12.0 us. A window
// without frames gives 0.0 instead of a division by zero, so a printed 0.0 can also mean that no
// frame was taken.
double UsPerFrame(std::int64_t cpuNs, std::uint64_t frames) {
    return frames == 0 ? 0.0 : static_cast<double>(cpuNs) / kNsPerUs / static_cast<double>(frames);
}

// CPU time as a share of one core over the CPU window.
double CoreShare(std::int64_t cpuNs, const PlayoutMeasurements& run) {
    // 450,000,000 ns over a window of 9 s gives 0.05. The result is a fraction, which the summary
    // multiplies by 100 and the RESULT line prints as it is. An empty window gives 0.
    return run.cpuSeconds <= 0.0 ? 0.0 : static_cast<double>(cpuNs) / kNsPerSecond / run.cpuSeconds;
}

// Sums over all threads of the process, so it can exceed 1.0 when several cores are busy at once.
double ProcessShare(const PlayoutMeasurements& run) { return CoreShare(run.processCpuNs, run); }

// The worker's CPU time less its time inside the output's calls.
std::int64_t ProgramCpuNs(const PlayoutMeasurements& run) {
    // The time inside the calls is wall-clock time and includes waiting, so it can be larger than
    // the CPU time. The result then stops at 0 rather than going negative.
    return run.workerCpuNs > run.insideOutputNs ? run.workerCpuNs - run.insideOutputNs : 0;
}

// Builds the text in a local stream, so std::fixed and the precision do not stick to the stream
// the report is written to.
std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string DepthText(std::int32_t bits) {
    // A depth of 0 stands for a VBI line that was not there, and would read wrongly as "0-bit".
    return bits == 0 ? std::string("none") : std::to_string(bits) + "-bit";
}

}  // namespace

void PrintPlayoutSummary(std::ostream& out, const PlayoutMeasurements& run) {
    // The delay index counts from 0 in steps of 50 ms, so index 1 prints (1 + 1) * 50 = 100 ms.
    out << "Playout of " << run.format << " for " << Fixed(run.seconds, 1) << " s: delay "
        << (run.delayIndex + 1) * kDelayStepMs << " ms (" << run.delayFrames << " frames), video "
        << DepthText(run.videoDepth) << ", VBI " << DepthText(run.vbiDepth) << ", " << run.channels
        << " audio channels\n";
    out << "  worker at " << run.workerClassText << "; output threads at "
        << (run.outputPriority > 0 ? "SCHED_FIFO priority " + std::to_string(run.outputPriority)
                                   : std::string("their own priority"))
        << "; " << run.loadProcesses << " busy processes at normal priority beside them\n";
    out << "  frames sent " << run.sent << ", drops " << run.drops << " (" << run.dropsAfter1s
        << " after the first second), warnings " << run.warnings << " (" << run.warningsAfter1s
        << " after the first second)\n";
    out << "  empty output frames after the first played frame " << run.missing << " ("
        << run.missingAfter1s << " after the first second), late commits " << run.lateCommits
        << ", signal "
        << (run.signalClean ? "clean" : "NOT clean") << '\n';
    // These averages divide by cpuFrames and not by sent, because the CPU times cover only the
    // window. The window's length and frame count are printed with them so the figures can be
    // checked.
    out << "  worker CPU " << Fixed(UsPerFrame(run.workerCpuNs, run.cpuFrames), 1)
        << " us per frame; output clock CPU " << Fixed(UsPerFrame(run.outputCpuNs, run.cpuFrames), 1)
        << " us per frame; process " << Fixed(100.0 * ProcessShare(run), 2) << " % of one core ("
        << run.playoutThreads << " playout threads; over the last " << Fixed(run.cpuSeconds, 1)
        << " s, " << run.cpuFrames << " frames)\n";
    out << "  worker " << Fixed(100.0 * CoreShare(run.workerCpuNs, run), 2)
        << " % of one core: inside the output's calls "
        << Fixed(UsPerFrame(run.insideOutputNs, run.cpuFrames), 1) << " us per frame (video puts "
        << Fixed(UsPerFrame(run.insideVideoPutsNs, run.cpuFrames), 1) << ", audio "
        << Fixed(UsPerFrame(run.insideAudioPutsNs, run.cpuFrames), 1) << ", VBI "
        << Fixed(UsPerFrame(run.insideVbiPutsNs, run.cpuFrames), 1) << "), the program's own "
        << Fixed(UsPerFrame(ProgramCpuNs(run), run.cpuFrames), 1) << " us per frame ("
        << Fixed(100.0 * CoreShare(ProgramCpuNs(run), run), 2) << " % of one core)\n";
    // Any negative value means not known, while 0 is a real reading of an idle machine. The unit
    // here is cores, not percent: 5 s of CPU time in a window of 10 s prints 0.50.
    out << "  other processes on the machine: "
        << (run.otherCpuNs < 0 ? std::string("not known")
                               : Fixed(CoreShare(run.otherCpuNs, run), 2) + " cores busy on average")
        << '\n';
    // The period is printed beside the gap because the gap means little without it: at 25 frames
    // per second the period is 40.0 ms, and a tick counts as late beyond half of that.
    out << "  output clock: longest gap between ticks "
        << Fixed(static_cast<double>(run.clockLongestGapNs) / kNsPerMs, 1) << " ms (period " << Fixed(run.framePeriodNs / kNsPerMs, 1) << " ms), " << run.clockLateTicks << " of "
        << run.clockTicks << " ticks more than half a period late\n";
    // A summary without samples is treated like no summary, since its percentiles would describe
    // nothing.
    if (run.wake && run.wake->samples > 0) {
        out << "  wake-up to BeginFrame: p50 " << Fixed(run.wake->p50Us, 1) << " us, p99 "
            << Fixed(run.wake->p99Us, 1) << " us, max " << Fixed(run.wake->maxUs, 1) << " us over "
            << run.wake->samples << " frames\n";
    } else {
        out << "  wake-up latency not measured: the output library records no call and tick times\n";
    }
}

void PrintPlayoutResult(std::ostream& out, const PlayoutMeasurements& run) {
    const bool wake = run.wake && run.wake->samples > 0;
    // The argument is evaluated before the lambda looks at `wake`, so the callers below must test
    // `wake` themselves before they reach into the optional.
    const auto wakeField = [&](double value) { return wake ? Fixed(value, 1) : std::string("na"); };
    // Values must stay free of spaces, because spaces separate the pairs; that is why the short
    // workerClass is used here and not workerClassText. Units differ from the summary in places:
    // CPU shares are fractions with four decimals, and the longest clock gap is in microseconds.
    out << "RESULT format=" << run.format << " seconds=" << Fixed(run.seconds, 1)
        << " delay_index=" << run.delayIndex << " delay_frames=" << run.delayFrames
        << " video_depth=" << run.videoDepth << " vbi_depth=" << run.vbiDepth
        << " channels=" << run.channels << " sent=" << run.sent << " drops=" << run.drops
        << " drops_after_1s=" << run.dropsAfter1s << " warnings=" << run.warnings
        << " warnings_after_1s=" << run.warningsAfter1s
        << " missing=" << run.missing << " missing_after_1s=" << run.missingAfter1s
        << " late_commits=" << run.lateCommits << " signal_clean=" << (run.signalClean ? 1 : 0)
        << " worker_cpu_us_per_frame=" << Fixed(UsPerFrame(run.workerCpuNs, run.cpuFrames), 1)
        << " output_cpu_us_per_frame=" << Fixed(UsPerFrame(run.outputCpuNs, run.cpuFrames), 1)
        << " process_cpu_share=" << Fixed(ProcessShare(run), 4)
        << " cpu_window_s=" << Fixed(run.cpuSeconds, 1)
        << " wake_p50_us=" << wakeField(wake ? run.wake->p50Us : 0.0)
        << " wake_p99_us=" << wakeField(wake ? run.wake->p99Us : 0.0)
        << " wake_max_us=" << wakeField(wake ? run.wake->maxUs : 0.0)
        << " wake_samples=" << (wake ? run.wake->samples : 0)
        << " worker_cpu_share=" << Fixed(CoreShare(run.workerCpuNs, run), 4)
        << " worker_in_output_us_per_frame=" << Fixed(UsPerFrame(run.insideOutputNs, run.cpuFrames), 1)
        << " program_cpu_us_per_frame=" << Fixed(UsPerFrame(ProgramCpuNs(run), run.cpuFrames), 1)
        << " program_cpu_share=" << Fixed(CoreShare(ProgramCpuNs(run), run), 4)
        << " clock_gap_max_us=" << Fixed(static_cast<double>(run.clockLongestGapNs) / kNsPerUs, 1)
        << " clock_late_ticks=" << run.clockLateTicks << " other_load_cores="
        << (run.otherCpuNs < 0 ? std::string("na") : Fixed(CoreShare(run.otherCpuNs, run), 2))
        << " worker_class=" << run.workerClass << " load=" << run.loadProcesses
        << " output_class=" << (run.outputPriority > 0 ? "fifo:" + std::to_string(run.outputPriority) : std::string("own"))
        << " not_taken_rests=" << run.notTakenRests << '\n';
}

}  // namespace kestrum::bench
