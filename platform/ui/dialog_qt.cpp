#include <QTimer>
#include <utility>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_impl_qt.h"
#include "platform/ui/resources.h"
#include "platform/ui/system_menu_defaults.h"
#include "platform/ui/window_impl_qt.h"

using kestrum_ui::DialogImpl;
using kestrum_ui::ImplOf;
using kestrum_ui::WindowImpl;

namespace {

ModalHook& TheModalHook() {
    static ModalHook hook;
    return hook;
}

Qt::WindowFlags FrameFlags(const DialogTemplate& dialogTemplate, bool hasParent) {
    const DWORD style = dialogTemplate.style;
    // A window of its own in the task bar, or a dialog that belongs to its owner.
    Qt::WindowFlags flags = (dialogTemplate.exStyle & WS_EX_APPWINDOW) && !hasParent ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void FocusFirstTabStop(WindowImpl& impl) {
    for (const WindowImpl::Child& child : impl.children) {
        QWidget* widget = child.state->widget;
        if (widget && (child.state->style & WS_TABSTOP) && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace

void SetModalHookForTesting(ModalHook hook) { TheModalHook() = std::move(hook); }

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    if (!exchange || !exchange->m_pDlgWnd) return;
    for (WindowImpl::Child& child : ImplOf(*exchange->m_pDlgWnd).children) {
        if (child.state->id == id) {
            kestrum_ui::BindState(control, child.state);
            child.bound = &control;
            return;
        }
    }
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : dialog_(std::make_unique<DialogImpl>()) {
    dialog_->templateId = templateId;
    dialog_->parent = parent;
}

CDialog::~CDialog() { DestroyWindow(); }

UINT CDialog::GetTemplateId() const { return dialog_->templateId; }

BOOL CDialog::BuildAndInitialise() {
    DestroyWindow();
    const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog_->templateId);
    if (!dialogTemplate) return FALSE;
    dialog_->dialogTemplate = dialogTemplate;
    dialog_->ended = false;
    dialog_->result = 0;

    QWidget* parentWidget = dialog_->parent ? kestrum_ui::WidgetOf(*dialog_->parent) : nullptr;
    if (parentWidget) parentWidget = parentWidget->window();
    auto* widget = new kestrum_ui::DialogWidget(*this, parentWidget, FrameFlags(*dialogTemplate, parentWidget != nullptr));
    const QFont font = kestrum_ui::DialogFont(*dialogTemplate);
    widget->setFont(font);
    dialog_->units = kestrum_ui::MeasureBaseUnits(font);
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
            QTimer::singleShot(0, widget, [this, hook] { hook(*this); });
        }
        if (!dialog_->ended) loop.exec(QEventLoop::DialogExec);
        dialog_->loop = nullptr;
    }
    const int result = dialog_->result;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create() {
    if (!BuildAndInitialise() || dialog_->ended) return FALSE;
    if (dialog_->widget && (dialog_->dialogTemplate->style & WS_VISIBLE)) dialog_->widget->show();
    return TRUE;
}

void CDialog::DestroyWindow() {
    kestrum_ui::DialogWidget* widget = std::exchange(dialog_->widget, nullptr);
    if (!widget) return;
    if (dialog_->loop) dialog_->loop->quit();
    WindowImpl& impl = ImplOf(*this);
    for (WindowImpl::Child& child : impl.children) kestrum_ui::DetachWidget(*child.state);
    kestrum_ui::DetachWidget(*impl.state);
    widget->Disown();
    impl.children.clear();
    impl.systemMenu.reset();
    delete widget;
}

void CDialog::EndDialog(int result) {
    dialog_->ended = true;
    dialog_->result = result;
    if (dialog_->loop) {
        dialog_->loop->quit();
    } else if (dialog_->widget) {
        dialog_->widget->hide();
    }
}

bool CDialog::HasEnded() const { return dialog_->ended; }

int CDialog::GetEndResult() const { return dialog_->result; }

void CDialog::MapDialogRect(CRect* rect) const {
    if (dialog_->widget) *rect = kestrum_ui::DialogUnitsToPixels(*rect, dialog_->units);
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM w, LPARAM l) {
    // A dialog closes as if its Cancel button were pressed.
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(IDCANCEL), BN_CLICKED), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, w, l);
}
