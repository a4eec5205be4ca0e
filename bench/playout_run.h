// One real-time playout of the program's dialog on the virtual output, with
// what it measures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/latency_summary.h"
#include "bench/playout_options.h"

namespace kestrum::bench {

struct PlayoutMeasurements {
    // What actually ran (the output may have refused 16-bit video, say).
    std::string format;
    std::int32_t delayIndex = 0;
    std::int32_t delayFrames = 0;
    std::int32_t videoDepth = 0;
    std::int32_t vbiDepth = 0;  // 0: no VBI line
    std::int32_t channels = 0;
    double seconds = 0.0;       // wall time from start to stop
    std::int32_t loadProcesses = 0;  // busy processes that ran beside it
    // What the worker got when it asked for playout priority.
    std::string workerClass;         // "fifo:10", "nice:-20" or "normal"
    std::string workerClassText;     // the same in words
    std::int32_t outputPriority = 0; // SCHED_FIFO priority of the output's threads; 0: not raised

    // Counts.
    std::uint64_t sent = 0;           // frames the output took (EndFrame 0)
    std::int32_t drops = 0;           // the dialog's counters at the end
    std::int32_t warnings = 0;
    std::int32_t dropsAfter1s = 0;     // counted after the first second
    std::int32_t warningsAfter1s = 0;
    std::uint64_t missing = 0;         // empty positions after the first frame played
    std::uint64_t missingAfter1s = 0;
    std::uint64_t lateCommits = 0;     // frames committed after the output had passed them
    std::uint64_t notTakenRests = 0;   // rests the worker took because the output refused frames
    bool signalClean = false;

    // CPU over a window that leaves out the first second when the run is
    // longer than that (else the whole run).
    double cpuSeconds = 0.0;
    std::uint64_t cpuFrames = 0;       // frames the output took in the window
    std::int64_t workerCpuNs = 0;      // the worker thread
    std::int64_t outputCpuNs = 0;      // the output's own threads (its clock)
    std::int64_t processCpuNs = 0;     // the whole process
    std::int64_t otherCpuNs = -1;      // the rest of the machine; -1: not known
    // Wall-clock time the worker spent inside the output's calls in the
    // window, in all and in the put calls by kind; the worker's CPU time
    // less this is the program's own share.
    std::int64_t insideOutputNs = 0;
    std::int64_t insideVideoPutsNs = 0;
    std::int64_t insideAudioPutsNs = 0;
    std::int64_t insideVbiPutsNs = 0;
    std::size_t playoutThreads = 0;    // threads the start created

    // The output's clock over the CPU window: a late clock means the
    // machine held the whole process up.
    double framePeriodNs = 0.0;
    std::int64_t clockLongestGapNs = 0;
    std::uint64_t clockLateTicks = 0;
    std::uint64_t clockTicks = 0;

    // Wake-up latency; empty when the output records no times.
    std::optional<LatencySummary> wake;
};

// Runs the playout described by `options` (the load, if any, is the caller's
// to start; its count is only reported). Empty, with the reason in *error,
// when it could not start.
std::optional<PlayoutMeasurements> RunPlayout(const PlayoutOptions& options, std::string* error);

}  // namespace kestrum::bench
