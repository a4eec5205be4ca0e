// The process entry of the windowed program: answers --help and --version
// (on the console it was started from, if any), starts the UI session and
// hands over to the program's application object.
#include <string>
#include <vector>

#include "platform/ui/ui_session.h"
#include "platform/ui/win32_shim.h"
#include "platform/ui/win_app.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrum [--help | --version]\n"
    "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
    "precision, then press Start. It takes no other arguments and keeps no settings.\n"
    "The output library is found through the registration folder 'comreg' beside the\n"
    "program, or the folder that KESTRUM_COM_REGISTRY names.\n";

int Run() {
    namespace win32 = kestrum_ui::win32;
    std::vector<std::string> arguments = win32::CommandLineUtf8();
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h" || arguments[i] == "/?") {
            win32::WriteStandardOutput(kUsage, false);
            return 0;
        }
        if (arguments[i] == "--version") {
            win32::WriteStandardOutput(std::string("kestrum ") + KESTRUM_VERSION + "\n", false);
            return 0;
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    kestrum_ui::UiSession session(argc, argv.data());
    // Closing the console or Ctrl+C closes the dialog as its close box
    // would: a running playout stops and the output is given back.
    if (session.CloseWindowsOnTerminationSignals() != 0)
        win32::WriteStandardOutput("kestrum: cannot watch for console events\n", true);
    CWinApp* app = AfxGetApp();
    if (!app) {
        win32::WriteStandardOutput("kestrum: no application object\n", true);
        return 1;
    }
    if (app->InitInstance()) kestrum_ui::UiSession::RunMessageLoop();
    return app->ExitInstance();
}

}  // namespace

// The system's entry point of a windowed program (linked with -municode);
// the arguments come from the command line itself.
extern "C" int __stdcall wWinMain(void*, void*, wchar_t*, int) { return Run(); }
