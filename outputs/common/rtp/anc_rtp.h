// Ancillary data over RTP: one RTP packet carrying the ANC packets of one
// field or frame, as a network receiver of ancillary data expects them
// (RTP header, then a payload header and the 10-bit words bit-packed).
// Plain data in, bytes out; nothing here knows about the pipeline.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::rtp {

struct RtpHeaderFields {
    uint16_t sequenceNumber = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    uint8_t payloadType = 100;
    bool marker = false;
};

// Which field the payload belongs to (the two-bit F value on the wire).
enum class AncFieldBits : uint8_t { Progressive = 0b00, FirstField = 0b10, SecondField = 0b11 };

struct AncPacketOnWire {
    bool colorChannel = false;          // C: colour-difference channel
    uint16_t lineNumber = 0;            // 11 bits
    uint16_t horizontalOffset = 0xFFF;  // 12 bits, 0xFFF = anywhere
    bool streamFlag = false;            // S
    uint8_t streamNumber = 0;           // 7 bits
    // DID, SDID, DC, user data words..., checksum: the 10-bit words exactly
    // as on the line, parity bits included.
    std::vector<uint16_t> words;
};

struct ParsedAncRtp {
    RtpHeaderFields header;
    uint16_t extendedSequenceNumber = 0;
    uint16_t length = 0;
    AncFieldBits field = AncFieldBits::Progressive;
    std::vector<AncPacketOnWire> packets;
};

inline constexpr size_t kRtpHeaderBytes = 12;
inline constexpr size_t kAncPayloadHeaderBytes = 8;

// The whole packet: 12-byte RTP header (version 2, no CSRC, no extension),
// payload header, then each ANC packet padded with zero bits to 32 bits.
// Returns an empty vector, not a damaged packet, when the input cannot be
// sent as given: more than 255 packets, a line number, offset or stream number
// wider than its slot, a word wider than 10 bits, or words that disagree with
// their own data count (DID, SDID, DC, DC&0xFF user words, checksum).
std::vector<uint8_t> BuildAncRtpPacket(const RtpHeaderFields& header, uint16_t extendedSequenceNumber,
                                       AncFieldBits field, std::span<const AncPacketOnWire> packets);

// Reads a packet built as above. Returns false on anything short, inconsistent
// or not version 2; never reads past the end of `bytes`. `out` is only
// meaningful after true.
bool ParseAncRtpPacket(std::span<const uint8_t> bytes, ParsedAncRtp& out);

}  // namespace kestrum::rtp
