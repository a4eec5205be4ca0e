// The dialog framework: everything the program's dialog and application
// classes use.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wnd.h"
