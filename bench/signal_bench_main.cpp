// The signal builders' benchmarks. After the usual table it prints one line
// per subject that ran beside its floor:
//   ratio <subject> <subject time / memset time>
// from the medians when --benchmark_repetitions gives several runs, else from
// the single run. Besides the library's own flags it takes
//   --ratio_time=real|cpu   the time the ratios compare (real by default)
// A wipe picture should cost at most 1.25 times the memset of its bytes.
#include <iostream>
#include <optional>
#include <string_view>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/signal_benchmarks.h"

namespace {

constexpr double kWipeRatioLimit = 1.25;

// Reads --ratio_time= and leaves any other argument to be reported.
std::optional<kestrum::bench::RatioClock> TakeRatioClock(int& argc, char** argv) {
    kestrum::bench::RatioClock clock = kestrum::bench::RatioClock::kReal;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--ratio_time=real") {
            clock = kestrum::bench::RatioClock::kReal;
        } else if (argument == "--ratio_time=cpu") {
            clock = kestrum::bench::RatioClock::kCpu;
        } else if (argument.substr(0, 13) == "--ratio_time=") {
            return std::nullopt;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return clock;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::optional<kestrum::bench::RatioClock> clock = TakeRatioClock(argc, argv);
    if (!clock) {
        std::cerr << "--ratio_time takes real or cpu\n";
        return 1;
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    kestrum::bench::RegisterWipeBenchmarks();
    kestrum::bench::RegisterAudioBenchmarks();
    kestrum::bench::RegisterKeepAliveBenchmarks();

    kestrum::bench::RatioReporter reporter(*clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kestrum::bench::PrintRatios(std::cout, reporter.Ratios(), "wipe", kWipeRatioLimit);
    benchmark::Shutdown();
    return 0;
}
