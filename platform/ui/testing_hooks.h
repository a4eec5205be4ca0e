// The hooks through which tests answer or watch what the framework would
// otherwise show: one place for every toolkit.
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/wnd.h"

namespace kestrum_ui {

// Each is empty until a test sets it.
const MessageBoxHook& TheMessageBoxHook();
const DrawIconHook& TheDrawIconHook();
const ModalHook& TheModalHook();

}  // namespace kestrum_ui
