// The CWnd members that only touch the window's own state; the toolkits'
// wnd_*.cpp hold the rest.
#include <utility>

#include "platform/ui/system_menu_defaults.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_tree.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// The window's former state is released here and lives on only while something else shares it.
void BindState(CWnd& window, std::shared_ptr<WindowState> state) { TreeOf(window).state = std::move(state); }

}  // namespace kestrum_ui

using kestrum_ui::SharedOf;
using kestrum_ui::TreeOf;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

std::u16string CWnd::GetWindowText() const {
    // The returned string is copied before the lock is released, so another thread's SetWindowText
    // cannot change it halfway.
    kestrum_ui::SharedWindowState& state = SharedOf(*TreeOf(*this).state);
    std::lock_guard lock(state.mutex);
    return state.text;
}

// Children are searched in template order, so of two controls with the same id the first is given.
// A bound member takes precedence over the wrapper, which the tree keeps owning.
CWnd* CWnd::GetDlgItem(int id) const {
    for (const kestrum_ui::WindowTree::Child& child : TreeOf(*this).children) {
        if (SharedOf(*child.state).id == id) return child.bound ? child.bound : child.wrapper.get();
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const { return SharedOf(*TreeOf(*this).state).id; }

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    kestrum_ui::WindowTree& tree = TreeOf(*this);
    if (!tree.systemMenu) return nullptr;
    // The entries are refilled in place from the window's style, and only then is the toolkit
    // told, so it sees the finished menu. To change the menu afterwards, call again with revert
    // FALSE.
    if (revert) {
        kestrum_ui::FillDefaultSystemMenu(*tree.systemMenu, tree.windowStyle);
        kestrum_ui::SystemMenuReverted(*this);
        return nullptr;
    }
    return &*tree.systemMenu;
}

HICON CWnd::GetIcon(BOOL big) const {
    const kestrum_ui::WindowTree& tree = TreeOf(*this);
    return big ? tree.bigIcon : tree.smallIcon;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM w, LPARAM l) { return WindowProc(message, w, l); }

LRESULT CWnd::WindowProc(UINT message, WPARAM w, LPARAM l) {
    if (message == WM_COMMAND) {
        // A command goes to the window's maps, then to the application's.
        const UINT id = LOWORD(w);
        // The id sits in the low word and the notification code in the high word: w = 0x00010002
        // gives id 2 and code 1.
        const UINT code = HIWORD(w);
        if (OnCmdMsg(id, code)) return 0;
        CWinApp* app = AfxGetApp();
        if (app && app->OnCmdMsg(id, code)) return 0;
        return DefWindowProc(message, w, l);
    }
    LRESULT result = 0;
    // Whether a handler took the message is separate from its result, so a handler that answers 0
    // still keeps the default handling from running.
    if (DispatchMessage(message, w, l, &result)) return result;
    return DefWindowProc(message, w, l);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_ICONERASEBKGND:
            // Here w carries a pointer to a PaintContext, not a device handle. With w 0 nothing is
            // drawn, yet the answer is still 1.
            if (w != 0) kestrum_ui::EraseBackground(*reinterpret_cast<kestrum_ui::PaintContext*>(w));
            return 1;
        case WM_QUERYDRAGICON: {
            const kestrum_ui::WindowTree& tree = TreeOf(*this);
            return reinterpret_cast<LRESULT>(tree.smallIcon ? tree.smallIcon : tree.bigIcon);
        }
        default:
            return kestrum_ui::ToolkitDefWindowProc(*this, message, w, l);
    }
}

// Goes straight to the default handling. SendMessage would search the maps again and could
// re-enter the derived handler that called this.
void CWnd::OnSysCommand(UINT id, LPARAM position) { DefWindowProc(WM_SYSCOMMAND, id, position); }

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
