// A display reporter that passes every run on to the reporter chosen by
// --benchmark_format and keeps the time per iteration of each benchmark, so
// that after the run a subject can be set beside its floor.
//
// A floor is named "memset/<subject>". The time kept for a subject is the
// median aggregate when repetitions produced one, else the median of its
// individual runs (with one run: that run). The time kept for a floor is its
// fastest run: the "min" aggregate, else the least of its individual runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/memset_floor.h"

namespace kestrum::bench {

struct PairRatio {
    std::string subject;
    double subjectNs;
    double floorNs;
    double ratio;  // subjectNs / floorNs
};

enum class RatioClock {
    kReal,  // wall-clock time per iteration (the default)
    kCpu,   // CPU time per iteration: steadier on a machine others are using
};

class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(RatioClock clock);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

    // Every subject whose floor also ran, in the order the subjects were
    // registered (whatever order they ran in).
    std::vector<PairRatio> Ratios() const;

private:
    struct Times {
        std::vector<double> runNs;  // per-iteration time of each run
        double medianNs = -1.0;     // the median aggregate, when reported
        double minNs = -1.0;        // the "min" aggregate, when reported
        std::int64_t family = 0;    // registration order
    };

    double SubjectNs(const std::string& name) const;
    double FloorNs(const std::string& name) const;
    double PerIterationNs(const Run& run) const;

    RatioClock m_clock;
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    std::map<std::string, Times> m_times;
};

// Prints "ratio <subject> <subject/floor>" for each pair, then a summary of
// the pairs whose subject starts with `limitPrefix` against `limit`.
void PrintRatios(std::ostream& out, const std::vector<PairRatio>& ratios,
                 const std::string& limitPrefix, double limit);

}  // namespace kestrum::bench
