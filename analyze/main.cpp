// kestrum-analyze: proves at the far end of a chain that every frame, sample
// and keep-alive of Kestrum's signal arrived, and when. See README.md.
#include <csignal>
#include <cstdio>

#include "analyze/analyze_run.h"

namespace {

std::atomic<bool> g_stop{false};

void OnInterrupt(int) { g_stop.store(true); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    kestrum::analyze::RunOptions options;
    std::string text;
    if (kestrum::analyze::ParseArguments(arguments, options, text) != 0) {
        std::fprintf(stderr, "kestrum-analyze: %s\n", text.c_str());
        return 2;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? kestrum::analyze::UsageText() : kestrum::analyze::VersionText()).c_str(), stdout);
        return 0;
    }
    // Every mode stops reading at the next record or picture and reports
    // what it has.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const int status = kestrum::analyze::Run(options, text, g_stop, stderr);
    std::fputs(text.c_str(), status == 2 ? stderr : stdout);
    return status;
}
