#include <QMenu>
#include <memory>

#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

QMenu* BuildSystemMenu(CWnd& window, QWidget& widget) {
    auto* menu = new QMenu(&widget);
    const CMenu* entries = window.GetSystemMenu(FALSE);
    if (!entries) return menu;
    for (int position = 0; position < entries->GetMenuItemCount(); ++position) {
        if (entries->IsSeparator(position)) {
            menu->addSeparator();
            continue;
        }
        const UINT id = entries->GetMenuItemID(position);
        QAction* action = menu->addAction(QString::fromStdU16String(entries->GetMenuItemText(position)));
        action->setData(id);
        // Queued, so the command runs once the menu has closed; the window's
        // widget as context drops it if the window is gone by then.
        QObject::connect(
            action, &QAction::triggered, &widget, [&window, id] { window.SendMessage(WM_SYSCOMMAND, id, 0); },
            Qt::QueuedConnection);
    }
    return menu;
}

void ShowSystemMenu(CWnd& window, QWidget& widget, const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu(BuildSystemMenu(window, widget));
    if (!menu->isEmpty()) menu->exec(globalPosition);
}

}  // namespace kestrum_ui
