#include "bench/wake_latency.h"

#include <algorithm>
#include <concepts>
#include <utility>
#include <vector>

namespace kestrum::bench {
namespace {

namespace vo = kestrum::virtual_output;

// An output handle whose call records carry their time and which keeps a
// record of its ticks.
template <typename Output>
concept RecordsTimes = requires(const Output& output) {
    { output.Calls().front().timeNs } -> std::convertible_to<std::int64_t>;
    { output.Ticks().front().position } -> std::convertible_to<std::uint64_t>;
    { output.Ticks().front().signalNs } -> std::convertible_to<std::int64_t>;
};

template <typename Output>
void CollectTimes(const Output& output, std::unordered_map<std::uint64_t, std::int64_t>& signalNs,
                  std::unordered_map<std::uint64_t, std::int64_t>& firstBeginNs,
                  std::int64_t& lastCallNs) {
    if constexpr (RecordsTimes<Output>) {
        for (const auto& tick : output.Ticks()) {
            signalNs.try_emplace(tick.position, tick.signalNs);
        }
        std::int64_t newest = lastCallNs;
        for (const auto& call : output.Calls()) {
            if (call.timeNs <= lastCallNs) {
                continue;  // taken by an earlier call
            }
            newest = std::max<std::int64_t>(newest, call.timeNs);
            // A frame begun again (refused, or not taken) keeps its first time.
            if (call.operation == vo::Operation::kBeginFrame) {
                firstBeginNs.try_emplace(call.position, call.timeNs);
            }
        }
        lastCallNs = newest;
    }
}

}  // namespace

bool WakeLatencyLog::Available() {
    return RecordsTimes<vo::OpenedOutput>;
}

void WakeLatencyLog::Collect(const vo::OpenedOutput& output) {
    CollectTimes(output, m_signalNs, m_firstBeginNs, m_lastCallNs);
}

std::optional<LatencySummary> WakeLatencyLog::Summary(std::int32_t delayFrames,
                                                      std::int64_t fromNs) const {
    if (!Available()) {
        return std::nullopt;
    }
    const auto delay = static_cast<std::uint64_t>(delayFrames);
    std::vector<std::int64_t> latenciesNs;
    latenciesNs.reserve(m_firstBeginNs.size());
    for (const auto& [framePosition, beginNs] : m_firstBeginNs) {
        if (framePosition < delay) {
            continue;
        }
        const auto tick = m_signalNs.find(framePosition - delay);
        // Ticks before the worker ran, and frames begun before their tick
        // was signalled, say nothing about waking up.
        if (tick == m_signalNs.end() || tick->second < fromNs || beginNs < tick->second) {
            continue;
        }
        latenciesNs.push_back(beginNs - tick->second);
    }
    return SummariseLatencies(std::move(latenciesNs));
}

}  // namespace kestrum::bench
