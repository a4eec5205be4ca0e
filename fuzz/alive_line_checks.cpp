#include "fuzz/alive_line_checks.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "fuzz/anc_reference.h"
#include "fuzz/fuzz_check.h"
#include "signal/keep_alive_line.h"

namespace kestrum::fuzz {
namespace {

constexpr std::uint8_t kCanaryByte = 0xA5;
constexpr std::size_t kPacketWords = signal::kAncImageBytes;  // 29

using Line = std::vector<std::uint8_t>;

std::size_t LineBytes(std::int32_t vbiWidth, std::size_t bytesPerPixel, std::size_t packetBytes) {
    const std::size_t blanked = vbiWidth > 0 ? static_cast<std::size_t>(vbiWidth) * bytesPerPixel : 0;
    return std::max(blanked, packetBytes);
}

std::uint16_t WordAt(const Line& line, std::size_t word) {
    return static_cast<std::uint16_t>(line[2 * word] | (line[2 * word + 1] << 8));
}

void SetWord(Line& line, std::size_t word, std::uint16_t value) {
    line[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
    line[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The packet the 10-bit line carries, or an empty one when the image has no
// ancillary data flag, a data count past the 29-byte image, or more words
// than vbiWidth / 2 (compared as unsigned).
std::vector<std::uint16_t> ExpectedPacket(const signal::AncImage& image, std::int32_t vbiWidth) {
    const std::size_t n = std::size_t{image[5]} + 7;
    const bool flag = image[0] == 0x00 && image[1] == 0xFF && image[2] == 0xFF;
    const auto available = static_cast<std::uint32_t>(vbiWidth / 2);
    if (!flag || n > kPacketWords || n > available) return {};
    std::vector<std::uint16_t> packet{0x000, 0x3FF, 0x3FF};
    std::uint32_t sum = 0;
    for (std::size_t i = 3; i + 1 < n; ++i) {
        packet.push_back(ParityWord(image[i]));
        sum += packet.back();
    }
    packet.push_back(ChecksumWord(sum));
    return packet;
}

void ExpectSame(const Line& line, const Line& expected) {
    const auto mismatch = std::mismatch(line.begin(), line.end(), expected.begin());
    if (mismatch.first != line.end()) {
        std::fprintf(stderr, "line differs at byte %zu of %zu\n",
                     static_cast<std::size_t>(mismatch.first - line.begin()), line.size());
    }
    FUZZ_CHECK(mismatch.first == line.end());
}

}  // namespace

void CheckAliveLine8(const signal::AncImage& image, std::int32_t vbiWidth, bool hd) {
    Line line(LineBytes(vbiWidth, 2, 2 * kPacketWords), kCanaryByte);
    Line expected = line;
    const std::int32_t size = signal::BuildAliveLine8(line.data(), vbiWidth, hd, image);
    FUZZ_CHECK(size == (hd ? 58 : 30));

    // Blanking: luma 0x10 in every even byte of the VBI width.
    for (std::int32_t i = 0; i < vbiWidth; ++i) expected[2 * static_cast<std::size_t>(i)] = 0x10;
    for (std::size_t k = 0; k < kPacketWords; ++k) expected[hd ? 2 * k + 1 : k] = image[k];
    ExpectSame(line, expected);
}

void CheckAliveLine10(const signal::AncImage& image, std::int32_t vbiWidth, bool hd) {
    Line line(LineBytes(vbiWidth, 4, 4 * kPacketWords), kCanaryByte);
    Line expected = line;
    const std::int32_t size = signal::BuildAliveLine10(line.data(), vbiWidth, hd, image);
    FUZZ_CHECK(size == (hd ? 116 : 60));

    // Blanking: words 0x1000, 0x8000 for each pixel of the VBI width.
    for (std::int32_t i = 0; i < vbiWidth; ++i) {
        SetWord(expected, 2 * static_cast<std::size_t>(i), 0x1000);
        SetWord(expected, 2 * static_cast<std::size_t>(i) + 1, 0x8000);
    }
    // The packet at every stride-th word, then those words (and, in standard
    // definition, the one after the packet) moved into bits 15..6.
    const std::size_t step = hd ? 2 : 1;
    const std::vector<std::uint16_t> packet = ExpectedPacket(image, vbiWidth);
    for (std::size_t k = 0; k < packet.size(); ++k) SetWord(expected, k * step, packet[k]);
    const std::size_t lastShifted = hd ? 2 * (kPacketWords - 1) : kPacketWords;
    for (std::size_t word = 0; word <= lastShifted; word += step) {
        SetWord(expected, word, static_cast<std::uint16_t>(WordAt(expected, word) << 6));
    }
    ExpectSame(line, expected);

    // A complete packet carries valid parity in every word it sums.
    for (std::size_t k = 3; k + 1 < packet.size(); ++k) {
        FUZZ_CHECK(HasValidParity(static_cast<std::uint16_t>(WordAt(line, k * step) >> 6)));
    }
}

}  // namespace kestrum::fuzz
