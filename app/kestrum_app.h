// CKestrumApp: the application object. It runs the control dialog once and
// ends the program when the dialog closes.
#pragma once

#include "platform/ui/dialog_framework.h"

class CKestrumApp : public CWinAppEx {
public:
    CKestrumApp();
    ~CKestrumApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
