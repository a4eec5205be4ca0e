// The application object and platform start-up helpers.
#pragma once

#include <string>

#include "platform/ui/message_map.h"
#include "platform/ui/ui_types.h"

class CWnd;

// The program's one application object registers itself on construction;
// the platform's main() calls its InitInstance.
class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    // TRUE: run the message loop afterwards; FALSE: end the application.
    virtual BOOL InitInstance();
    // The process's exit code once the application ends.
    virtual int ExitInstance();

    // The settings key; kept, the framework stores no settings.
    void SetRegistryKey(const char16_t* key);
    const std::u16string& GetRegistryKey() const { return registryKey_; }

    // The default help command handling: there is no help to show.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::u16string registryKey_;
};

class CWinAppEx : public CWinApp {
public:
    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};

// The registered application object, or null.
CWinApp* AfxGetApp();

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

// Every control class is always available here; TRUE for a well-formed request.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* request);
// Dialogs host the framework's controls without further set-up.
void AfxEnableControlContainer();
