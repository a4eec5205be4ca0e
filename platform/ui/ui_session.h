// The UI session of a process: the toolkit's application object on the
// thread that creates it (which becomes the UI thread).
#pragma once

#include <memory>
#include <string>

namespace kestrum_ui {

class UiSession {
public:
    UiSession(int& argc, char** argv);
    ~UiSession();
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    // True when the display the environment names can be opened (or a
    // platform that needs none is chosen); otherwise *reason says what is
    // missing or could not be opened.
    static bool DisplayAvailable(std::string* reason);

    // From now on SIGINT and SIGTERM close every window as its close box
    // would, so the program finishes its work before it exits; a second
    // signal ends it at once. Calling it again arms it again. 0 on success.
    int CloseWindowsOnTerminationSignals();

    // Runs the message loop until the last window closes.
    static int RunMessageLoop();
    // Runs the work that is waiting now (posted updates, paint); for tests.
    static void ProcessEvents();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrum_ui
