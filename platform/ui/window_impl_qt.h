// What stands behind a CWnd on this platform: a widget and its shared state.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// The state of one window, shared by every CWnd that stands for it (a member
// bound with DDX_Control and the dialog's own wrapper from GetDlgItem).
struct WindowState {
    // Guarded by `mutex`: text may be set from any thread.
    std::mutex mutex;
    QWidget* widget = nullptr;  // null once the window is gone
    std::u16string text;
    bool updatePending = false;

    // UI thread only.
    int id = 0;
    DWORD style = 0;
    bool stripMnemonics = false;  // statics show "&x" as "x"
    CRect droppedRect;            // combo boxes: box and opened list, in client pixels
};

// Shows the state's text on its widget now; UI thread only.
void ShowStateText(WindowState& state);

struct WindowImpl {
    std::shared_ptr<WindowState> state = std::make_shared<WindowState>();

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
    bool inPaintEvent = false;
};

// The widget of a window, or null; UI thread only.
QWidget* WidgetOf(const CWnd& window);
// Makes `window` stand for the window of `state`.
void BindState(CWnd& window, std::shared_ptr<WindowState> state);
// Forgets the widget of `state` (it is about to be deleted).
void DetachWidget(WindowState& state);

bool OnUiThread();

}  // namespace kestrum_ui
