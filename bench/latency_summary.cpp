#include "bench/latency_summary.h"

#include <algorithm>
#include <cmath>

namespace kestrum::bench {
namespace {

constexpr double kNsPerUs = 1000.0;

// The smallest value with at least `percent` % of the samples at or below it.
std::int64_t NearestRank(const std::vector<std::int64_t>& sorted, double percent) {
    const auto rank = static_cast<std::size_t>(
        std::ceil(percent / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

LatencySummary SummariseLatencies(std::vector<std::int64_t> durationsNs) {
    LatencySummary summary;
    if (durationsNs.empty()) {
        return summary;
    }
    std::sort(durationsNs.begin(), durationsNs.end());
    summary.samples = durationsNs.size();
    summary.p50Us = static_cast<double>(NearestRank(durationsNs, 50.0)) / kNsPerUs;
    summary.p99Us = static_cast<double>(NearestRank(durationsNs, 99.0)) / kNsPerUs;
    summary.maxUs = static_cast<double>(durationsNs.back()) / kNsPerUs;
    return summary;
}

}  // namespace kestrum::bench
