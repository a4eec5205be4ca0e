/*
 * Shows the system's message box for a window, or lets an installed hook answer instead, and
 * reduces the result to the four ID values that callers handle.
 */
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_win32.h"
#include "platform/ui/wnd.h"

int CWnd::MessageBox(const char16_t* text, const char16_t* caption, UINT type) {
    const std::u16string body = text ? text : u"";
    const std::u16string title = caption ? std::u16string(caption) : GetWindowText();
    // The hook gets the full `type`, while the system box below gets just its low eight bits.
    if (const MessageBoxHook hook = kestrum_ui::TheMessageBoxHook()) return hook(body.c_str(), title.c_str(), type);

    namespace win32 = kestrum_ui::win32;
    win32::Window owner = kestrum_ui::WindowOf(*this);
    // A call on a control is lifted to its top-level window, which then owns the box.
    if (owner) owner = win32::RootOf(owner);
    // The button and icon bits have the system's own values.
    switch (win32::ShowMessageBox(owner, body, title, type & 0xFFu)) {
        case IDCANCEL:
            return IDCANCEL;
        case IDYES:
            return IDYES;
        case IDNO:
            return IDNO;
        default:
            return IDOK;
    }
}
