// The video levels the program's pictures are made of, one row a colour (BT.601
// and BT.709 narrow range, neutral colour difference). The wipe builder, the
// packers' black fills and the signal readers all take their levels from this
// table, so a level is changed here and nowhere else.
//
// A row holds a colour's luma and colour-difference values at each depth the
// pictures or the outputs carry: 8 bits (format 2), 10 bits (the outputs'
// 10-bit 4:2:2) and the 16-bit words of format 9. The packers take the 10- and
// 8-bit values as the top bits of a 16-bit word or shift the 8-bit value up,
// so the three columns of a row must agree; the checks below hold them to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kestrum::video {

enum class Colour : std::size_t { kBlack, kWhite, kCount };

// One component at each depth.
struct Level {
    std::uint8_t bits8;
    std::uint16_t bits10;
    std::uint16_t bits16;
};

struct ColourLevels {
    Level luma;
    Level colourDifference;  // Cb and Cr alike: the pictures have no colour
};

inline constexpr ColourLevels kLevels[] = {
    //            luma: 8, 10, 16 bits       colour difference: 8, 10, 16 bits
    /* kBlack */ {{0x10, 0x040, 0x1000}, {0x80, 0x200, 0x8000}},
    /* kWhite */ {{0xEB, 0x3AC, 0xEB00}, {0x80, 0x200, 0x8000}},
};
static_assert(std::size(kLevels) == static_cast<std::size_t>(Colour::kCount), "one row a colour");

constexpr const ColourLevels& LevelsOf(Colour colour) { return kLevels[static_cast<std::size_t>(colour)]; }

// What the packers keep: the top 10 or 8 bits of a 16-bit word, or an 8-bit
// value shifted up to 10 bits.
constexpr bool DepthsAgree(const Level& level) {
    return level.bits10 == level.bits16 >> 6 && level.bits8 == level.bits16 >> 8 && level.bits10 == level.bits8 << 2;
}
static_assert(DepthsAgree(LevelsOf(Colour::kBlack).luma) && DepthsAgree(LevelsOf(Colour::kBlack).colourDifference),
              "black's 8-, 10- and 16-bit values are one level");
static_assert(DepthsAgree(LevelsOf(Colour::kWhite).luma) && DepthsAgree(LevelsOf(Colour::kWhite).colourDifference),
              "white's 8-, 10- and 16-bit values are one level");

}  // namespace kestrum::video
