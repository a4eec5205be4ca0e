// Icons as the toolkit draws them.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/ui/ui_types.h"

namespace kestrum_ui {

// The icon at `size` pixels: its image of that size, or the next larger one
// scaled down (the largest one when none is larger). Null for a null icon.
QPixmap IconPixmap(HICON icon, int size);
// All of the icon's images.
QIcon IconToQIcon(HICON icon);

}  // namespace kestrum_ui
