// The paragraph an output writes to stderr (and, on Windows, to the
// diagnostic log) when it is released.
#pragma once

#include <cstdint>
#include <string>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

std::string SummaryText(const OutputEntry& entry, std::int32_t listIndex, std::uint64_t serial,
                        const Statistics& stats, const std::string& capturePath);

}  // namespace kestrum::virtual_output
