// The platform's own entries of a window's system menu.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/ui_types.h"

namespace kestrum_ui {

// Fills `menu` with the default entries for a window of `style`.
void FillDefaultSystemMenu(CMenu& menu, DWORD style);

}  // namespace kestrum_ui
