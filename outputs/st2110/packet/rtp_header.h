// The fixed RTP header (RFC 3550 5.1): version 2, no padding, no extension,
// no CSRC. Written in place, so a send thread fills a packet's first 12
// bytes without building a vector.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::st2110 {

inline constexpr std::size_t kRtpHeaderBytes = 12;
// ST 2110-10: the standard UDP size limit (a 1500-byte link minus IP, UDP and
// room for tunnels) and the extended one, for networks built for jumbo frames.
inline constexpr std::size_t kStandardUdpPayloadBytes = 1460;
inline constexpr std::size_t kExtendedUdpPayloadBytes = 8960;

// One RTP stream's identity and count, owned once by the opened output: the
// SDP states this payload type and every packet of the stream carries it.
struct RtpStreamState {
    std::uint8_t payloadType = 96;
    std::uint32_t ssrc = 0;
    std::uint32_t sequence = 0;  // the next packet's; video sends all 32 bits (extended sequence number)
};

inline void WriteRtpHeader(std::uint8_t* out, bool marker, std::uint8_t payloadType, std::uint16_t sequence,
                           std::uint32_t timestamp, std::uint32_t ssrc) {
    out[0] = 0x80;
    out[1] = static_cast<std::uint8_t>((marker ? 0x80 : 0) | (payloadType & 0x7F));
    out[2] = static_cast<std::uint8_t>(sequence >> 8);
    out[3] = static_cast<std::uint8_t>(sequence);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(timestamp >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
}

}  // namespace kestrum::st2110
