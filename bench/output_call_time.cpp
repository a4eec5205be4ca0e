#include "bench/output_call_time.h"

namespace kestrum::bench {

void OutputCallTime::Collect(const virtual_output::OpenedOutput& output) {
    std::int64_t newest = m_lastCallNs;
    for (const virtual_output::CallRecord& call : output.Calls()) {
        // One thread makes the calls, so each comes strictly after the one
        // before it; older ones were taken by an earlier collection.
        if (call.timeNs <= m_lastCallNs) {
            continue;
        }
        if (call.timeNs > newest) {
            newest = call.timeNs;
        }
        m_calls.push_back({call.timeNs, call.durationNs, call.operation});
    }
    m_lastCallNs = newest;
}

std::int64_t OutputCallTime::InsideNs(std::int64_t fromNs, std::int64_t toNs) const {
    std::int64_t total = 0;
    for (const Timed& call : m_calls) {
        if (call.timeNs >= fromNs && call.timeNs < toNs) {
            total += call.durationNs;
        }
    }
    return total;
}

std::map<virtual_output::Operation, std::int64_t> OutputCallTime::InsideNsByOperation(std::int64_t fromNs,
                                                                                       std::int64_t toNs) const {
    std::map<virtual_output::Operation, std::int64_t> byOperation;
    for (const Timed& call : m_calls) {
        if (call.timeNs >= fromNs && call.timeNs < toNs) {
            byOperation[call.operation] += call.durationNs;
        }
    }
    return byOperation;
}

}  // namespace kestrum::bench
