#include "outputs/common/signal_readers/anc_decoder.h"

#include "outputs/common/anc/anc_line_words.h"
#include "outputs/common/anc/anc_packet.h"
#include "playout/output_library.h"

namespace kestrum::signal_readers {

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

// The ST 291 layer and the message of a packet whose words start with the
// ancillary data flag at word 0.
void DecodeWords(AncLineWords& words, bool eightBit, AncPacketRecord& packet) {
    if (words.count <= kAncDataCountWord) return;

    packet.dataCount = static_cast<std::uint8_t>(words.words[kAncDataCountWord] & 0xFF);
    const std::size_t total = packet.dataCount + kAncWordsAroundUserData;
    const std::size_t checksumWord = total - 1;
    if (words.count < total) return;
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
}

}  // namespace

std::optional<AncPacketRecord> DecodeVbiLine(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat,
                                             bool hd, std::int32_t field, std::int32_t line) {
    AncLineWords words = outputs::ReadAncLineWords(data, sizeBytes, vbiFormat, hd);
    if (!outputs::StartsWithAncFlag(words, vbiFormat)) return std::nullopt;

    AncPacketRecord packet;
    packet.field = field;
    packet.line = line;
    packet.format = vbiFormat;
    packet.hd = hd;
    DecodeWords(words, vbiFormat == kVbiFormat8Bit, packet);
    return packet;
}

AncPacketRecord DecodeAncWords(const std::uint16_t* fromDid, std::size_t count, std::int32_t line) {
    // The flag the line form carries in front, so both forms are read alike.
    AncLineWords words;
    const std::uint16_t flag[kAncDidWord] = {0x000, 0x3FF, 0x3FF};
    for (std::size_t i = 0; i < kAncDidWord; ++i) words.words[i] = flag[i];
    const std::size_t room = outputs::kMaxAncWords - kAncDidWord;
    const std::size_t taken = count < room ? count : room;
    for (std::size_t i = 0; i < taken; ++i) words.words[kAncDidWord + i] = static_cast<std::uint16_t>(fromDid[i] & 0x3FF);
    words.count = kAncDidWord + taken;
    words.containerClean.fill(true);

    AncPacketRecord packet;
    packet.line = line;
    packet.format = kVbiFormat10Bit;
    DecodeWords(words, false, packet);
    return packet;
}

}  // namespace kestrum::signal_readers
