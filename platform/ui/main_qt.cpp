// The process entry: answers --help and --version, makes sure a display can
// be reached, starts the UI session and hands over to the program's
// application object.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ui/ui_session.h"
#include "platform/ui/win_app.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrum [--help | --version]\n"
    "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
    "precision, then press Start. It takes no other arguments and keeps no settings.\n"
    "The output library is found through the registration folder 'comreg' beside the\n"
    "program, or the folder that KESTRUM_COM_REGISTRY names.\n";

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (Is(argv[i], "--version")) {
            std::printf("kestrum %s\n", KESTRUM_VERSION);
            return 0;
        }
    }
    std::string reason;
    if (!kestrum_ui::UiSession::DisplayAvailable(&reason)) {
        // Without a display the toolkit would abort; say what to do instead.
        std::fprintf(stderr,
                     "kestrum: no display found (%s); run it under a virtual framebuffer, e.g. "
                     "'xvfb-run -a kestrum', or with QT_QPA_PLATFORM=vnc for a VNC viewer on port 5900\n",
                     reason.c_str());
        return 1;
    }
    kestrum_ui::UiSession session(argc, argv);
    // Ctrl+C or a service manager's stop closes the dialog as its close box
    // would: a running playout stops and the output is given back.
    if (session.CloseWindowsOnTerminationSignals() != 0)
        std::fprintf(stderr, "kestrum: cannot watch for termination signals; they will end the program at once\n");
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "kestrum: no application object\n");
        return 1;
    }
    if (app->InitInstance()) kestrum_ui::UiSession::RunMessageLoop();
    return app->ExitInstance();
}
