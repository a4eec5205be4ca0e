#include "signal/anc_packet.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace kestrum::signal {
namespace {

constexpr std::size_t kDataCountIndex = 5;
constexpr std::int32_t kWordsBesideUserData = 7;  // flag x3, DID, SDID, DC, checksum
constexpr std::uint16_t kParityBit = 0x100;
constexpr std::uint16_t kNotParityBit = 0x200;

bool HasAncillaryDataFlag(const std::uint8_t* image) {
    return image[0] == 0x00 && image[1] == 0xFF && image[2] == 0xFF;
}

}  // namespace

AncImage BuildAncImage(const Scte104AliveRequest& message) {
    AncImage image{0x00, 0xFF, 0xFF,  // ancillary data flag
                   0x41,              // DID: SCTE 104 (ST 2010)
                   0x07,              // SDID
                   0x16,              // data count: descriptor + 21 message bytes
                   0x08};             // ST 2010 payload descriptor
    std::copy(message.bytes.begin(), message.bytes.end(), image.begin() + 7);
    image[kAncImageBytes - 1] = 0x00;  // checksum place
    return image;
}

std::uint16_t AncWord10(std::uint8_t value) {
    // SMPTE ST 291: bit 8 makes bits 0..8 even; bit 9 is the inverse of bit 8.
    const bool oddOnes = (std::popcount(value) & 1) != 0;
    return static_cast<std::uint16_t>(value | (oddOnes ? kParityBit : kNotParityBit));
}

bool PackAncPacket10(const std::uint8_t* image, std::int32_t availableWords, std::uint16_t* words,
                     std::int32_t stride) {
    if (!HasAncillaryDataFlag(image) || stride < 1) {
        return false;
    }
    const std::int32_t packetWords = image[kDataCountIndex] + kWordsBesideUserData;
    if (static_cast<std::uint32_t>(packetWords) > static_cast<std::uint32_t>(availableWords)) {
        return false;
    }
    const auto step = static_cast<std::size_t>(stride);
    words[0] = 0x000;
    words[step] = 0x3FF;
    words[2 * step] = 0x3FF;
    std::uint32_t sum = 0;
    for (std::int32_t i = 3; i <= packetWords - 2; ++i) {
        const std::uint16_t word = AncWord10(image[i]);
        words[static_cast<std::size_t>(i) * step] = word;
        sum += word;
    }
    // SMPTE ST 291 checksum: 9-bit sum, bit 9 the inverse of bit 8.
    auto checksum = static_cast<std::uint16_t>(sum & 0x1FFu);
    if ((checksum & kParityBit) == 0) {
        checksum = static_cast<std::uint16_t>(checksum | kNotParityBit);
    }
    words[static_cast<std::size_t>(packetWords - 1) * step] = checksum;
    return true;
}

bool PackAncPacket10(const AncImage& image, std::int32_t availableWords, std::uint16_t* words,
                     std::int32_t stride) {
    if (image[kDataCountIndex] + kWordsBesideUserData > static_cast<std::int32_t>(kAncImageBytes)) {
        return false;
    }
    return PackAncPacket10(image.data(), availableWords, words, stride);
}

}  // namespace kestrum::signal
