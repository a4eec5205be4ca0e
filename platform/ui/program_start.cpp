/*
 * Holds the two ends of start-up that need no platform code. The option check touches only the
 * arguments and the writer, so it can run before a UI session exists; running the application
 * enters the message loop and so comes after the session is set up.
 */
#include "platform/ui/program_start.h"

#include "platform/ui/ui_session.h"
#include "platform/ui/win_app.h"

namespace kestrum_ui {

namespace {

constexpr const char* kUsage =
    "Usage: kestrum [--help | --version]\n"
    "Kestrum opens its control dialog: pick a video output, a feed delay and 8- or 10-bit\n"
    "precision, then press Start. It takes no other arguments and keeps no settings.\n"
    "The output library is found through the registration folder 'comreg' beside the\n"
    "program, or the folder that KESTRUM_COM_REGISTRY names.\n";

}  // namespace

bool AnswerInformationOption(const std::vector<std::string>& arguments, const char* extraHelp,
                             WriteProgramOutput write) {
    // Starts at 1 because entry 0 is the program's name. Unknown arguments are passed over, so in
    // "x --version --help" the version is answered.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h" || (extraHelp && argument == extraHelp)) {
            write(kUsage, false);
            return true;
        }
        if (argument == "--version") {
            write(std::string("kestrum ") + KESTRUM_VERSION + "\n", false);
            return true;
        }
    }
    return false;
}

int RunApplication(WriteProgramOutput write) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        write("kestrum: no application object\n", true);
        return 1;
    }
    // ExitInstance runs even when InitInstance failed, so an override must cope with an
    // application that is only partly set up.
    if (app->InitInstance()) UiSession::RunMessageLoop();
    return app->ExitInstance();
}

}  // namespace kestrum_ui
