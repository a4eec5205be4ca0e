#include "analyze/core/rtp_packet.h"

namespace kestrum::analyze {

bool ParseRtp(std::span<const std::uint8_t> bytes, RtpPacket& out) {
    constexpr std::size_t kFixedBytes = 12;
    if (bytes.size() < kFixedBytes || (bytes[0] >> 6) != 2) return false;
    const bool padding = (bytes[0] & 0x20) != 0;
    const bool extension = (bytes[0] & 0x10) != 0;
    const std::size_t csrcCount = bytes[0] & 0x0F;
    out.marker = (bytes[1] & 0x80) != 0;
    out.payloadType = bytes[1] & 0x7F;
    out.sequence = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
    out.timestamp = std::uint32_t{bytes[4]} << 24 | std::uint32_t{bytes[5]} << 16 | std::uint32_t{bytes[6]} << 8 | bytes[7];
    out.ssrc = std::uint32_t{bytes[8]} << 24 | std::uint32_t{bytes[9]} << 16 | std::uint32_t{bytes[10]} << 8 | bytes[11];
    std::size_t start = kFixedBytes + 4 * csrcCount;
    if (start > bytes.size()) return false;
    if (extension) {
        if (start + 4 > bytes.size()) return false;
        start += 4 + 4 * std::size_t{static_cast<std::uint16_t>(bytes[start + 2] << 8 | bytes[start + 3])};
        if (start > bytes.size()) return false;
    }
    std::size_t end = bytes.size();
    if (padding) {
        const std::size_t pad = bytes[end - 1];
        if (pad == 0 || pad > end - start) return false;
        end -= pad;
    }
    out.payload = bytes.subspan(start, end - start);
    out.whole = bytes;
    return true;
}

}  // namespace kestrum::analyze
