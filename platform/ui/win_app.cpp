/*
 * Keeps one process-wide pointer to the application object, set on construction and cleared on
 * destruction. Through AfxGetApp, CWnd::WindowProc reaches that object with commands the window's
 * own maps left. The other functions are small defaults.
 */
#include "platform/ui/win_app.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp* AfxGetApp() { return g_app; }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

// The first application object constructed is the program's.
CWinApp::CWinApp() {
    if (!g_app) g_app = this;
}

// Only the registered object clears the pointer, so a second application object can come and go
// without unregistering the first.
CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(const char16_t* key) { registryKey_ = key ? key : u""; }

void CWinApp::OnHelp() {}

BEGIN_MESSAGE_MAP(CWinAppEx, CWinApp)
END_MESSAGE_MAP()

BOOL CWinAppEx::InitInstance() { return CWinApp::InitInstance(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* request) {
    return request && request->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void AfxEnableControlContainer() {}
