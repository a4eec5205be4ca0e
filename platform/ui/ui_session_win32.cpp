#include <atomic>
#include <csignal>

#include "platform/ui/dialog_impl_win32.h"
#include "platform/ui/ui_session.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/win32_shim.h"

namespace kestrum_ui {

namespace {

// Termination requests since the handlers were (re)armed. They may run on
// a thread of the system's, so they only post.
std::atomic<int> g_terminationEvents{0};

bool OnTerminationEvent() {
    // The first event closes every window as its close box would; a second
    // one is left to the system, which ends the process at once.
    if (g_terminationEvents.fetch_add(1) != 0) return false;
    win32::PostToProcessDialogs(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

// The C runtime resets a signal to its default before it calls the handler,
// so a second signal ends the process at once.
void OnTerminationSignal(int) { OnTerminationEvent(); }

bool NoDialogShown() { return !AnyDialogShown(); }

}  // namespace

struct UiSession::Impl {
    Impl() { win32::InitCommonControls(); }
    ~Impl() {
        if (!handlerInstalled) return;
        win32::SetConsoleHandler(OnTerminationEvent, false);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    bool handlerInstalled = false;
};

UiSession::UiSession(int&, char**) : impl_(std::make_unique<Impl>()) {}

UiSession::~UiSession() = default;

// Windows always has its desktop.
bool UiSession::DisplayAvailable(std::string*) { return true; }

int UiSession::CloseWindowsOnTerminationSignals() {
    g_terminationEvents = 0;
    if (!impl_->handlerInstalled) {
        if (!win32::SetConsoleHandler(OnTerminationEvent, true)) return 1;
        impl_->handlerInstalled = true;
    }
    // Ctrl+C, and SIGTERM as raise() gives it; the console's other events
    // (its window closing, log-off, shut-down) come through the handler.
    // (Re)armed on every call.
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
    return 0;
}

int UiSession::RunMessageLoop() { return win32::RunMessagesUntil(NoDialogShown); }

void UiSession::ProcessEvents() { win32::PumpWaitingMessages(); }

}  // namespace kestrum_ui
