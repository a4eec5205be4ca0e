// The VBI line that carries the keep-alive packet, in the four layouts the
// output library takes (k runs over the packet's 29 bytes or words):
//
//   form           bytes  layout
//   8-bit, SD      30     bytes 0..28: image bytes; byte 29 keeps what it held
//   8-bit, HD      58     byte 2k: 0x10 (blanking); byte 2k+1: image byte k
//   10-bit, SD     60     word k: packet word k << 6; word 29: 0x0000
//   10-bit, HD     116    word 2k: packet word k << 6; word 2k+1: 0x8000
//
// 10-bit words sit in 16-bit little-endian containers, the 10-bit value in
// bits 15..6. The line pointer may be any byte address.
#pragma once

#include <cstdint>

#include "signal/anc_packet.h"

namespace kestrum::signal {

// Blanks the line (byte 2i = 0x10 for i < vbiWidth; odd bytes untouched;
// nothing when vbiWidth <= 0), then writes the image as in the table.
// Returns the byte count to hand over: 58 (hd) or 30.
// `line` must hold max(2 * vbiWidth, 58) bytes (max(4 * vbiWidth, 116), the
// 10-bit need, is always enough).
std::int32_t BuildAliveLine8(std::uint8_t* line, std::int32_t vbiWidth, bool hd,
                             const AncImage& image);

// Blanks the line (word 2i = 0x1000, word 2i+1 = 0x8000 for i < vbiWidth;
// nothing when vbiWidth <= 0), packs the image into words with
// PackAncPacket10(image, vbiWidth / 2, ..., hd ? 2 : 1) and then shifts the
// packet words left by 6: hd, words 0, 2, ..., 56; otherwise words 0..29, so
// the blanking word after the checksum becomes 0x0000. When the packet is
// refused (0 <= vbiWidth < 58; the word count is compared unsigned, as the
// packer documents) the same words are still shifted and the line holds
// shifted blanking and nothing else. Returns 116 (hd) or 60.
// `line` must hold max(4 * vbiWidth, 116) bytes.
std::int32_t BuildAliveLine10(std::uint8_t* line, std::int32_t vbiWidth, bool hd,
                              const AncImage& image);

}  // namespace kestrum::signal
