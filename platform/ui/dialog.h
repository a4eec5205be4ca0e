// CDialog: a dialog built from a template of the program's resources, run
// modally (DoModal) or without a modal loop (Create).
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/wnd.h"

class CDialog;
namespace kestrum_ui {
struct DialogImpl;
struct DialogCore;
DialogCore& CoreOf(const CDialog& dialog);
}  // namespace kestrum_ui

// Passed to DoDataExchange while the dialog's window is being built.
class CDataExchange {
public:
    explicit CDataExchange(CDialog* dialog) : m_pDlgWnd(dialog) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate = FALSE;
};

// Binds `control` to the template's control `id`: from then on both the
// member and GetDlgItem(id) reach that control. Without such a control the
// member stays without a window.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs DoDataExchange and OnInitDialog, and then the
    // modal loop until EndDialog. If EndDialog was called during
    // initialisation the window closes without being operated. Returns the
    // EndDialog result; -1 when the template is missing.
    virtual INT_PTR DoModal();

    // Builds the window as DoModal does, without the modal loop (for tests
    // and modeless use). FALSE when the template is missing or EndDialog was
    // called during initialisation.
    BOOL Create();
    void DestroyWindow();

    // Ends the dialog with `result`: a modal loop returns it, a modeless
    // window hides.
    void EndDialog(int result);
    bool HasEnded() const;
    int GetEndResult() const;
    UINT GetTemplateId() const;

    // Moves the keyboard focus to `control`, one of this dialog's controls,
    // as the dialog manager does for a control it moves to (WM_NEXTDLGCTL).
    // A control without a window is left alone.
    void GotoDlgCtrl(CWnd* control);

    // Converts dialog units of this dialog's template to pixels.
    void MapDialogRect(CRect* rect) const;

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    virtual void OnOK();      // EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)

protected:
    LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override;

    DECLARE_MESSAGE_MAP()

private:
    friend kestrum_ui::DialogCore& kestrum_ui::CoreOf(const CDialog& dialog);
    // FALSE only when the template is missing.
    BOOL BuildAndInitialise();
    std::unique_ptr<kestrum_ui::DialogImpl> dialog_;
};

// Tests answer modal dialogs with this: DoModal calls it once the dialog is up
// and running its modal loop; the hook ends the dialog (EndDialog, or a
// message such as WM_COMMAND IDOK). An empty hook leaves dialogs to the user.
using ModalHook = std::function<void(CDialog& dialog)>;
void SetModalHookForTesting(ModalHook hook);
