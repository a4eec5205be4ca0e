// The named formats an entry may start from, and the default list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// A short label of a format, as presets are named: "1080i50", "720p59.94".
// Interlaced formats are labelled with their field rate.
std::string FormatLabel(const VideoFormat& video);

// The entry for a preset, named "Virtual output" / <label> until the caller
// names it otherwise.
std::optional<OutputEntry> FindPreset(std::string_view name);

}  // namespace kestrum::virtual_output
