#include "outputs/virtual/checks/anc_decoder.h"

#include "outputs/common/anc/anc_line_words.h"
#include "outputs/common/anc/anc_packet.h"

namespace kestrum::virtual_output {

using outputs::AncLineWords;
using outputs::kAncDataCountWord;
using outputs::kAncDidWord;
using outputs::kAncFirstUserWord;
using outputs::kAncSdidWord;
using outputs::kAncWordsAroundUserData;

namespace {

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
        message[i] = static_cast<std::uint8_t>(line.words[kAncFirstUserWord + 1 + i] & 0xFF);
    packet.opId = static_cast<std::uint16_t>(BigEndian(message + 0, 2));
    packet.messageSize = static_cast<std::uint16_t>(BigEndian(message + 2, 2));
    packet.messageNumber = message[10];
    packet.seconds = BigEndian(message + 13, 4);
    packet.microseconds = BigEndian(message + 17, 4);
}

}  // namespace

std::optional<AncPacketRecord> DecodeVbiLine(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat,
                                             bool hd, std::int32_t field, std::int32_t line) {
    AncLineWords words = outputs::ReadAncLineWords(data, sizeBytes, vbiFormat, hd);
    const bool eightBit = vbiFormat == kVbiFormat8Bit;
    if (!outputs::StartsWithAncFlag(words, vbiFormat)) return std::nullopt;

    AncPacketRecord packet;
    packet.field = field;
    packet.line = line;
    packet.format = vbiFormat;
    packet.hd = hd;
    if (words.count <= kAncDataCountWord) return packet;

    packet.dataCount = static_cast<std::uint8_t>(words.words[kAncDataCountWord] & 0xFF);
    const std::size_t total = packet.dataCount + kAncWordsAroundUserData;
    const std::size_t checksumWord = total - 1;
    if (words.count < total) return packet;
    packet.complete = true;

    if (eightBit) outputs::CompleteEightBitPacket(words, total);  // as the output sends it

    packet.containerOk = true;
    for (std::size_t i = 0; i < total; ++i) packet.containerOk = packet.containerOk && words.containerClean[i];
    packet.parityOk = true;
    for (std::size_t i = kAncDidWord; i < checksumWord; ++i)
        packet.parityOk = packet.parityOk && outputs::AncParityHolds(words.words[i]);
    packet.checksumOk =
        words.words[checksumWord] == outputs::AncChecksum(words.words.data(), kAncDidWord, checksumWord - 1);

    packet.did = static_cast<std::uint8_t>(words.words[kAncDidWord] & 0xFF);
    packet.sdid = static_cast<std::uint8_t>(words.words[kAncSdidWord] & 0xFF);
    if (packet.dataCount >= 1)
        packet.payloadDescriptor = static_cast<std::uint8_t>(words.words[kAncFirstUserWord] & 0xFF);
    ReadMessage(words, packet);
    return packet;
}

}  // namespace kestrum::virtual_output
