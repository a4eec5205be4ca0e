// What the virtual output must make of a raw VBI line, read here from the
// wire layouts without its reader or decoder, so a fault in either shows up
// as a difference instead of being shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::fuzz {

// The packet record for the line: nothing for a VBI format other than 0 and
// 2, or when the line does not start with the ancillary data flag; position 0.
std::optional<virtual_output::AncPacketRecord> ReferenceDecode(const std::uint8_t* data, std::size_t sizeBytes,
                                                               std::int32_t vbiFormat, bool hd, std::int32_t field,
                                                               std::int32_t line);

}  // namespace kestrum::fuzz
