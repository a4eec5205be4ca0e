#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/dialog_widget_qt.h"
#include "platform/ui/window_impl_qt.h"

namespace kestrum_ui {

namespace {

bool IsSystemMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_Space && modifiers == Qt::AltModifier;
}

}  // namespace

DialogWidget::DialogWidget(CDialog& owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), owner_(&owner) {
    // The focused control would take Alt+Space first (a button presses
    // itself, a combo box opens its list); the system menu's key has to
    // override them, so it is caught before any widget sees it. The filter
    // goes with this widget.
    QCoreApplication::instance()->installEventFilter(this);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (owner_ && event->type() == QEvent::KeyPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Only keys meant for this dialog's own window, not for a box it opened.
        if (target && target->window() == this && IsSystemMenuKey(*static_cast<QKeyEvent*>(event))) {
            ShowSystemMenu(*owner_, *this, mapToGlobal(QPoint(0, 0)));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogWidget::Send(UINT message, WPARAM w) {
    if (owner_) owner_->SendMessage(message, w, 0);
}

void DialogWidget::accept() { Send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDOK), BN_CLICKED)); }

void DialogWidget::reject() { Send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED)); }

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (!owner_) {
        QDialog::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // Enter presses the focused push button, or else the default one
        // (IDOK when the template has none).
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            focused->click();
        } else {
            Send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(defaultButtonId_), BN_CLICKED));
        }
        return;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        reject();
        return;
    }
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        Send(WM_COMMAND, ID_HELP);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box is the system menu's Close.
void DialogWidget::closeEvent(QCloseEvent* event) {
    if (!owner_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    Send(WM_SYSCOMMAND, SC_CLOSE);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (owner_) ShowSystemMenu(*owner_, *this, event->globalPos());
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    if (!owner_) {
        QDialog::paintEvent(event);
        return;
    }
    WindowImpl& impl = ImplOf(*owner_);
    impl.inPaintEvent = true;
    owner_->SendMessage(WM_PAINT, 0, 0);
    impl.inPaintEvent = false;
}

}  // namespace kestrum_ui
