// What stands behind a CDialog on Windows.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_core.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/win32_shim.h"

namespace kestrum_ui {

struct DialogImpl : DialogCore {
    CDialog* owner = nullptr;
    win32::Window window = nullptr;  // null until built and once destroyed
    bool modal = false;              // its modal loop is running
};

// True while a dialog of the framework is shown; UI thread only.
bool AnyDialogShown();

}  // namespace kestrum_ui
