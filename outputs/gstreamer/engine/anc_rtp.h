// SMPTE ST 2110-40 ancillary data: RFC 8331 RTP packets, built here since
// GStreamer 1.22 has no payloader for them. Small on purpose, so that a
// payloader element can replace it.
//
// Payload after the 12-byte RTP header: extended sequence number (16),
// length (16: octets after the first 8 payload bytes), ANC_Count (8), F (2),
// reserved (22); then for each packet C (1), Line_Number (11),
// Horizontal_Offset (12), S (1), StreamNum (7), and its 10-bit words DID,
// SDID, Data_Count, user data, checksum, packed most significant bit first
// and padded with zero bits to a 32-bit boundary.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::gst_output {

enum class AncField : std::uint8_t { kProgressive = 0b00, kFirst = 0b10, kSecond = 0b11 };

struct AncOnLine {
    std::uint16_t lineNumber = 0;
    std::vector<std::uint16_t> words;  // DID .. checksum, 10-bit with parity
};

struct AncRtpHeader {
    std::uint32_t sequence = 0;  // low 16 bits in the RTP header, high 16 in the payload
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    std::uint8_t payloadType = 100;
};

// One RTP packet with every packet of a field (or frame); the marker bit is
// set, as the last packet of the field. Horizontal offset 0xFFF (none), C 0.
std::vector<std::uint8_t> BuildAncRtpPacket(const AncRtpHeader& header, AncField field,
                                            std::span<const AncOnLine> packets);

}  // namespace kestrum::gst_output
