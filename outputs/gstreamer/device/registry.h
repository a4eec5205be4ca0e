// What the library keeps for the whole process: where the configuration
// comes from, the serial numbers of opened outputs and the latest one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/gstreamer/device/output_core.h"
#include "outputs/common/config/output_entry.h"

namespace kestrum::gst_output {

struct LibraryConfig {
    std::vector<outputs::OutputEntry> entries;
    LibrarySettings settings;
    std::string settingsFault;  // a library option that cannot be used: every Open fails with it
};

// Reads the configuration (the text set by SetConfigurationText, else the
// environment); GStreamer is initialised on the first call.
LibraryConfig CurrentConfig();

// False, with the reason, when GStreamer cannot be initialised.
bool InitialiseGstreamer(std::string& fault);

std::uint64_t NextSerial();
void RememberOutput(std::shared_ptr<OutputCore> core);

}  // namespace kestrum::gst_output
