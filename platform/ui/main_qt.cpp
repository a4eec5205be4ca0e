// The process entry: starts the UI session and hands over to the program's
// application object.
#include <cstdio>
#include <string>

#include "platform/ui/ui_session.h"
#include "platform/ui/win_app.h"

int main(int argc, char** argv) {
    std::string reason;
    if (!kestrum_ui::UiSession::DisplayAvailable(&reason)) {
        // Without a display the toolkit would abort; say what to do instead.
        std::fprintf(stderr,
                     "kestrum: no display found (%s); run it under a virtual framebuffer, e.g. "
                     "'xvfb-run -a build/dev/bin/kestrum', or with QT_QPA_PLATFORM=vnc for a VNC viewer "
                     "on port 5900\n",
                     reason.c_str());
        return 1;
    }
    kestrum_ui::UiSession session(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "kestrum: no application object\n");
        return 1;
    }
    if (app->InitInstance()) kestrum_ui::UiSession::RunMessageLoop();
    return app->ExitInstance();
}
