// What stands behind a CDialog on Windows.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/win32_shim.h"

namespace kestrum_ui {

struct DialogImpl {
    CDialog* owner = nullptr;
    UINT templateId = 0;
    CWnd* parent = nullptr;
    const DialogTemplate* dialogTemplate = nullptr;
    win32::Window window = nullptr;  // null until built and once destroyed
    bool modal = false;              // its modal loop is running
    bool ended = false;
    int result = 0;
};

// True while a dialog of the framework is shown; UI thread only.
bool AnyDialogShown();

}  // namespace kestrum_ui
