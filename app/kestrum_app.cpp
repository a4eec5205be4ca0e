#include "app/kestrum_app.h"

#include <memory>

#include "dialog/kestrum_dlg.h"
#include "platform/com/com.h"
#include "res/kestrum_resources.h"

BEGIN_MESSAGE_MAP(CKestrumApp, CWinAppEx)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CKestrumApp::CKestrumApp() { SetResourceTable(&KestrumResourceTable()); }

CKestrumApp::~CKestrumApp() = default;

BOOL CKestrumApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    // The program keeps no settings; the key is only handed to the platform.
    SetRegistryKey(u"Local AppWizard-Generated Applications");

    CoInitialize(nullptr);

    auto dialog = std::make_unique<CKestrumDlg>();
    m_pMainWnd = dialog.get();
    dialog->DoModal();
    m_pMainWnd = nullptr;
    // Destroying the dialog releases the output library's interfaces, before
    // the component runtime shuts down.
    dialog.reset();

    CoUninitialize();

    // No message loop: the program ends with the dialog.
    return FALSE;
}
