// The ancillary packet a VBI line carries, as a network output sends it: the
// words from DID to the checksum (an 8-bit line completed with parity bits
// and checksum first) on the frame line the VBI line stands for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outputs/common/rtp/anc_rtp.h"
#include "playout/output_library.h"

namespace kestrum::rtp {

// The frame line the VBI line 0 of a picture is on (`picture`: 0 for a
// progressive frame or the first field, 1 for the second field): the first
// line after the vertical interval's switching lines of each standard.
std::int32_t FirstVbiLine(const VideoFormat& video, std::int32_t picture);

// Reads the packet at the start of VBI line `line` of `picture` into `packet`.
// False when the line holds no whole packet (nothing is sent for it).
bool AncPacketFromLine(const VideoFormat& video, const std::uint8_t* data, std::size_t sizeBytes,
                       std::int32_t vbiFormat, std::int32_t line, std::int32_t picture, AncPacketOnWire& packet);

}  // namespace kestrum::rtp
