// The named formats an entry may start from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"

namespace kestrum::outputs {

// A short label of a format, as presets are named: "1080i50", "720p59.94".
// Interlaced formats are labelled with their field rate.
std::string FormatLabel(const VideoFormat& video);

// The entry for a preset (case-insensitive), named `productName` / <label>
// until the caller names it otherwise.
std::optional<OutputEntry> FindPreset(std::string_view name, std::string_view productName);

// The preset names, in the order of the table.
std::vector<std::string> PresetNames();

}  // namespace kestrum::outputs
