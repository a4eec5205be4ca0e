// The real-time playout benchmark: the program's own dialog plays a chosen
// format out to the virtual output on its real clock for a while, and the
// run is summed up for people and in one RESULT line for scripts.
//
// Run it from the build's bin/ folder (the output library's registration
// directory is found beside the executable, or through KESTRUM_COM_REGISTRY).
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "bench/busy_load.h"
#include "bench/playout_options.h"
#include "bench/playout_report.h"
#include "bench/playout_run.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui_session.h"
#include "res/kestrum_resources.h"

int main(int argc, char** argv) {
    const std::optional<kestrum::bench::PlayoutOptions> options =
        kestrum::bench::ParsePlayoutOptions(argc, argv, std::cerr);
    if (!options) {
        return 2;
    }

    // The load starts first: its children are forked before any thread exists.
    const kestrum::bench::BusyLoad load(options->loadProcesses);
    if (load.Running() != options->loadProcesses) {
        std::cerr << "kestrum_playout_bench: started " << load.Running() << " of " << options->loadProcesses
                  << " busy processes\n";
        return 1;
    }

    // The dialog is built and run without a screen; the toolkit gets none of
    // this program's own arguments.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int uiArgc = 1;
    char* uiArgv[] = {argv[0], nullptr};
    kestrum_ui::UiSession session(uiArgc, uiArgv);
    SetResourceTable(&KestrumResourceTable());

    std::string error;
    const std::optional<kestrum::bench::PlayoutMeasurements> run =
        kestrum::bench::RunPlayout(*options, &error);
    SetResourceTable(nullptr);
    if (!run) {
        std::cerr << "kestrum_playout_bench: " << error << '\n';
        return 1;
    }
    kestrum::bench::PrintPlayoutSummary(std::cout, *run);
    kestrum::bench::PrintPlayoutResult(std::cout, *run);
    return 0;
}
