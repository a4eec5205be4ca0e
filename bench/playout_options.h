// Command line of the playout benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace kestrum::bench {

struct PlayoutOptions {
    std::string format = "1080i50";     // a preset of the virtual output
    std::int32_t delayIndex = 1;        // 0..4: 50..250 ms
    std::int32_t videoDepth = 16;       // 8 or 16
    std::int32_t vbiDepth = 10;         // 8 or 10
    std::optional<std::int32_t> channels;  // empty: the preset's own count
    double seconds = 10.0;
    std::int32_t loadProcesses = 0;     // CPU-bound processes run beside the playout
    std::int32_t outputPriority = 0;    // SCHED_FIFO priority of the output's threads; 0: as they are
};

// Reads --format=, --delay=, --video-depth=, --vbi-depth=, --channels=,
// --seconds=, --load= and --output-priority=. Empty, with the reason written to `errors`, on anything else
// or on a value out of range. --help writes the usage and gives empty too.
std::optional<PlayoutOptions> ParsePlayoutOptions(int argc, char** argv, std::ostream& errors);

void PrintPlayoutUsage(std::ostream& out);

}  // namespace kestrum::bench
