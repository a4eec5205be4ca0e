/*
 * Implements windows and controls on Qt widgets, which each call reaches through the window's
 * shared state. Text takes a path of its own: SetWindowText stores it under the mutex from
 * whichever thread calls, and ShowStateText later copies it to the widget on the UI thread.
 * Messages that the maps and the shared defaults leave end in ToolkitDefWindowProc, which turns
 * system commands back into CWnd calls or hands a move to the window system. The widget pointer
 * may be null at each step, so it is tested before use.
 */
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QThread>
#include <QWindow>
#include <utility>

#include "platform/ui/icon_qt.h"
#include "platform/ui/paint_context_qt.h"
#include "platform/ui/window_impl_qt.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

WindowImpl& ImplOf(const CWnd& window) { return *window.impl_; }

// The UI thread is the only writer of `widget`, so it may read it unlocked.
QWidget* WidgetOf(const CWnd& window) { return ImplOf(window).state->widget; }

WindowTree& TreeOf(const CWnd& window) { return ImplOf(window); }

SharedWindowState& SharedOf(WindowState& state) { return state; }

// Call this before the widget is deleted: the lock keeps SetWindowText on another thread from
// queueing to a dying widget. The pending flag is cleared because a queued update is dropped with
// its widget. Left set, it would block updates for a later widget of this state.
void DetachWidget(WindowState& state) {
    std::lock_guard lock(state.mutex);
    state.widget = nullptr;
    state.updatePending = false;
}

// The menu is built from the CMenu each time it opens.
void SystemMenuReverted(CWnd&) {}

// Without an application object no thread counts as the UI thread.
bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

namespace {

// A static shows "&&" as "&" and drops the "&" that marks a mnemonic.
QString StripMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps the character after it, whatever it is: "Save && &Exit"
        // becomes "Save & Exit". A single "&" at the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown.append(text[i]);
    }
    return shown;
}

}  // namespace

void ShowStateText(WindowState& state) {
    std::u16string text;
    QWidget* widget = nullptr;
    {
        std::lock_guard lock(state.mutex);
        // Clearing the flag and copying the text under one lock loses no update: a text set
        // earlier is in this copy, and one set later finds the flag clear and queues again. The
        // widget calls come after the lock, since code they trigger may ask for the text and would
        // block on the same mutex.
        state.updatePending = false;
        text = state.text;
        widget = state.widget;
    }
    if (!widget) return;
    const QString shown = QString::fromStdU16String(text);
    // Widgets that are neither windows, labels nor buttons show nothing here; their text stays in
    // the state.
    if (widget->isWindow()) {
        widget->setWindowTitle(shown);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(state.stripMnemonics ? StripMnemonics(shown) : shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(shown);
    }
}

LRESULT ToolkitDefWindowProc(CWnd& window, UINT message, WPARAM w, LPARAM) {
    QWidget* widget = WidgetOf(window);
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits of a system command are not part of its number, so 0xF012 is
            // handled as 0xF010, SC_MOVE.
            switch (static_cast<UINT>(w) & 0xFFF0u) {
                case SC_CLOSE:
                    // Closing is sent as a message, so the window's maps can decide what it does.
                    window.SendMessage(WM_CLOSE);
                    break;
                case SC_MOVE:
                    // The window handle is null until Qt has created the native window, and then
                    // there is nothing to move.
                    if (widget && widget->windowHandle()) widget->windowHandle()->startSystemMove();
                    break;
                case SC_MINIMIZE:
                    window.ShowWindow(SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    window.ShowWindow(SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case BM_CLICK:
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->click();
            return 0;
        default:
            return 0;
    }
}

}  // namespace kestrum_ui

using kestrum_ui::ImplOf;
using kestrum_ui::WidgetOf;

CWnd::CWnd() : impl_(std::make_unique<kestrum_ui::WindowImpl>()) {}

CWnd::~CWnd() = default;

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = WidgetOf(*this);
    if (!widget) return FALSE;
    // Read before setEnabled changes it. This attribute is the widget's own disabled flag, whereas
    // isEnabled would also be false when only the parent is disabled.
    const BOOL wasDisabled = widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    const QWidget* widget = WidgetOf(*this);
    return widget && !widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = WidgetOf(*this);
    if (!widget) return FALSE;
    // isHidden tells the widget's own flag; isVisible would also be false for a shown control
    // whose dialog is not on screen.
    const BOOL wasShown = widget->isHidden() ? FALSE : TRUE;
    switch (command) {
        case SW_HIDE:
            widget->hide();
            break;
        case SW_MINIMIZE:
            if (widget->isWindow()) widget->showMinimized();
            else widget->show();
            break;
        case SW_RESTORE:
            if (widget->isWindow()) widget->showNormal();
            else widget->show();
            break;
        default:
            widget->show();
            break;
    }
    return wasShown;
}

BOOL CWnd::IsWindowVisible() const {
    const QWidget* widget = WidgetOf(*this);
    return widget && !widget->isHidden() ? TRUE : FALSE;
}

void CWnd::SetWindowText(const char16_t* text) {
    const std::shared_ptr<kestrum_ui::WindowState>& state = impl_->state;
    const bool onUiThread = kestrum_ui::OnUiThread();
    {
        std::lock_guard lock(state->mutex);
        state->text = text ? text : u"";
        // One queued update at a time: it shows whatever text is latest when
        // it runs. The widget as context drops it if the widget goes first.
        if (!onUiThread && state->widget && !state->updatePending) {
            state->updatePending = true;
            // The lambda holds its own share of the state, so the CWnd may go before the update
            // runs. The mutex, still held here, keeps DetachWidget from clearing the pointer
            // during the call.
            QMetaObject::invokeMethod(
                state->widget, [state] { kestrum_ui::ShowStateText(*state); }, Qt::QueuedConnection);
        }
    }
    // Runs after the lock is released, because ShowStateText takes the same non-recursive mutex.
    if (onUiThread) kestrum_ui::ShowStateText(*state);
}

bool CWnd::HasWindow() const { return WidgetOf(*this) != nullptr; }

BOOL CWnd::IsIconic() const {
    const QWidget* widget = WidgetOf(*this);
    return widget && widget->isWindow() && widget->isMinimized() ? TRUE : FALSE;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    // The icon is stored even without a widget, so GetIcon still reports it.
    const HICON previous = std::exchange(big ? impl_->bigIcon : impl_->smallIcon, icon);
    QWidget* widget = WidgetOf(*this);
    if (widget && widget->isWindow()) {
        // The toolkit keeps one icon with every size; the big one has them all.
        widget->setWindowIcon(kestrum_ui::IconToQIcon(impl_->bigIcon ? impl_->bigIcon : impl_->smallIcon));
    }
    return previous;
}

void CWnd::GetClientRect(CRect* rect) const {
    const QWidget* widget = WidgetOf(*this);
    *rect = widget ? CRect(0, 0, widget->width(), widget->height()) : CRect();
}

void CWnd::GetWindowRect(CRect* rect) const {
    const QWidget* widget = WidgetOf(*this);
    if (!widget) {
        *rect = CRect();
        return;
    }
    // A top-level window is measured with its title bar and borders, a control by its own area
    // moved to screen coordinates. The right edge is left plus width because QRect::right() is one
    // less: left 10 and width 100 give 110, not 109.
    const QRect frame = widget->isWindow() ? widget->frameGeometry()
                                           : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    *rect = CRect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
}

void CWnd::ScreenToClient(CRect* rect) const {
    const QWidget* widget = WidgetOf(*this);
    if (!widget) return;
    // Only the position shifts, not the size: with the origin at x = 200, a left of 230 becomes
    // 30. Without a widget the rectangle stays as it was.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    *rect = CRect(rect->left - origin.x(), rect->top - origin.y(), rect->right - origin.x(),
                  rect->bottom - origin.y());
}

// update() only schedules a repaint, so several calls in a row can end in one paint. The erase
// flag has no effect here.
void CWnd::Invalidate(BOOL) {
    if (QWidget* widget = WidgetOf(*this)) widget->update();
}
