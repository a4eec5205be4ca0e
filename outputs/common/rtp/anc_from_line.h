// The ancillary packet a VBI line carries, as a network output sends it: the
// words from DID to the checksum (an 8-bit line completed with parity bits
// and checksum first) on the frame line the VBI line stands for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outputs/common/rtp/anc_rtp.h"
#include "playout/output_library.h"

namespace kestrum::rtp {

// The frame lines of a picture's vertical interval that may carry ancillary
// data (`picture`: 0 for a progressive frame or the first field, 1 for the
// second field): from the second line after the switching line of SMPTE RP
// 168 to the last line before the active picture, the range RFC 8331 names
// 0x7FE. VBI line k of the picture is frame line first + k.
struct VancLines {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t Count() const { return last - first + 1; }
};
VancLines VancLinesOf(const VideoFormat& video, std::int32_t picture);

// The VBI lines a network output offers for `picture`: the `configured`
// count, but no more than the picture has vertical ancillary lines, so any
// VBI line a program picks goes out in the vertical interval.
std::int32_t VbiLinesOffered(const VideoFormat& video, std::int32_t picture, std::int32_t configured);

// Reads the packet at the start of VBI line `line` of `picture` into `packet`.
// False when the line holds no whole packet or lies past the picture's
// vertical ancillary lines (nothing is sent for it).
bool AncPacketFromLine(const VideoFormat& video, const std::uint8_t* data, std::size_t sizeBytes,
                       std::int32_t vbiFormat, std::int32_t line, std::int32_t picture, AncPacketOnWire& packet);

}  // namespace kestrum::rtp
