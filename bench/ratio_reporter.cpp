/*
 * Passes benchmark results on to the library's default display and keeps the times needed to
 * compare a subject with its floor, the benchmark of the same name behind a fixed prefix.
 * ReportRuns fills one entry per base name, and Ratios later divides the subject's median by the
 * floor's minimum, so it is meant to be called once the benchmarks have run. Negative times mean
 * that nothing was measured.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <utility>

namespace kestrum::bench {
namespace {

constexpr double kNsPerSecond = 1e9;

// The benchmark's own name without the decorations the library adds for
// repetitions, time type or threads, so a subject and its floor match up.
std::string BaseName(const benchmark::BenchmarkReporter::Run& run) {
    // Function "Copy" with arguments "1920" gives "Copy/1920"; without arguments the slash is left
    // out too.
    if (run.run_name.args.empty()) {
        return run.run_name.function_name;
    }
    return run.run_name.function_name + "/" + run.run_name.args;
}

// Takes a copy because nth_element reorders the values. Empty input gives -1.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0) {
        return upper;
    }
    // For an even count, nth_element has left nothing larger before the middle, so the largest
    // value there is the other middle one: {4, 1, 3, 2} gives 3 and 2, hence 2.5.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

}  // namespace

RatioReporter::RatioReporter(RatioClock clock)
    : m_clock(clock), m_display(benchmark::CreateDefaultDisplayReporter()) {}

double RatioReporter::PerIterationNs(const Run& run) const {
    const double perIteration =
        m_clock == RatioClock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    // The multiplier is the number of units in a second: 12.5 us / 1e6 * 1e9 is 12,500 ns.
    return perIteration / benchmark::GetTimeUnitMultiplier(run.time_unit) * kNsPerSecond;
}

bool RatioReporter::ReportContext(const Context& context) {
    return m_display->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    m_display->ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) {
            continue;
        }
        const bool isTime = run.aggregate_unit == benchmark::kTime;
        const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && isTime;
        const bool isMin = run.run_type == Run::RT_Aggregate && run.aggregate_name == kFloorStatistic && isTime;
        // Other aggregates, such as the mean or the standard deviation, must not get through, or
        // they would be stored below as if they were single runs.
        if (run.run_type == Run::RT_Aggregate && !isMedian && !isMin) {
            continue;
        }
        const std::string name = BaseName(run);
        Times& entry = m_times[name];
        // Remembered so that the ratios can be listed by family and not by the map's order.
        entry.family = run.family_index;
        if (isMedian) {
            entry.medianNs = PerIterationNs(run);
        } else if (isMin) {
            entry.minNs = PerIterationNs(run);
        } else {
            entry.runNs.push_back(PerIterationNs(run));
        }
    }
}

void RatioReporter::Finalize() {
    m_display->Finalize();
}

double RatioReporter::SubjectNs(const std::string& name) const {
    const auto found = m_times.find(name);
    if (found == m_times.end()) {
        return -1.0;
    }
    // Prefers the median the library reported and works one out from the single runs only when
    // there is none.
    if (found->second.medianNs >= 0.0) {
        return found->second.medianNs;
    }
    return Median(found->second.runNs);
}

double RatioReporter::FloorNs(const std::string& name) const {
    const auto found = m_times.find(name);
    if (found == m_times.end()) {
        return -1.0;
    }
    // The same preference as for the median, but with the fastest run, so the floor is the best
    // time seen.
    if (found->second.minNs >= 0.0) {
        return found->second.minNs;
    }
    const std::vector<double>& runs = found->second.runNs;
    return runs.empty() ? -1.0 : *std::min_element(runs.begin(), runs.end());
}

std::vector<PairRatio> RatioReporter::Ratios() const {
    const std::string prefix = kFloorPrefix;
    std::vector<std::pair<std::int64_t, std::string>> subjects;
    for (const auto& [name, times] : m_times) {
        if (name.rfind(prefix, 0) != 0) {
            subjects.emplace_back(times.family, name);
        }
    }
    // Sorts by family first and then by name as text, which puts "Copy/16" before "Copy/8".
    std::sort(subjects.begin(), subjects.end());

    std::vector<PairRatio> ratios;
    for (const auto& [family, name] : subjects) {
        const double subjectNs = SubjectNs(name);
        const double floorNs = FloorNs(prefix + name);
        // A subject without a time or without a floor is left out, and a floor of 0 would divide
        // by zero.
        if (subjectNs < 0.0 || floorNs <= 0.0) {
            continue;
        }
        ratios.push_back({name, subjectNs, floorNs, subjectNs / floorNs});
    }
    return ratios;
}

void PrintRatios(std::ostream& out, const std::vector<PairRatio>& ratios,
                 const std::string& limitPrefix, double limit) {
    if (ratios.empty()) {
        return;
    }
    out << '\n';
    int limited = 0;
    int within = 0;
    for (const PairRatio& pair : ratios) {
        out << "ratio " << pair.subject << ' ' << std::fixed << std::setprecision(3) << pair.ratio
            << '\n';
        // rfind from position 0 tests for a prefix. The limit only affects the closing count; the
        // ratio lines are printed for every pair.
        if (pair.subject.rfind(limitPrefix, 0) == 0) {
            ++limited;
            if (pair.ratio <= limit) {
                ++within;
            }
        }
    }
    if (limited > 0) {
        out << "# " << limitPrefix << "* within " << std::setprecision(2) << limit
            << "x of memset: " << within << " of " << limited << '\n';
    }
    out << std::defaultfloat;
}

}  // namespace kestrum::bench
