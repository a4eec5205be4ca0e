#include <atomic>

#include "platform/ui/dialog_impl_win32.h"
#include "platform/ui/ui_session.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/win32_shim.h"

namespace kestrum_ui {

namespace {

// Console events since the handler was (re)armed; it runs on a thread of
// the system's, so it only posts.
std::atomic<int> g_terminationEvents{0};

bool OnTerminationEvent() {
    // The first event closes every window as its close box would; a second
    // one is left to the system, which ends the process at once.
    if (g_terminationEvents.fetch_add(1) != 0) return false;
    win32::PostToProcessDialogs(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool NoDialogShown() { return !AnyDialogShown(); }

}  // namespace

struct UiSession::Impl {
    Impl() { win32::InitCommonControls(); }
    ~Impl() {
        if (handlerInstalled) win32::SetConsoleHandler(OnTerminationEvent, false);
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
    return 0;
}

int UiSession::RunMessageLoop() { return win32::RunMessagesUntil(NoDialogShown); }

void UiSession::ProcessEvents() { win32::PumpWaitingMessages(); }

}  // namespace kestrum_ui
