// The CDialog members that are the same on every toolkit: binding members to
// controls, the default handlers and the message map; the toolkits'
// dialog_*.cpp build, run and end the window.
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_core.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_tree.h"

namespace kestrum_ui {

const DialogTemplate* StartBuild(CDialog& dialog, DialogCore& core) {
    dialog.DestroyWindow();
    const DialogTemplate* dialogTemplate = FindDialogTemplate(core.templateId);
    if (!dialogTemplate) return nullptr;
    core.dialogTemplate = dialogTemplate;
    core.ended = false;
    core.result = 0;
    return dialogTemplate;
}

}  // namespace kestrum_ui

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    if (!exchange || !exchange->m_pDlgWnd) return;
    for (kestrum_ui::WindowTree::Child& child : kestrum_ui::TreeOf(*exchange->m_pDlgWnd).children) {
        if (kestrum_ui::SharedOf(*child.state).id == id) {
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

UINT CDialog::GetTemplateId() const { return kestrum_ui::CoreOf(*this).templateId; }

bool CDialog::HasEnded() const { return kestrum_ui::CoreOf(*this).ended; }

int CDialog::GetEndResult() const { return kestrum_ui::CoreOf(*this).result; }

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
