// The fixed RTP header (RFC 3550 section 5.1) and where its payload lies,
// read from one UDP payload. CSRCs, a header extension and padding are
// stepped over.
#pragma once

#include <cstdint>
#include <span>

namespace kestrum::analyze {

struct RtpPacket {
    std::uint8_t payloadType = 0;
    bool marker = false;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    std::span<const std::uint8_t> payload;
    std::span<const std::uint8_t> whole;  // header and payload
};

// False when the bytes are not an RTP version 2 packet or lie about their
// own lengths; never reads past the end of `bytes`.
bool ParseRtp(std::span<const std::uint8_t> bytes, RtpPacket& out);

}  // namespace kestrum::analyze
