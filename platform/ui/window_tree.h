// What stands behind a CWnd on every toolkit: the state of a window apart
// from the toolkit's own window, and a top-level window's controls, system
// menu and icons. Each toolkit's WindowState and WindowImpl add their parts.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// The state of one window, shared by every CWnd that stands for it (a member
// bound with DDX_Control and the dialog's own wrapper from GetDlgItem).
struct SharedWindowState {
    // Guarded by `mutex`: text may be set from any thread.
    std::mutex mutex;
    std::u16string text;
    bool updatePending = false;

    // UI thread only.
    int id = 0;
    DWORD style = 0;
    CRect droppedRect;  // combo boxes: box and opened list, in the dialog's client pixels
};

// The toolkit's: SharedWindowState and the toolkit's window.
struct WindowState;
SharedWindowState& SharedOf(WindowState& state);

struct WindowTree {
    std::shared_ptr<WindowState> state;

    // Top-level windows: their controls, in template order.
    struct Child {
        std::shared_ptr<WindowState> state;
        std::unique_ptr<CWnd> wrapper;  // what GetDlgItem gives until a member is bound
        CWnd* bound = nullptr;          // the member bound with DDX_Control
    };
    std::vector<Child> children;
    std::optional<CMenu> systemMenu;
    DWORD windowStyle = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
};

// The tree of a CWnd; the toolkit's WindowImpl holds it.
WindowTree& TreeOf(const CWnd& window);
// Makes `window` stand for the window of `state`.
void BindState(CWnd& window, std::shared_ptr<WindowState> state);

// The toolkit's parts of the shared members.
// Shows the system menu of `window` after it went back to its default entries.
void SystemMenuReverted(CWnd& window);
// Fills the client area with the window's background colour.
void EraseBackground(PaintContext& context);
// What `window` does with a message that neither the maps nor the shared
// default handling take.
LRESULT ToolkitDefWindowProc(CWnd& window, UINT message, WPARAM w, LPARAM l);

}  // namespace kestrum_ui
