/*
 * Finds an ancillary packet at the start of a line's words, and supplies the parity and checksum
 * that 8-bit words cannot carry. AncPacketWordCount gives the total that CompleteEightBitPacket
 * expects.
 */
#include "outputs/common/anc/anc_packet.h"

#include "playout/output_library.h"

namespace kestrum::outputs {
namespace {

// True for an odd number of ones, so that the byte and this bit together hold an even number.
bool EvenParityBit(std::uint8_t byte) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (byte >> bit) & 1;
    return (ones & 1) != 0;
}

}  // namespace

std::uint16_t AncWordOf(std::uint8_t byte) {
    const bool parity = EvenParityBit(byte);
    // Bit 9 is the inverse of bit 8: 0x01 becomes 0x101 and 0x03 becomes 0x203.
    return static_cast<std::uint16_t>(byte | (parity ? 0x100 : 0x200));
}

bool AncParityHolds(std::uint16_t word) {
    const bool b8 = (word >> 8) & 1;
    const bool b9 = (word >> 9) & 1;
    return b8 == EvenParityBit(static_cast<std::uint8_t>(word & 0xFF)) && b9 != b8;
}

std::uint16_t AncChecksum(const std::uint16_t* words, std::size_t first, std::size_t last) {
    std::uint32_t sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += words[i];
    // Includes both ends of the range. Words 0x161 and 0x107 sum to 0x268, leaving 0x068; bit 8 is
    // clear, so bit 9 is set and the result is 0x268.
    auto checksum = static_cast<std::uint16_t>(sum & 0x1FF);
    if (!(checksum & 0x100)) checksum |= 0x200;
    return checksum;
}

bool StartsWithAncFlag(const AncLineWords& line, std::int32_t vbiFormat) {
    const std::uint16_t flagOnes = vbiFormat == kVbiFormat8Bit ? 0xFF : 0x3FF;
    return line.count >= 3 && line.words[0] == 0 && line.words[1] == flagOnes && line.words[2] == flagOnes;
}

std::size_t AncPacketWordCount(const AncLineWords& line, std::int32_t vbiFormat) {
    if (!StartsWithAncFlag(line, vbiFormat) || line.count <= kAncDataCountWord) return 0;
    // The mask drops the parity bits from the count. A line that ends before the total gives 0.
    const std::size_t total = (line.words[kAncDataCountWord] & 0xFF) + kAncWordsAroundUserData;
    return line.count < total ? 0 : total;
}

void CompleteEightBitPacket(AncLineWords& line, std::size_t total) {
    if (total < kAncWordsAroundUserData) return;
    const std::size_t checksumWord = total - 1;
    for (std::size_t i = kAncDidWord; i < checksumWord; ++i)
        line.words[i] = AncWordOf(static_cast<std::uint8_t>(line.words[i]));
    // Summed after the loop, because the checksum covers the parity bits just added.
    line.words[checksumWord] = AncChecksum(line.words.data(), kAncDidWord, checksumWord - 1);
}

}  // namespace kestrum::outputs
