// What stands behind a CDialog on every toolkit; each toolkit's DialogImpl
// adds its window and modal loop.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/resource_types.h"

namespace kestrum_ui {

struct DialogCore {
    UINT templateId = 0;
    CWnd* parent = nullptr;
    const DialogTemplate* dialogTemplate = nullptr;
    bool ended = false;
    int result = 0;
};

// The first step of building `dialog`: destroys the window it has, finds its
// template and forgets how it last ended. Null when the template is missing.
const DialogTemplate* StartBuild(CDialog& dialog, DialogCore& core);

}  // namespace kestrum_ui
