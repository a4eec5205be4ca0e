// The object behind an HICON: the images of one icon resource.
#pragma once

#include <span>

#include "platform/ui/resource_types.h"

namespace kestrum_ui {

struct IconObject {
    UINT id;
    std::span<const IconImage> images;
};

}  // namespace kestrum_ui
