#include "fuzz/anc_line_reference.h"

#include <algorithm>

#include "fuzz/anc_reference.h"
#include "playout/output_library.h"

namespace kestrum::fuzz {
namespace {

using virtual_output::AncPacketRecord;

// 255 user data words and 7 more: no packet is longer, so no reader needs
// to look further along the line.
constexpr std::size_t kLongestPacketWords = 262;
constexpr std::size_t kMessageWordsFrom = 7;  // after the payload descriptor
constexpr std::size_t kMessageBytes = 21;

// Packet word i of the line, by layout:
//   8-bit SD byte i, 8-bit HD byte 2i+1,
//   10-bit SD container i, 10-bit HD container 2i (value in bits 15..6).
struct WireWord {
    std::uint16_t value = 0;
    bool clean = true;  // bits 5..0 of the container are zero
};

class WireLine {
public:
    WireLine(const std::uint8_t* data, std::size_t sizeBytes, bool tenBit, bool hd)
        : data_(data), tenBit_(tenBit), hd_(hd) {
        std::size_t places = 0;
        if (data != nullptr) {
            const std::size_t units = tenBit ? sizeBytes / 2 : sizeBytes;  // bytes or whole containers
            if (tenBit) places = hd ? (units + 1) / 2 : units;
            else places = hd ? units / 2 : units;
        }
        count_ = std::min(places, kLongestPacketWords);
    }

    std::size_t Count() const { return count_; }

    WireWord At(std::size_t i) const {
        if (!tenBit_) return {data_[hd_ ? 2 * i + 1 : i], true};
        const std::size_t container = hd_ ? 2 * i : i;
        const unsigned bits = data_[2 * container] | unsigned{data_[2 * container + 1]} << 8;
        return {static_cast<std::uint16_t>(bits >> 6), (bits & 0x3F) == 0};
    }

private:
    const std::uint8_t* data_;
    bool tenBit_;
    bool hd_;
    std::size_t count_ = 0;
};

std::uint32_t BigEndianAt(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

void ReadMessage(const WireLine& wire, AncPacketRecord& packet) {
    std::uint8_t message[kMessageBytes];
    for (std::size_t i = 0; i < kMessageBytes; ++i) message[i] = wire.At(kMessageWordsFrom + i).value & 0xFF;
    packet.opId = static_cast<std::uint16_t>(BigEndianAt(message, 2));
    packet.messageSize = static_cast<std::uint16_t>(BigEndianAt(message + 2, 2));
    packet.messageNumber = message[10];
    packet.seconds = BigEndianAt(message + 13, 4);
    packet.microseconds = BigEndianAt(message + 17, 4);
}

}  // namespace

std::optional<AncPacketRecord> ReferenceDecode(const std::uint8_t* data, std::size_t sizeBytes,
                                               std::int32_t vbiFormat, bool hd, std::int32_t field,
                                               std::int32_t line) {
    if (vbiFormat != kVbiFormat8Bit && vbiFormat != kVbiFormat10Bit) return std::nullopt;
    const bool tenBit = vbiFormat == kVbiFormat10Bit;
    const WireLine wire(data, sizeBytes, tenBit, hd);
    const std::uint16_t ones = tenBit ? 0x3FF : 0xFF;
    if (wire.Count() < 3 || wire.At(0).value != 0 || wire.At(1).value != ones || wire.At(2).value != ones)
        return std::nullopt;

    AncPacketRecord packet;
    packet.field = field;
    packet.line = line;
    packet.format = vbiFormat;
    packet.hd = hd;
    if (wire.Count() < 6) return packet;  // the line ends before the data count

    packet.dataCount = wire.At(5).value & 0xFF;
    const std::size_t words = std::size_t{packet.dataCount} + 7;
    if (words > wire.Count()) return packet;
    packet.complete = true;

    // DID through the last user word; an 8-bit byte becomes its 10-bit word
    // first, and its checksum is then computed rather than read.
    std::uint32_t sum = 0;
    packet.parityOk = true;
    for (std::size_t i = 3; i + 1 < words; ++i) {
        const std::uint16_t value = tenBit ? wire.At(i).value : ParityWord(static_cast<std::uint8_t>(wire.At(i).value));
        packet.parityOk = packet.parityOk && HasValidParity(value);
        sum += value;
    }
    packet.checksumOk = !tenBit || wire.At(words - 1).value == ChecksumWord(sum);
    packet.containerOk = true;
    for (std::size_t i = 0; i < words; ++i) packet.containerOk = packet.containerOk && wire.At(i).clean;

    packet.did = wire.At(3).value & 0xFF;
    packet.sdid = wire.At(4).value & 0xFF;
    if (packet.dataCount >= 1) packet.payloadDescriptor = wire.At(6).value & 0xFF;
    if (packet.dataCount >= 1 + kMessageBytes) ReadMessage(wire, packet);
    return packet;
}

}  // namespace kestrum::fuzz
