#include <utility>

#include "platform/ui/paint_context_win32.h"
#include "platform/ui/window_impl_win32.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

WindowImpl& ImplOf(const CWnd& window) { return *window.impl_; }

// The UI thread is the only writer of `window`, so it may read it unlocked.
win32::Window WindowOf(const CWnd& window) { return ImplOf(window).state->window; }

WindowTree& TreeOf(const CWnd& window) { return ImplOf(window); }

SharedWindowState& SharedOf(WindowState& state) { return state; }

void DetachWindow(WindowState& state) {
    std::lock_guard lock(state.mutex);
    state.window = nullptr;
    state.dialog = nullptr;
    state.updatePending = false;
}

void SystemMenuReverted(CWnd& window) { SyncSystemMenu(window); }

unsigned ShowTextMessage() { return win32::FirstPrivateMessage() + 1; }

void ShowStateText(WindowState& state) {
    std::u16string text;
    win32::Window window = nullptr;
    {
        std::lock_guard lock(state.mutex);
        state.updatePending = false;
        text = state.text;
        window = state.window;
    }
    // Statics take "&" out themselves unless SS_NOPREFIX says not to.
    if (window) win32::SetText(window, text);
}

LRESULT ToolkitDefWindowProc(CWnd& owner, UINT message, WPARAM w, LPARAM) {
    WindowImpl& impl = ImplOf(owner);
    win32::Window window = impl.state->window;
    switch (message) {
        case WM_SYSCOMMAND:
            // Close goes through the framework, so a dialog decides; the
            // rest (move, minimise, the menu keys) is the system's.
            switch (static_cast<UINT>(w) & 0xFFF0u) {
                case SC_CLOSE:
                    owner.SendMessage(WM_CLOSE);
                    break;
                default:
                    if (impl.inSystemCommand) {
                        impl.systemDefaultWanted = true;
                    } else if ((static_cast<UINT>(w) & 0xFFF0u) == SC_MINIMIZE) {
                        // From the program: what needs no user is done here;
                        // a move or size loop would wait for a user who is
                        // not there.
                        owner.ShowWindow(SW_MINIMIZE);
                    } else if ((static_cast<UINT>(w) & 0xFFF0u) == SC_RESTORE) {
                        owner.ShowWindow(SW_RESTORE);
                    }
                    break;
            }
            return 0;
        case BM_CLICK:
            // A disabled button takes no click, whoever asks.
            if (window && win32::IsEnabled(window)) win32::ButtonClick(window);
            return 0;
        default:
            // Painting without a CPaintDC is left to the system's handling
            // (the dialog proc answers "not handled").
            return 0;
    }
}

}  // namespace kestrum_ui

using kestrum_ui::ImplOf;
using kestrum_ui::WindowOf;

CWnd::CWnd() : impl_(std::make_unique<kestrum_ui::WindowImpl>()) {}

CWnd::~CWnd() = default;

BOOL CWnd::EnableWindow(BOOL enable) {
    kestrum_ui::win32::Window window = WindowOf(*this);
    if (!window) return FALSE;
    return kestrum_ui::win32::Enable(window, enable != FALSE) ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    return window && kestrum_ui::win32::IsEnabled(window) ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int command) {
    namespace win32 = kestrum_ui::win32;
    win32::Window window = WindowOf(*this);
    if (!window) return FALSE;
    const bool topLevel = (win32::Style(window) & WS_CHILD) == 0;
    // Anything else shows the window; a control has no minimised or
    // restored state, so those show it too.
    int native = SW_SHOW;
    if (command == SW_HIDE || (topLevel && (command == SW_MINIMIZE || command == SW_RESTORE))) native = command;
    return win32::Show(window, native) ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    return window && (kestrum_ui::win32::Style(window) & WS_VISIBLE) ? TRUE : FALSE;
}

void CWnd::SetWindowText(const char16_t* text) {
    const std::shared_ptr<kestrum_ui::WindowState>& state = impl_->state;
    bool showNow = false;
    {
        std::lock_guard lock(state->mutex);
        state->text = text ? text : u"";
        if (state->window) {
            showNow = kestrum_ui::win32::OnThreadOf(state->window);
            // Another thread never sends or waits: one posted request at a
            // time, and the dialog shows whatever text is latest when it runs.
            // A request to a window that is gone is dropped by the system.
            if (!showNow && !state->updatePending && state->dialog) {
                state->updatePending = true;
                kestrum_ui::win32::Post(state->dialog, kestrum_ui::ShowTextMessage(), 0, 0);
            }
        }
    }
    if (showNow) kestrum_ui::ShowStateText(*state);
}

bool CWnd::HasWindow() const { return WindowOf(*this) != nullptr; }

BOOL CWnd::IsIconic() const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    return window && kestrum_ui::win32::IsMinimized(window) ? TRUE : FALSE;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    const HICON previous = std::exchange(big ? impl_->bigIcon : impl_->smallIcon, icon);
    if (kestrum_ui::win32::Window window = WindowOf(*this)) {
        const int size = kestrum_ui::win32::SystemIconSize(big != FALSE);
        kestrum_ui::win32::SetWindowIcon(window, kestrum_ui::NativeIconOf(icon, size), big != FALSE);
    }
    return previous;
}

void CWnd::GetClientRect(CRect* rect) const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    if (!window) {
        *rect = CRect();
        return;
    }
    const kestrum_ui::win32::Rect client = kestrum_ui::win32::ClientRect(window);
    *rect = CRect(0, 0, client.right - client.left, client.bottom - client.top);
}

void CWnd::GetWindowRect(CRect* rect) const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    if (!window) {
        *rect = CRect();
        return;
    }
    const kestrum_ui::win32::Rect frame = kestrum_ui::win32::WindowRect(window);
    *rect = CRect(frame.left, frame.top, frame.right, frame.bottom);
}

void CWnd::ScreenToClient(CRect* rect) const {
    kestrum_ui::win32::Window window = WindowOf(*this);
    if (!window) return;
    int x = 0;
    int y = 0;
    kestrum_ui::win32::ClientOrigin(window, &x, &y);
    *rect = CRect(rect->left - x, rect->top - y, rect->right - x, rect->bottom - y);
}

void CWnd::Invalidate(BOOL erase) {
    if (kestrum_ui::win32::Window window = WindowOf(*this)) kestrum_ui::win32::Invalidate(window, erase != FALSE);
}
