// The device behind a CPaintDC, and the system menu's link to its CMenu.
#pragma once

#include "platform/ui/win32_shim.h"
#include "platform/ui/window_tree.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// Paints on the window while it handles a paint (or print) request; at any
// other time the drawing goes to a scratch device and is harmless.
struct PaintContext {
    CWnd* window = nullptr;
    win32::Window target = nullptr;   // set while BeginPaint holds the window
    win32::Device device = nullptr;
    void* paintToken = nullptr;
    bool scratch = false;

    PaintContext() = default;
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;
    ~PaintContext();
};

// Makes the window's real system menu show the entries of its CMenu.
void SyncSystemMenu(CWnd& window);

}  // namespace kestrum_ui
