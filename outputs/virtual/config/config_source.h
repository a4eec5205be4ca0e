// Where the configuration comes from: the file named by KESTRUM_VIRTUAL_CONFIG,
// then the entries in KESTRUM_VIRTUAL_OUTPUTS, then the environment's settings.
#pragma once

#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// The primary name of every preset, so of an entry that names none.
inline constexpr std::string_view kProductName = "Virtual output";

struct ConfigSnapshot {
    std::vector<OutputEntry> entries;  // the default list when nothing describes an output
    GlobalOptions options;
};

// Reads the configuration afresh. Entries that cannot be read are left out
// and reported on stderr, each distinct report once per process.
ConfigSnapshot ReadConfiguration();

// The library-wide settings from the environment and the configuration's "@"
// options, over the defaults.
Settings SettingsFromEnvironment(const GlobalOptions& options);

}  // namespace kestrum::virtual_output
