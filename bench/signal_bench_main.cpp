// The signal builders' benchmarks. After the usual table it prints one line
// per subject that ran beside its floor:
//   ratio <subject> <subject time / memset time>
// with the subject's median (or single run) over the floor's fastest run.
// Floors run at least kFloorRuns times, and repetitions are spread over the
// whole run (random interleaving) unless the command line says otherwise.
// Besides the library's own flags it takes
//   --ratio_time=real|cpu   the time the ratios compare (real by default)
// A wipe picture should cost at most 1.25 times the memset of its bytes.
#include <charconv>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/memset_floor.h"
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

// The value of --benchmark_repetitions=N, or 1.
int RepetitionsAsked(int argc, char** argv) {
    constexpr std::string_view kFlag = "--benchmark_repetitions=";
    int repetitions = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kFlag.size()) != kFlag) continue;
        const std::string_view value = argument.substr(kFlag.size());
        std::from_chars(value.data(), value.data() + value.size(), repetitions);
    }
    return repetitions;
}

bool InterleavingChosen(int argc, char** argv) {
    constexpr std::string_view kFlag = "--benchmark_enable_random_interleaving";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, kFlag.size()) == kFlag) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The floors' runs are spread among the subjects' unless asked otherwise.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    if (argc >= 1 && !InterleavingChosen(argc, argv)) arguments.insert(arguments.begin() + 1, interleave);
    arguments.push_back(nullptr);
    argc = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    kestrum::bench::SetFloorRuns(RepetitionsAsked(argc, argv));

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
