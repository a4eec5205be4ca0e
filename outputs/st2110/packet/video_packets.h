// RFC 4175 as ST 2110-20 uses it for 4:2:2 video: pixel groups of two pixels
// (Cb Y0 Cr Y1), 4 bytes at 8 bits, 5 bytes at 10 bits. Each packet carries
// one segment of one row; a row is cut into as few packets as the payload
// limit allows, all of nearly equal size (a general packing mode layout that
// every receiver takes). Rows count within the field for interlaced video,
// the F bit says which field, and the marker is set on the last packet of
// each field or frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::st2110 {

// RTP header, extended sequence number, one sample row data header.
inline constexpr std::size_t kVideoHeaderBytes = 12 + 2 + 6;

struct VideoPictureShape {
    std::uint32_t width = 0;  // pixels, even
    std::uint32_t rows = 0;   // rows of this picture (a field's rows when interlaced)
    std::uint8_t depth = 8;   // 8 or 10
    bool secondField = false;
};

// Bytes of one pixel group and of one row of pixel groups.
std::size_t PgroupBytes(std::uint8_t depth);
std::size_t RowBytes(const VideoPictureShape& shape);

// One packet of a picture: where its data sits in the packed picture (rows
// of RowBytes, back to back) and what its headers say.
struct VideoPacketLayout {
    std::uint32_t row = 0;
    std::uint32_t pixelOffset = 0;
    std::size_t dataOffset = 0;
    std::uint16_t dataBytes = 0;
    bool marker = false;
};

// The packets of a picture whose UDP payloads stay within maxPayloadBytes.
// Empty when the shape is not one this packetiser takes (odd width, depth not
// 8 or 10, no rows) or the limit cannot hold one pixel group.
std::vector<VideoPacketLayout> PlanVideoPackets(const VideoPictureShape& shape, std::size_t maxPayloadBytes);

// Writes the 20 header bytes of `layout` (RTP header, extended sequence number,
// the row's header with continuation bit 0).
void WriteVideoHeaders(std::uint8_t* out, const VideoPacketLayout& layout, bool secondField, std::uint8_t payloadType,
                       std::uint32_t sequence, std::uint32_t timestamp, std::uint32_t ssrc);

// The whole packet, for tests and for senders that copy.
std::vector<std::uint8_t> BuildVideoPacket(const VideoPacketLayout& layout, bool secondField, std::uint8_t payloadType,
                                           std::uint32_t sequence, std::uint32_t timestamp, std::uint32_t ssrc,
                                           std::span<const std::uint8_t> packedPicture);

}  // namespace kestrum::st2110
