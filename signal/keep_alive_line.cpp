#include "signal/keep_alive_line.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "signal/byte_order.h"
#include "signal/pattern_fill.h"
#include "video/levels.h"

namespace kestrum::signal {
namespace {

// Blanking is at black level.
constexpr auto kBlank = video::LevelsOf(video::Colour::kBlack);
constexpr std::uint8_t kBlankLuma8 = kBlank.luma.bits8;
constexpr std::uint8_t kBlankPixel10[4] = {  // Y, Cb/Cr: little-endian words
    static_cast<std::uint8_t>(kBlank.luma.bits16), static_cast<std::uint8_t>(kBlank.luma.bits16 >> 8),
    static_cast<std::uint8_t>(kBlank.colourDifference.bits16),
    static_cast<std::uint8_t>(kBlank.colourDifference.bits16 >> 8)};

constexpr std::int32_t kPacketWords = static_cast<std::int32_t>(kAncImageBytes);  // 29
constexpr std::int32_t kLineBytes8Sd = kPacketWords + 1;                          // 30
constexpr std::int32_t kLineBytes8Hd = 2 * kPacketWords;                          // 58
constexpr std::int32_t kLineWords10Sd = kPacketWords + 1;                         // 30
constexpr std::int32_t kLineWords10Hd = 2 * kPacketWords;                         // 58
constexpr std::int32_t kContainerShift = 6;

void BlankLine8(std::uint8_t* line, std::int32_t vbiWidth) {
    for (std::int32_t i = 0; i < vbiWidth; ++i) {
        line[2 * static_cast<std::size_t>(i)] = kBlankLuma8;
    }
}

void BlankLine10(std::uint8_t* line, std::int32_t vbiWidth) {
    if (vbiWidth > 0) {
        FillRepeated(line, kBlankPixel10, sizeof kBlankPixel10, static_cast<std::size_t>(vbiWidth));
    }
}

}  // namespace

std::int32_t BuildAliveLine8(std::uint8_t* line, std::int32_t vbiWidth, bool hd,
                             const AncImage& image) {
    BlankLine8(line, vbiWidth);
    if (!hd) {
        std::memcpy(line, image.data(), image.size());
        return kLineBytes8Sd;
    }
    for (std::size_t k = 0; k < image.size(); ++k) {
        line[2 * k + 1] = image[k];
    }
    return kLineBytes8Hd;
}

std::int32_t BuildAliveLine10(std::uint8_t* line, std::int32_t vbiWidth, bool hd,
                              const AncImage& image) {
    BlankLine10(line, vbiWidth);

    // Work on the line's first words as host values, then store back only the
    // words that are shifted (every packet word is among them).
    std::array<std::uint16_t, kLineWords10Hd> words{};
    for (std::size_t w = 0; w < words.size(); ++w) {
        words[w] = LoadLe16(line + 2 * w);
    }
    PackAncPacket10(image, vbiWidth / 2, words.data(), hd ? 2 : 1);

    const std::size_t step = hd ? 2 : 1;
    const std::size_t shiftedWords = hd ? static_cast<std::size_t>(kLineWords10Hd)
                                        : static_cast<std::size_t>(kLineWords10Sd);
    for (std::size_t w = 0; w < shiftedWords; w += step) {
        StoreLe16(line + 2 * w, static_cast<std::uint16_t>(words[w] << kContainerShift));
    }
    return hd ? 2 * kLineWords10Hd : 2 * kLineWords10Sd;
}

}  // namespace kestrum::signal
