// Percentiles of a set of durations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrum::bench {

struct LatencySummary {
    std::size_t samples = 0;
    double p50Us = 0.0;
    double p99Us = 0.0;
    double maxUs = 0.0;
};

// Nearest-rank percentiles of durations in nanoseconds, in microseconds.
// No samples gives a summary with samples == 0.
LatencySummary SummariseLatencies(std::vector<std::int64_t> durationsNs);

}  // namespace kestrum::bench
