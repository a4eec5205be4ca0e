// Which of an icon's images to show at a given size.
#pragma once

#include <span>

#include "platform/ui/resource_types.h"

namespace kestrum_ui {

// The complete image (size > 0, size × size pixels) nearest to `size`; of
// two equally near the larger, which scales down cleaner. Null when none is
// complete.
const IconImage* PickIconImage(std::span<const IconImage> images, int size);

}  // namespace kestrum_ui
