#include "outputs/common/signal_readers/wipe_reading.h"

#include <cstring>

#include "outputs/common/format/format_math.h"
#include "video/levels.h"

namespace kestrum::signal_readers {

using outputs::BytesPerPixel;

namespace {

// Levels of the wipe: the table the builder reads, so that a changed level
// is read as it is built. The suites keep their own literals as the oracle.
constexpr auto kBlack = video::LevelsOf(video::Colour::kBlack);
constexpr auto kWhite = video::LevelsOf(video::Colour::kWhite);
static_assert(kBlack.colourDifference.bits16 == kWhite.colourDifference.bits16, "the wipe has one neutral colour");
constexpr std::uint8_t kBlack8 = kBlack.luma.bits8;
constexpr std::uint8_t kWhite8 = kWhite.luma.bits8;
constexpr std::uint8_t kNeutral8 = kBlack.colourDifference.bits8;
constexpr std::uint16_t kBlack16 = kBlack.luma.bits16;
constexpr std::uint16_t kWhite16 = kWhite.luma.bits16;
constexpr std::uint16_t kNeutral16 = kBlack.colourDifference.bits16;

std::uint16_t Word(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Luma of pixel x, and whether its colour difference is neutral.
bool Pixel(const std::uint8_t* line, std::int32_t format, std::int32_t x, bool& black, bool& white) {
    if (format == kVideoFormat8Bit422) {
        const std::uint8_t c = line[2 * x];
        const std::uint8_t y = line[2 * x + 1];
        black = y == kBlack8;
        white = y == kWhite8;
        return c == kNeutral8;
    }
    const std::uint16_t y = Word(line + 4 * std::int64_t{x});
    const std::uint16_t c = Word(line + 4 * std::int64_t{x} + 2);
    black = y == kBlack16;
    white = y == kWhite16;
    return c == kNeutral16;
}

}  // namespace

WipeReading ReadWipePicture(const std::uint8_t* data, std::int32_t width, std::int64_t lines, std::int64_t pitch,
                            std::int32_t format) {
    WipeReading reading;
    if (BytesPerPixel(format) == 0 || width < 0 || lines < 0) return reading;
    if (lines == 0) {  // nothing to read: no fault, no edge
        reading.linesEqual = reading.layoutOk = true;
        return reading;
    }

    reading.linesEqual = true;
    const auto lineBytes = static_cast<std::size_t>(pitch);
    for (std::int64_t line = 1; line < lines; ++line) {
        if (std::memcmp(data + line * pitch, data, lineBytes) != 0) {
            reading.linesEqual = false;
            break;
        }
    }

    reading.layoutOk = true;
    reading.edge = width;
    for (std::int32_t x = 0; x < width; ++x) {
        bool black = false;
        bool white = false;
        if (!Pixel(data, format, x, black, white) || !(black || white)) {
            reading.layoutOk = false;
            break;
        }
        if (white && reading.edge == width) reading.edge = x;
        if (black && reading.edge != width) {  // black right of the edge
            reading.layoutOk = false;
            break;
        }
    }
    if (!reading.layoutOk) reading.edge = -1;
    return reading;
}

}  // namespace kestrum::signal_readers
