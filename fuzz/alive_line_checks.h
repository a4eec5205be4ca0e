// BuildAliveLine8 and BuildAliveLine10 against line buffers of exactly the
// size they promise to stay within, compared with the line layouts written
// out here byte for byte.
#pragma once

#include <cstdint>

#include "signal/anc_packet.h"

namespace kestrum::fuzz {

// Line of max(2 * vbiWidth, 58) bytes.
void CheckAliveLine8(const signal::AncImage& image, std::int32_t vbiWidth, bool hd);

// Line of max(4 * vbiWidth, 116) bytes.
void CheckAliveLine10(const signal::AncImage& image, std::int32_t vbiWidth, bool hd);

}  // namespace kestrum::fuzz
