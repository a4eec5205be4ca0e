#include "bench/playout_options.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace kestrum::bench {
namespace {

constexpr std::int32_t kLastDelayIndex = 4;
constexpr std::int32_t kMaxChannels = 64;
constexpr std::int32_t kMaxLoadProcesses = 64;
constexpr std::int32_t kMaxRealtimePriority = 99;
constexpr double kMaxSeconds = 24.0 * 3600.0;

bool ParseInt(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end;
}

bool ParseSeconds(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end && std::isfinite(value) && value > 0.0 &&
           value <= kMaxSeconds;
}

// "--name=value" gives value when the argument has that name.
std::optional<std::string_view> ValueOf(std::string_view argument, std::string_view name) {
    if (argument.size() <= name.size() + 1 || argument.substr(0, name.size()) != name ||
        argument[name.size()] != '=') {
        return std::nullopt;
    }
    return argument.substr(name.size() + 1);
}

}  // namespace

void PrintPlayoutUsage(std::ostream& out) {
    out << "usage: kestrum_playout_bench [--format=NAME] [--delay=0..4] [--video-depth=8|16]\n"
           "                             [--vbi-depth=8|10] [--channels=N] [--seconds=S] [--load=N]\n"
           "                             [--output-priority=0..99]\n"
           "  --format       virtual output preset, e.g. 1080i50, 720p59.94, 2160p60 (1080i50)\n"
           "  --delay        delay list entry: 0..4 for 50..250 ms (1)\n"
           "  --video-depth  8 (8-bit 4:2:2) or 16 (16-bit components) (16)\n"
           "  --vbi-depth    8 or 10 (10)\n"
           "  --channels     audio channels (the preset's own count)\n"
           "  --seconds      length of the playout (10)\n"
           "  --load         CPU-bound processes at normal priority beside the playout (0)\n"
           "  --output-priority  SCHED_FIFO priority of the virtual output's threads, as a\n"
           "                 card's hardware clock is not held up by load (0: left alone)\n";
}

std::optional<PlayoutOptions> ParsePlayoutOptions(int argc, char** argv, std::ostream& errors) {
    PlayoutOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        bool good = true;
        std::int32_t number = 0;
        if (argument == "--help" || argument == "-h") {
            PrintPlayoutUsage(errors);
            return std::nullopt;
        } else if (const auto format = ValueOf(argument, "--format")) {
            options.format = std::string(*format);
        } else if (const auto delay = ValueOf(argument, "--delay")) {
            good = ParseInt(*delay, number) && number >= 0 && number <= kLastDelayIndex;
            options.delayIndex = number;
        } else if (const auto video = ValueOf(argument, "--video-depth")) {
            good = ParseInt(*video, number) && (number == 8 || number == 16);
            options.videoDepth = number;
        } else if (const auto vbi = ValueOf(argument, "--vbi-depth")) {
            good = ParseInt(*vbi, number) && (number == 8 || number == 10);
            options.vbiDepth = number;
        } else if (const auto channels = ValueOf(argument, "--channels")) {
            good = ParseInt(*channels, number) && number >= 1 && number <= kMaxChannels;
            options.channels = number;
        } else if (const auto seconds = ValueOf(argument, "--seconds")) {
            good = ParseSeconds(*seconds, options.seconds);
        } else if (const auto load = ValueOf(argument, "--load")) {
            good = ParseInt(*load, number) && number >= 0 && number <= kMaxLoadProcesses;
            options.loadProcesses = number;
        } else if (const auto outputPriority = ValueOf(argument, "--output-priority")) {
            good = ParseInt(*outputPriority, number) && number >= 0 && number <= kMaxRealtimePriority;
            options.outputPriority = number;
        } else {
            good = false;
        }
        if (!good) {
            errors << "kestrum_playout_bench: bad argument '" << argument << "'\n";
            PrintPlayoutUsage(errors);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace kestrum::bench
