// What the playout benchmark prints: a summary for people and one RESULT line
// of key=value pairs for scripts.
#pragma once

#include <ostream>

#include "bench/playout_run.h"

namespace kestrum::bench {

void PrintPlayoutSummary(std::ostream& out, const PlayoutMeasurements& run);

// RESULT format=... seconds=... sent=... drops=... warnings=...
// warnings_after_1s=... missing=... worker_cpu_us_per_frame=...
// process_cpu_share=... wake_p50_us=... wake_p99_us=... wake_max_us=...
// worker_class=... load=... (and a few more); "na" where a figure could not be measured. Keys are
// only ever added, so scripts may rely on the ones they know.
void PrintPlayoutResult(std::ostream& out, const PlayoutMeasurements& run);

}  // namespace kestrum::bench
