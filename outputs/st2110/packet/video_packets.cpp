#include "outputs/st2110/packet/video_packets.h"

#include <cstring>

#include "outputs/st2110/packet/rtp_header.h"

namespace kestrum::st2110 {

std::size_t PgroupBytes(std::uint8_t depth) {
    return depth == 8 ? 4 : depth == 10 ? 5 : 0;
}

std::size_t RowBytes(const VideoPictureShape& shape) {
    return static_cast<std::size_t>(shape.width / 2) * PgroupBytes(shape.depth);
}

std::vector<VideoPacketLayout> PlanVideoPackets(const VideoPictureShape& shape, std::size_t maxPayloadBytes) {
    std::vector<VideoPacketLayout> packets;
    const std::size_t pgroup = PgroupBytes(shape.depth);
    if (pgroup == 0 || shape.width == 0 || shape.width % 2 != 0 || shape.rows == 0) return packets;
    if (maxPayloadBytes < kVideoHeaderBytes - kRtpHeaderBytes + pgroup) return packets;
    if (shape.rows > 0x7FFF || shape.width > 0x7FFF) return packets;
    const std::size_t maxPgroups = (maxPayloadBytes - (kVideoHeaderBytes - kRtpHeaderBytes)) / pgroup;
    const std::size_t rowPgroups = shape.width / 2;
    const std::size_t perRow = (rowPgroups + maxPgroups - 1) / maxPgroups;
    const std::size_t base = rowPgroups / perRow;
    const std::size_t extra = rowPgroups % perRow;  // the first `extra` packets take one more
    packets.reserve(perRow * shape.rows);
    const std::size_t rowBytes = RowBytes(shape);
    for (std::uint32_t row = 0; row < shape.rows; ++row) {
        std::size_t pgroupAt = 0;
        for (std::size_t k = 0; k < perRow; ++k) {
            const std::size_t count = base + (k < extra ? 1 : 0);
            VideoPacketLayout layout;
            layout.row = row;
            layout.pixelOffset = static_cast<std::uint32_t>(pgroupAt * 2);
            layout.dataOffset = row * rowBytes + pgroupAt * pgroup;
            layout.dataBytes = static_cast<std::uint16_t>(count * pgroup);
            packets.push_back(layout);
            pgroupAt += count;
        }
    }
    packets.back().marker = true;
    return packets;
}

void WriteVideoHeaders(std::uint8_t* out, const VideoPacketLayout& layout, bool secondField, std::uint8_t payloadType,
                       std::uint32_t sequence, std::uint32_t timestamp, std::uint32_t ssrc) {
    WriteRtpHeader(out, layout.marker, payloadType, static_cast<std::uint16_t>(sequence), timestamp, ssrc);
    out[12] = static_cast<std::uint8_t>(sequence >> 24);
    out[13] = static_cast<std::uint8_t>(sequence >> 16);
    out[14] = static_cast<std::uint8_t>(layout.dataBytes >> 8);
    out[15] = static_cast<std::uint8_t>(layout.dataBytes);
    out[16] = static_cast<std::uint8_t>((secondField ? 0x80 : 0) | ((layout.row >> 8) & 0x7F));
    out[17] = static_cast<std::uint8_t>(layout.row);
    out[18] = static_cast<std::uint8_t>((layout.pixelOffset >> 8) & 0x7F);  // continuation bit 0: one row a packet
    out[19] = static_cast<std::uint8_t>(layout.pixelOffset);
}

std::vector<std::uint8_t> BuildVideoPacket(const VideoPacketLayout& layout, bool secondField, std::uint8_t payloadType,
                                           std::uint32_t sequence, std::uint32_t timestamp, std::uint32_t ssrc,
                                           std::span<const std::uint8_t> packedPicture) {
    if (layout.dataOffset + layout.dataBytes > packedPicture.size()) return {};
    std::vector<std::uint8_t> packet(kVideoHeaderBytes + layout.dataBytes);
    WriteVideoHeaders(packet.data(), layout, secondField, payloadType, sequence, timestamp, ssrc);
    std::memcpy(packet.data() + kVideoHeaderBytes, packedPicture.data() + layout.dataOffset, layout.dataBytes);
    return packet;
}

}  // namespace kestrum::st2110
