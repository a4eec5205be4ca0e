// What stands behind a CWnd on this platform: a widget and its shared state.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/ui/resource_types.h"
#include "platform/ui/window_tree.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

struct WindowState : SharedWindowState {
    QWidget* widget = nullptr;  // null once the window is gone; guarded by `mutex`
    bool stripMnemonics = false;  // statics show "&x" as "x"; UI thread only
};

// Shows the state's text on its widget now; UI thread only.
void ShowStateText(WindowState& state);

struct WindowImpl : WindowTree {
    WindowImpl() { state = std::make_shared<WindowState>(); }

    bool inPaintEvent = false;
};

// The widget of a window, or null; UI thread only.
QWidget* WidgetOf(const CWnd& window);
// Forgets the widget of `state` (it is about to be deleted).
void DetachWidget(WindowState& state);

bool OnUiThread();

}  // namespace kestrum_ui
