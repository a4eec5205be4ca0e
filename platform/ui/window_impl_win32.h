// What stands behind a CWnd on Windows: a system window and its shared state.
#pragma once

#include <memory>

#include "platform/ui/resource_types.h"
#include "platform/ui/win32_shim.h"
#include "platform/ui/window_tree.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// The system window of a state; both guarded by `mutex`.
struct WindowState : SharedWindowState {
    win32::Window window = nullptr;  // null once the window is gone
    win32::Window dialog = nullptr;  // the dialog that shows text posted from other threads
};

// Shows the state's text on its window now; UI thread only.
void ShowStateText(WindowState& state);

struct WindowImpl : WindowTree {
    WindowImpl() { state = std::make_shared<WindowState>(); }

    // Painting: the device of the paint in progress (BeginPaint, or the one
    // WM_PRINTCLIENT gives), and whether a CPaintDC took it.
    // A system command from the system itself (the menu, the title bar, the
    // keys): when the maps leave it to the default handling, the dialog
    // procedure answers "not handled" so the system runs it (a move or size
    // loop with the user at the controls).
    bool inSystemCommand = false;
    bool systemDefaultWanted = false;

    bool inPaint = false;
    win32::Device printDevice = nullptr;
    bool painted = false;
};

// The system window of a CWnd, or null; UI thread only.
win32::Window WindowOf(const CWnd& window);
// Forgets the system window of `state` (it is being destroyed).
void DetachWindow(WindowState& state);

// The private message that asks a dialog to show text set on other threads.
unsigned ShowTextMessage();

// The system icon for `icon` at about `size` pixels; cached for the life of
// the process. Null for a null icon or one without usable images.
win32::NativeIcon NativeIconOf(HICON icon, int size);

}  // namespace kestrum_ui
