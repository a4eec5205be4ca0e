#include "platform/ui/paint_context_win32.h"
#include "platform/ui/window_impl_win32.h"

namespace kestrum_ui {

// The CMenu is the list the program edits; the system's menu is rebuilt
// from it whenever it may be about to show, so what the user sees is always
// the CMenu's entries.
void SyncSystemMenu(CWnd& window) {
    const win32::Window target = WindowOf(window);
    const CMenu* entries = window.GetSystemMenu(FALSE);
    if (!target || !entries) return;
    win32::Menu menu = win32::SystemMenu(target, false);
    if (!menu) return;
    win32::ClearMenu(menu);
    for (int position = 0; position < entries->GetMenuItemCount(); ++position) {
        win32::AppendMenuItem(menu, entries->IsSeparator(position), entries->GetMenuItemID(position),
                              entries->GetMenuItemText(position));
    }
}

}  // namespace kestrum_ui
