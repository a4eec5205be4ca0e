// Registration of the signal builders' benchmarks, in the order they run.
// Each subject is registered right before its floor ("memset/<subject>"), so
// the two run back to back under the same machine load.
#pragma once

namespace kestrum::bench {

void RegisterWipeBenchmarks();
void RegisterAudioBenchmarks();
void RegisterKeepAliveBenchmarks();

}  // namespace kestrum::bench
