#include "bench/clock_gaps.h"

#include <algorithm>
#include <cmath>

namespace kestrum::bench {

void ClockGaps::Collect(const virtual_output::OpenedOutput& output) {
    for (const virtual_output::TickRecord& tick : output.Ticks()) {
        if (!m_ticks.empty() && tick.position <= m_ticks.back().position) {
            continue;  // taken by an earlier call
        }
        m_ticks.push_back(tick);
    }
}

ClockRegularity ClockGaps::Regularity(double periodNs, std::int64_t fromNs) const {
    ClockRegularity regularity;
    const auto first = std::find_if(m_ticks.begin(), m_ticks.end(),
                                    [&](const virtual_output::TickRecord& tick) { return tick.signalNs >= fromNs; });
    if (first == m_ticks.end() || periodNs <= 0.0) {
        return regularity;
    }
    // A clock that is on time signals tick p a whole number of periods after
    // the window's first tick, plus the same offset for all; the smallest
    // offset seen is taken as on time.
    const auto offsetNs = [&](const virtual_output::TickRecord& tick) {
        const double periods = static_cast<double>(tick.position - first->position);
        return tick.signalNs - first->signalNs - static_cast<std::int64_t>(std::llround(periods * periodNs));
    };
    std::int64_t onTimeNs = 0;
    for (auto tick = first; tick != m_ticks.end(); ++tick) {
        onTimeNs = std::min(onTimeNs, offsetNs(*tick));
    }
    const auto halfPeriodNs = static_cast<std::int64_t>(std::llround(periodNs / 2.0));
    for (auto tick = first; tick != m_ticks.end(); ++tick) {
        ++regularity.ticks;
        if (tick != first) {
            regularity.longestGapNs = std::max(regularity.longestGapNs, tick->signalNs - (tick - 1)->signalNs);
        }
        if (offsetNs(*tick) - onTimeNs > halfPeriodNs) {
            ++regularity.lateTicks;
        }
    }
    return regularity;
}

}  // namespace kestrum::bench
