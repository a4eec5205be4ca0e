// CWnd: a window or control, with its message dispatch.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/ui_types.h"

class CWnd;
namespace kestrum_ui {
struct WindowImpl;
WindowImpl& ImplOf(const CWnd& window);
}  // namespace kestrum_ui

// A CWnd without a window (not yet bound, or destroyed) takes every call
// quietly: setters do nothing visible, getters report a disabled, hidden,
// empty window.
class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    // TRUE if the window was disabled before the call.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // SW_SHOW, SW_HIDE; top-level windows also SW_MINIMIZE, SW_RESTORE. TRUE
    // if the window was shown before the call.
    BOOL ShowWindow(int command);
    // The window's own shown flag: true for a shown control even while its
    // dialog is not on screen.
    BOOL IsWindowVisible() const;

    // May be called from any thread, and never waits for the UI thread: the
    // text is kept at once (the last text wins) and the window shows it when
    // the UI thread gets to it. On the UI thread it shows at once.
    void SetWindowText(const char16_t* text);
    // The last text set, even if the window does not show it yet.
    std::u16string GetWindowText() const;

    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    bool HasWindow() const;

    BOOL IsIconic() const;
    // The window's system menu, or null when it has none. With revert TRUE the
    // menu goes back to its default entries and null is returned.
    CMenu* GetSystemMenu(BOOL revert);
    // Returns the icon that was set before.
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;

    // Client area in pixels; left and top are 0.
    void GetClientRect(CRect* rect) const;
    // Window rectangle in screen pixels.
    void GetWindowRect(CRect* rect) const;
    void ScreenToClient(CRect* rect) const;
    void Invalidate(BOOL erase = TRUE);

    // Runs the message through the message maps, or the default handling when
    // no entry takes it. UI thread only.
    LRESULT SendMessage(UINT message, WPARAM w = 0, LPARAM l = 0);

    // A modal message box owned by this window: the answer is IDOK, IDCANCEL,
    // IDYES or IDNO. A null caption takes the window's own text.
    int MessageBox(const char16_t* text, const char16_t* caption = nullptr, UINT type = MB_OK);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM w, LPARAM l);
    // What a window does with a message no map entry takes.
    virtual LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l);

    // Default handlers, for derived handlers to pass messages on.
    void OnSysCommand(UINT id, LPARAM position);  // SC_CLOSE closes, SC_MOVE moves
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    friend kestrum_ui::WindowImpl& kestrum_ui::ImplOf(const CWnd& window);
    std::unique_ptr<kestrum_ui::WindowImpl> impl_;
};

// Tests answer message boxes with this instead of showing them: it gets the
// request and returns the answer. An empty hook shows boxes again.
using MessageBoxHook = std::function<int(const char16_t* text, const char16_t* caption, UINT type)>;
void SetMessageBoxHookForTesting(MessageBoxHook hook);
