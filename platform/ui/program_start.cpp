#include "platform/ui/program_start.h"

#include "platform/kernel/diagnostic_log.h"
#include "platform/ui/ui_session.h"
#include "platform/ui/win_app.h"

namespace kestrum_ui {

int AnswerCommandLine(const std::vector<std::string>& arguments, const char* extraHelp, WriteProgramOutput write) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h" || (extraHelp && argument == extraHelp)) {
            write(ProgramUsage(), false);
            return 0;
        }
        if (argument == "--version") {
            write(std::string("kestrum ") + KESTRUM_VERSION + "\n", false);
            return 0;
        }
    }
    // Anything else is a mistake the operator should hear of, not a dialog
    // that opens as if nothing had been said.
    if (arguments.size() > 1) {
        write("kestrum: unknown argument '" + arguments[1] + "' (kestrum --help lists what it takes)\n", true);
        return kUsageError;
    }
    return kRunProgram;
}

int RunApplication(WriteProgramOutput write) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        write("kestrum: no application object\n", true);
        return 1;
    }
    // Everything from here on is in the log too, after a line that marks
    // this start.
    kestrum::kernel::OpenDiagnosticLog(std::string("kestrum ") + KESTRUM_VERSION);
    if (app->InitInstance()) UiSession::RunMessageLoop();
    return app->ExitInstance();
}

}  // namespace kestrum_ui
