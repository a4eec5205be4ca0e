#include <QTimer>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_menu_defaults.h"
#include "platform/ui/testing_hooks.h"
#include "platform/ui/window_impl_qt.h"

using kestrum_ui::DialogImpl;
using kestrum_ui::ImplOf;
using kestrum_ui::TheModalHook;
using kestrum_ui::WindowImpl;

namespace {

Qt::WindowFlags FrameFlags(const DialogTemplate& dialogTemplate, bool hasParent) {
    const DWORD style = dialogTemplate.style;
    // A window of its own in the task bar, or a dialog that belongs to its owner.
    Qt::WindowFlags flags = (dialogTemplate.exStyle & WS_EX_APPWINDOW) && !hasParent ? Qt::Window : Qt::Dialog;
    // Turns off the toolkit's default decorations, so the frame gets only the hints added below.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so a plain border must not pass for a
    // title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void FocusFirstTabStop(WindowImpl& impl) {
    for (const WindowImpl::Child& child : impl.children) {
        QWidget* widget = child.state->widget;
        // The dialog is not shown yet, so isVisible would be false for every control; isHidden is
        // true only for those hidden explicitly.
        if (widget && (child.state->style & WS_TABSTOP) && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : dialog_(std::make_unique<DialogImpl>()) {
    dialog_->templateId = templateId;
    dialog_->parent = parent;
}

CDialog::~CDialog() { DestroyWindow(); }

namespace kestrum_ui {

DialogCore& CoreOf(const CDialog& dialog) { return *dialog.dialog_; }

}  // namespace kestrum_ui

BOOL CDialog::BuildAndInitialise() {
    const DialogTemplate* dialogTemplate = kestrum_ui::StartBuild(*this, *dialog_);
    if (!dialogTemplate) return FALSE;

    QWidget* parentWidget = dialog_->parent ? kestrum_ui::WidgetOf(*dialog_->parent) : nullptr;
    // The parent may be a control; the dialog belongs to the top-level window around it.
    if (parentWidget) parentWidget = parentWidget->window();
    auto* widget = new kestrum_ui::DialogWidget(*this, parentWidget, FrameFlags(*dialogTemplate, parentWidget != nullptr));
    const QFont font = kestrum_ui::DialogFont(*dialogTemplate);
    widget->setFont(font);
    dialog_->units = kestrum_ui::MeasureBaseUnits(font);
    // With base units of 6 by 13, a template of 200 by 100 becomes 300 by 163 pixels (162.5
    // rounded up).
    const CRect client =
        kestrum_ui::DialogUnitsToPixels(CRect(0, 0, dialogTemplate->cx, dialogTemplate->cy), dialog_->units);
    widget->setFixedSize(client.Width(), client.Height());
    dialog_->widget = widget;

    WindowImpl& impl = ImplOf(*this);
    impl.windowStyle = dialogTemplate->style;
    {
        std::lock_guard lock(impl.state->mutex);
        impl.state->widget = widget;
        impl.state->style = dialogTemplate->style;
        impl.state->text = dialogTemplate->caption ? dialogTemplate->caption : u"";
    }
    kestrum_ui::ShowStateText(*impl.state);
    if (dialogTemplate->style & WS_SYSMENU) {
        impl.systemMenu.emplace();
        kestrum_ui::FillDefaultSystemMenu(*impl.systemMenu, dialogTemplate->style);
    }
    widget->SetDefaultButtonId(kestrum_ui::BuildControls(*this, *widget, *dialogTemplate, dialog_->units));

    CDataExchange exchange(this);
    DoDataExchange(&exchange);
    // OnInitDialog returns FALSE when it has set the focus itself, and it may have destroyed the
    // window.
    if (OnInitDialog() && dialog_->widget) FocusFirstTabStop(impl);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!BuildAndInitialise()) return -1;
    if (!dialog_->ended && dialog_->widget) {
        kestrum_ui::DialogWidget* widget = dialog_->widget;
        widget->setWindowModality(Qt::ApplicationModal);
        widget->show();
        QEventLoop loop;
        dialog_->loop = &loop;
        if (ModalHook hook = TheModalHook()) {
            // With the widget as context, the call is dropped if the widget dies first; otherwise
            // it runs once the loop turns.
            QTimer::singleShot(0, widget, [this, hook] { hook(*this); });
        }
        // A quit sent before exec would be lost, so a dialog already ended must not enter the
        // loop.
        if (!dialog_->ended) loop.exec(QEventLoop::DialogExec);
        dialog_->loop = nullptr;
    }
    const int result = dialog_->result;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create() {
    // A dialog ended during OnInitDialog counts as not created, but its widget stays until
    // DestroyWindow.
    if (!BuildAndInitialise() || dialog_->ended) return FALSE;
    if (dialog_->widget && (dialog_->dialogTemplate->style & WS_VISIBLE)) dialog_->widget->show();
    return TRUE;
}

void CDialog::DestroyWindow() {
    // Clearing the pointer first makes a nested or repeated call return at once.
    kestrum_ui::DialogWidget* widget = std::exchange(dialog_->widget, nullptr);
    if (!widget) return;
    if (dialog_->loop) dialog_->loop->quit();
    WindowImpl& impl = ImplOf(*this);
    for (WindowImpl::Child& child : impl.children) kestrum_ui::DetachWidget(*child.state);
    kestrum_ui::DetachWidget(*impl.state);
    // From here on, events raised while the widget is being deleted no longer reach the CDialog.
    widget->Disown();
    impl.children.clear();
    impl.systemMenu.reset();
    delete widget;
}

// Records the result without destroying anything: a modal dialog is destroyed by DoModal after its
// loop returns, a modeless one is only hidden.
void CDialog::EndDialog(int result) {
    dialog_->ended = true;
    dialog_->result = result;
    if (dialog_->loop) {
        dialog_->loop->quit();
    } else if (dialog_->widget) {
        dialog_->widget->hide();
    }
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (!control) return;
    if (QWidget* widget = kestrum_ui::WidgetOf(*control)) widget->setFocus(Qt::OtherFocusReason);
}

void CDialog::MapDialogRect(CRect* rect) const {
    if (dialog_->widget) *rect = kestrum_ui::DialogUnitsToPixels(*rect, dialog_->units);
}
