// The process entry: answers --help and --version (and refuses anything else), makes sure a display can
// be reached, starts the UI session and hands over to the program's
// application object.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/program_start.h"
#include "platform/ui/ui_session.h"

namespace {

void Write(const std::string& text, bool error) { std::fputs(text.c_str(), error ? stderr : stdout); }

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = kestrum_ui::AnswerCommandLine(std::vector<std::string>(argv, argv + argc), nullptr, Write);
        answered != kestrum_ui::kRunProgram)
        return answered;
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
    return kestrum_ui::RunApplication(Write);
}
