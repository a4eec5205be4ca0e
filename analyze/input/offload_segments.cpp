#include "analyze/input/offload_segments.h"

namespace kestrum::analyze {
namespace {

constexpr std::size_t kRtpBytes = 12;
// The largest segment a sender's offload makes (a jumbo frame's payload).
constexpr std::size_t kMostSegmentBytes = 9000;

std::uint16_t Be16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

// The RTP header at `at` continues the first one's stream, `k` packets on.
bool Continues(std::span<const std::uint8_t> payload, std::size_t at, std::size_t k) {
    if (at + kRtpBytes > payload.size()) return false;
    const std::uint8_t* first = payload.data();
    const std::uint8_t* next = payload.data() + at;
    if ((next[0] >> 6) != 2 || (next[1] & 0x7F) != (first[1] & 0x7F)) return false;
    for (int i = 8; i < 12; ++i)  // SSRC
        if (next[i] != first[i]) return false;
    return Be16(next + 2) == static_cast<std::uint16_t>(Be16(first + 2) + k);
}

// The first packet's length from its RFC 4175 headers; 0 when they do not
// parse.
std::size_t VideoPacketBytes(std::span<const std::uint8_t> payload) {
    const std::size_t csrcs = payload[0] & 0x0F;
    std::size_t at = kRtpBytes + 4 * csrcs;
    if ((payload[0] & 0x10) != 0) {  // header extension
        if (at + 4 > payload.size()) return 0;
        at += 4 + 4 * std::size_t{Be16(payload.data() + at + 2)};
    }
    at += 2;  // extended sequence number
    std::size_t data = 0;
    for (bool more = true; more;) {
        if (at + 6 > payload.size()) return 0;
        data += Be16(payload.data() + at);
        more = (payload[at + 4] & 0x80) != 0;
        at += 6;
    }
    return at + data;
}

}  // namespace

bool SplitOffloadDatagram(std::span<const std::uint8_t> payload, Essence essence, std::uint32_t maxUdpBytes,
                          std::vector<std::span<const std::uint8_t>>& segments) {
    segments.clear();
    if (payload.size() < 2 * kRtpBytes + 2 || (payload[0] >> 6) != 2) return false;
    std::size_t size = 0;
    if (essence == Essence::kVideo) {
        size = VideoPacketBytes(payload);
    } else if (payload.size() > maxUdpBytes) {
        const std::size_t most = payload.size() - kRtpBytes < kMostSegmentBytes ? payload.size() - kRtpBytes
                                                                               : kMostSegmentBytes;
        for (std::size_t at = kRtpBytes + 1; at <= most && size == 0; ++at)
            if (Continues(payload, at, 1)) size = at;
    }
    if (size <= kRtpBytes || size > kMostSegmentBytes || size >= payload.size()) return false;
    // Strict: every segment's header, or the datagram is taken whole.
    const std::size_t count = (payload.size() + size - 1) / size;
    if (payload.size() - (count - 1) * size <= kRtpBytes) return false;
    for (std::size_t k = 1; k < count; ++k)
        if (!Continues(payload, k * size, k)) return false;
    for (std::size_t k = 0; k < count; ++k) segments.push_back(payload.subspan(k * size, k + 1 < count ? size : payload.size() - k * size));
    return true;
}

}  // namespace kestrum::analyze
