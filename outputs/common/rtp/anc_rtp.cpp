#include "outputs/common/rtp/anc_rtp.h"

#include <utility>

namespace kestrum::rtp {
namespace {

// Most significant bit first, as every field on the wire is sent.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (bitInByte_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> bitInByte_);
            bitInByte_ = (bitInByte_ + 1) % 8;
        }
    }

    // Zero bits up to the next 32-bit boundary of the whole vector; the RTP
    // header and payload header are whole 32-bit words, so this is also the
    // boundary counted from the first ANC packet.
    void AlignTo32() {
        bitInByte_ = 0;
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }

private:
    std::vector<uint8_t>& bytes_;
    int bitInByte_ = 0;
};

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Get(int bits, uint32_t& value) {
        if (bitPos_ + static_cast<size_t>(bits) > bytes_.size() * 8) return false;
        value = 0;
        for (int i = 0; i < bits; ++i, ++bitPos_) {
            const uint8_t byte = bytes_[bitPos_ / 8];
            value = (value << 1) | ((byte >> (7 - bitPos_ % 8)) & 1u);
        }
        return true;
    }

    // Skips to the next 32-bit boundary; the skipped bits must be zero.
    bool AlignTo32() {
        const size_t aligned = (bitPos_ + 31) / 32 * 32;
        uint32_t pad = 0;
        while (bitPos_ < aligned) {
            if (!Get(1, pad) || pad != 0) return false;
        }
        return true;
    }

    size_t BytePosition() const { return (bitPos_ + 7) / 8; }

private:
    std::span<const uint8_t> bytes_;
    size_t bitPos_ = 0;
};

bool PacketFits(const AncPacketOnWire& packet) {
    if (packet.lineNumber > 0x7FF || packet.horizontalOffset > 0xFFF || packet.streamNumber > 0x7F) return false;
    if (packet.words.size() < 4) return false;
    for (uint16_t word : packet.words) {
        if (word > 0x3FF) return false;
    }
    const size_t userWords = packet.words[2] & 0xFFu;
    return packet.words.size() == 3 + userWords + 1;
}

void PutU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    PutU16(bytes, static_cast<uint16_t>(value >> 16));
    PutU16(bytes, static_cast<uint16_t>(value));
}

uint16_t GetU16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

uint32_t GetU32(std::span<const uint8_t> bytes, size_t at) {
    return (static_cast<uint32_t>(GetU16(bytes, at)) << 16) | GetU16(bytes, at + 2);
}

}  // namespace

std::vector<uint8_t> BuildAncRtpPacket(const RtpHeaderFields& header, uint16_t extendedSequenceNumber,
                                       AncFieldBits field, std::span<const AncPacketOnWire> packets) {
    if (packets.size() > 0xFF) return {};
    for (const AncPacketOnWire& packet : packets) {
        if (!PacketFits(packet)) return {};
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(kRtpHeaderBytes + kAncPayloadHeaderBytes + packets.size() * 16);
    bytes.push_back(0x80);  // version 2, no padding, no extension, no CSRC
    bytes.push_back(static_cast<uint8_t>((header.marker ? 0x80 : 0x00) | (header.payloadType & 0x7F)));
    PutU16(bytes, header.sequenceNumber);
    PutU32(bytes, header.timestamp);
    PutU32(bytes, header.ssrc);

    PutU16(bytes, extendedSequenceNumber);
    const size_t lengthAt = bytes.size();
    PutU16(bytes, 0);  // Length, filled in below
    bytes.push_back(static_cast<uint8_t>(packets.size()));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint8_t>(field) << 6));  // F, then reserved zero bits
    bytes.push_back(0);
    bytes.push_back(0);

    BitWriter writer(bytes);
    for (const AncPacketOnWire& packet : packets) {
        writer.Put(packet.colorChannel ? 1 : 0, 1);
        writer.Put(packet.lineNumber, 11);
        writer.Put(packet.horizontalOffset, 12);
        writer.Put(packet.streamFlag ? 1 : 0, 1);
        writer.Put(packet.streamNumber, 7);
        for (uint16_t word : packet.words) writer.Put(word, 10);
        writer.AlignTo32();
    }

    const size_t length = bytes.size() - kRtpHeaderBytes - kAncPayloadHeaderBytes;
    if (length > 0xFFFF) return {};
    bytes[lengthAt] = static_cast<uint8_t>(length >> 8);
    bytes[lengthAt + 1] = static_cast<uint8_t>(length);
    return bytes;
}

bool ParseAncRtpPacket(std::span<const uint8_t> bytes, ParsedAncRtp& out) {
    out = ParsedAncRtp{};
    if (bytes.size() < kRtpHeaderBytes) return false;
    if ((bytes[0] >> 6) != 2) return false;
    const bool padding = (bytes[0] & 0x20) != 0;
    const bool extension = (bytes[0] & 0x10) != 0;
    const size_t csrcCount = bytes[0] & 0x0F;
    out.header.marker = (bytes[1] & 0x80) != 0;
    out.header.payloadType = bytes[1] & 0x7F;
    out.header.sequenceNumber = GetU16(bytes, 2);
    out.header.timestamp = GetU32(bytes, 4);
    out.header.ssrc = GetU32(bytes, 8);

    size_t end = bytes.size();
    if (padding) {
        const size_t padBytes = bytes[end - 1];
        if (padBytes == 0 || padBytes > end - kRtpHeaderBytes) return false;
        end -= padBytes;
    }
    size_t at = kRtpHeaderBytes + csrcCount * 4;
    if (at > end) return false;
    if (extension) {
        if (end - at < 4) return false;
        const size_t extensionBytes = 4 + static_cast<size_t>(GetU16(bytes, at + 2)) * 4;
        if (end - at < extensionBytes) return false;
        at += extensionBytes;
    }

    if (end - at < kAncPayloadHeaderBytes) return false;
    out.extendedSequenceNumber = GetU16(bytes, at);
    out.length = GetU16(bytes, at + 2);
    const size_t ancCount = bytes[at + 4];
    const uint8_t fieldBits = bytes[at + 5] >> 6;
    if (fieldBits == 0b01) return false;  // not a defined field value
    out.field = static_cast<AncFieldBits>(fieldBits);
    at += kAncPayloadHeaderBytes;
    if (end - at != out.length) return false;

    BitReader reader(bytes.subspan(at, out.length));
    out.packets.reserve(ancCount);
    for (size_t i = 0; i < ancCount; ++i) {
        AncPacketOnWire packet;
        uint32_t c = 0, line = 0, offset = 0, s = 0, stream = 0;
        if (!reader.Get(1, c) || !reader.Get(11, line) || !reader.Get(12, offset) || !reader.Get(1, s) ||
            !reader.Get(7, stream)) {
            return false;
        }
        packet.colorChannel = c != 0;
        packet.lineNumber = static_cast<uint16_t>(line);
        packet.horizontalOffset = static_cast<uint16_t>(offset);
        packet.streamFlag = s != 0;
        packet.streamNumber = static_cast<uint8_t>(stream);

        uint32_t word = 0;
        for (int k = 0; k < 3; ++k) {
            if (!reader.Get(10, word)) return false;
            packet.words.push_back(static_cast<uint16_t>(word));
        }
        const size_t remaining = (packet.words[2] & 0xFFu) + 1;  // user words and checksum
        for (size_t k = 0; k < remaining; ++k) {
            if (!reader.Get(10, word)) return false;
            packet.words.push_back(static_cast<uint16_t>(word));
        }
        if (!reader.AlignTo32()) return false;
        out.packets.push_back(std::move(packet));
    }
    return reader.BytePosition() == out.length;
}

}  // namespace kestrum::rtp
