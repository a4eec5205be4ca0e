#include "outputs/virtual/checks/anc_decoder.h"

#include "outputs/virtual/checks/anc_line_words.h"

namespace kestrum::virtual_output {
namespace {

constexpr std::size_t kDidWord = 3;
constexpr std::size_t kSdidWord = 4;
constexpr std::size_t kDataCountWord = 5;
constexpr std::size_t kFirstUserWord = 6;
constexpr std::size_t kWordsAroundUserData = 7;  // flag (3), DID, SDID, data count, checksum

bool EvenParityBit(std::uint8_t byte) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (byte >> bit) & 1;
    return (ones & 1) != 0;
}

// ST 291: bit 8 makes bits 0-8 even, bit 9 is the inverse of bit 8.
bool ParityHolds(std::uint16_t word) {
    const bool b8 = (word >> 8) & 1;
    const bool b9 = (word >> 9) & 1;
    return b8 == EvenParityBit(static_cast<std::uint8_t>(word & 0xFF)) && b9 != b8;
}

std::uint16_t ChecksumOf(const std::uint16_t* words, std::size_t first, std::size_t last) {
    std::uint32_t sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += words[i];
    auto checksum = static_cast<std::uint16_t>(sum & 0x1FF);
    if (!(checksum & 0x100)) checksum |= 0x200;
    return checksum;
}

std::uint32_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

void ReadMessage(const AncLineWords& line, AncPacketRecord& packet) {
    constexpr std::size_t kMessageBytes = 21;
    if (packet.dataCount < 1 + kMessageBytes) return;
    std::uint8_t message[kMessageBytes];
    for (std::size_t i = 0; i < kMessageBytes; ++i)
        message[i] = static_cast<std::uint8_t>(line.words[kFirstUserWord + 1 + i] & 0xFF);
    packet.opId = static_cast<std::uint16_t>(BigEndian(message + 0, 2));
    packet.messageSize = static_cast<std::uint16_t>(BigEndian(message + 2, 2));
    packet.messageNumber = message[10];
    packet.seconds = BigEndian(message + 13, 4);
    packet.microseconds = BigEndian(message + 17, 4);
}

}  // namespace

std::uint16_t AncWordOf(std::uint8_t byte) {
    const bool parity = EvenParityBit(byte);
    return static_cast<std::uint16_t>(byte | (parity ? 0x100 : 0x200));
}

std::optional<AncPacketRecord> DecodeVbiLine(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat,
                                             bool hd, std::int32_t field, std::int32_t line) {
    AncLineWords words = ReadAncLineWords(data, sizeBytes, vbiFormat, hd);
    const bool eightBit = vbiFormat == kVbiFormat8Bit;
    const std::uint16_t flagOnes = eightBit ? 0xFF : 0x3FF;
    if (words.count < 3 || words.words[0] != 0 || words.words[1] != flagOnes || words.words[2] != flagOnes)
        return std::nullopt;

    AncPacketRecord packet;
    packet.field = field;
    packet.line = line;
    packet.format = vbiFormat;
    packet.hd = hd;
    if (words.count <= kDataCountWord) return packet;

    packet.dataCount = static_cast<std::uint8_t>(words.words[kDataCountWord] & 0xFF);
    const std::size_t total = packet.dataCount + kWordsAroundUserData;
    const std::size_t checksumWord = total - 1;
    if (words.count < total) return packet;
    packet.complete = true;

    if (eightBit) {
        // Complete the packet as the output sends it.
        for (std::size_t i = kDidWord; i < checksumWord; ++i)
            words.words[i] = AncWordOf(static_cast<std::uint8_t>(words.words[i]));
        words.words[checksumWord] = ChecksumOf(words.words.data(), kDidWord, checksumWord - 1);
    }

    packet.containerOk = true;
    for (std::size_t i = 0; i < total; ++i) packet.containerOk = packet.containerOk && words.containerClean[i];
    packet.parityOk = true;
    for (std::size_t i = kDidWord; i < checksumWord; ++i) packet.parityOk = packet.parityOk && ParityHolds(words.words[i]);
    packet.checksumOk = words.words[checksumWord] == ChecksumOf(words.words.data(), kDidWord, checksumWord - 1);

    packet.did = static_cast<std::uint8_t>(words.words[kDidWord] & 0xFF);
    packet.sdid = static_cast<std::uint8_t>(words.words[kSdidWord] & 0xFF);
    if (packet.dataCount >= 1) packet.payloadDescriptor = static_cast<std::uint8_t>(words.words[kFirstUserWord] & 0xFF);
    ReadMessage(words, packet);
    return packet;
}

}  // namespace kestrum::virtual_output
