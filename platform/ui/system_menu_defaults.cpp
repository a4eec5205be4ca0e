#include "platform/ui/resource_types.h"
#include "platform/ui/system_menu_defaults.h"

namespace kestrum_ui {

// Only what the window's frame allows: a dialog without minimise and
// maximise boxes offers Move and Close.
void FillDefaultSystemMenu(CMenu& menu, DWORD style) {
    menu.RemoveAll();
    menu.AppendMenu(MF_STRING, SC_MOVE, u"&Move");
    if (style & WS_MINIMIZEBOX) menu.AppendMenu(MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    if (style & WS_MAXIMIZEBOX) menu.AppendMenu(MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
}

}  // namespace kestrum_ui
