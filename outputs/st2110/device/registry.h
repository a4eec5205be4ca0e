// What the library keeps for the whole process: where the configuration
// comes from, the serial numbers of opened outputs and the latest one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/nmos/node_settings.h"

namespace kestrum::st2110 {

struct LibraryConfig {
    std::vector<outputs::OutputEntry> entries;
    LibrarySettings settings;
    nmos::NodeSettings node;
};

// Reads the configuration: the text set by SetConfigurationText, else the
// file KESTRUM_ST2110_CONFIG names, then KESTRUM_ST2110_OUTPUTS.
LibraryConfig CurrentConfig();

std::uint64_t NextSerial();
void RememberOutput(std::shared_ptr<OutputCore> core);

}  // namespace kestrum::st2110
