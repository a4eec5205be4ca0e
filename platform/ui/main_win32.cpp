// The process entry of the windowed program: answers --help and --version
// (on the console it was started from, if any) and refuses any other
// argument, starts the UI session and hands over to the program's
// application object.
#include <string>
#include <vector>

#include "platform/ui/program_start.h"
#include "platform/ui/ui_session.h"
#include "platform/ui/win32_shim.h"

namespace {

int Run() {
    namespace win32 = kestrum_ui::win32;
    std::vector<std::string> arguments = win32::CommandLineUtf8();
    if (const int answered = kestrum_ui::AnswerCommandLine(arguments, "/?", win32::WriteStandardOutput);
        answered != kestrum_ui::kRunProgram)
        return answered;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    kestrum_ui::UiSession session(argc, argv.data());
    // Closing the console or Ctrl+C closes the dialog as its close box
    // would: a running playout stops and the output is given back.
    if (session.CloseWindowsOnTerminationSignals() != 0)
        win32::WriteStandardOutput("kestrum: cannot watch for console events\n", true);
    return kestrum_ui::RunApplication(win32::WriteStandardOutput);
}

}  // namespace

// The system's entry point of a windowed program (linked with -municode);
// the arguments come from the command line itself.
extern "C" int __stdcall wWinMain(void*, void*, wchar_t*, int) { return Run(); }
