// What stands behind a CDialog on this platform.
#pragma once

#include <QEventLoop>
#include <QFont>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_core.h"
#include "platform/ui/dialog_widget_qt.h"
#include "platform/ui/resource_types.h"

namespace kestrum_ui {

// The dialog font's base units: average character width and height, in pixels.
struct BaseUnits {
    int x = 0;
    int y = 0;
};

struct DialogImpl : DialogCore {
    DialogWidget* widget = nullptr;  // owned; deleted by DestroyWindow
    BaseUnits units;
    QEventLoop* loop = nullptr;  // the running modal loop
};

// "MS Shell Dlg" (and any face the system lacks) maps to the default sans face.
QFont DialogFont(const DialogTemplate& dialogTemplate);
BaseUnits MeasureBaseUnits(const QFont& font);
// x * base x / 4 and y * base y / 8, rounded half away from zero.
CRect DialogUnitsToPixels(const CRect& rect, BaseUnits units);

// Creates the template's controls on `widget`, records them as children of
// `dialog` and sends their notifications to it. Returns the id of the
// default push button, or IDOK when there is none.
int BuildControls(CDialog& dialog, QWidget& widget, const DialogTemplate& dialogTemplate, BaseUnits units);

// Shows the window's system menu at `globalPosition`; a chosen entry is sent
// to the window as WM_SYSCOMMAND once the menu has closed.
void ShowSystemMenu(CWnd& window, QWidget& widget, const QPoint& globalPosition);
// The menu ShowSystemMenu shows; the caller owns it.
QMenu* BuildSystemMenu(CWnd& window, QWidget& widget);

}  // namespace kestrum_ui
