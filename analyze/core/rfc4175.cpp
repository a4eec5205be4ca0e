#include "analyze/core/rfc4175.h"

#include <cstring>

#include "playout/output_library.h"

namespace kestrum::analyze {

bool ParseVideoPayload(std::span<const std::uint8_t> payload, VideoPayload& out) {
    out.segmentCount = 0;
    if (payload.size() < 2) return false;
    out.extendedSequence = static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
    std::size_t at = 2;
    bool more = true;
    while (more) {
        if (at + 6 > payload.size() || out.segmentCount == kMaxSegmentsPerPacket) return false;
        RowSegment& segment = out.segments[out.segmentCount++];
        segment.lengthBytes = static_cast<std::uint16_t>(payload[at] << 8 | payload[at + 1]);
        segment.secondField = (payload[at + 2] & 0x80) != 0;
        segment.row = static_cast<std::uint16_t>((payload[at + 2] & 0x7F) << 8 | payload[at + 3]);
        more = (payload[at + 4] & 0x80) != 0;
        segment.offsetPixels = static_cast<std::uint16_t>((payload[at + 4] & 0x7F) << 8 | payload[at + 5]);
        at += 6;
    }
    for (std::size_t i = 0; i < out.segmentCount; ++i) {
        RowSegment& segment = out.segments[i];
        if (at + segment.lengthBytes > payload.size()) return false;
        segment.data = payload.subspan(at, segment.lengthBytes);
        at += segment.lengthBytes;
    }
    return true;
}

std::uint32_t PixelGroupBytes(std::uint32_t depth) {
    if (depth == 8) return 4;
    if (depth == 10) return 5;
    return 0;
}

PictureRows::PictureRows(std::uint32_t width, std::uint32_t rows, std::uint32_t depth)
    : width_(width), rows_(rows), depth_(depth), rowBytes_(std::uint64_t{width / 2} * PixelGroupBytes(depth)) {
    bytes_.assign(static_cast<std::size_t>(rowBytes_ * rows_), 0);
}

void PictureRows::Clear() { bytesFilled_ = 0; }

bool PictureRows::Add(const RowSegment& segment) {
    const std::uint32_t group = PixelGroupBytes(depth_);
    if (group == 0 || segment.row >= rows_ || segment.offsetPixels % 2 != 0 || segment.lengthBytes % group != 0)
        return false;
    const std::uint64_t start = std::uint64_t{segment.offsetPixels} / 2 * group;
    if (start + segment.lengthBytes > rowBytes_) return false;
    std::memcpy(bytes_.data() + segment.row * rowBytes_ + start, segment.data.data(), segment.lengthBytes);
    bytesFilled_ += segment.lengthBytes;
    return true;
}

bool PictureRows::RowsEqual() const {
    for (std::uint32_t row = 1; row < rows_; ++row)
        if (std::memcmp(bytes_.data() + row * rowBytes_, bytes_.data(), static_cast<std::size_t>(rowBytes_)) != 0)
            return false;
    return true;
}

void PictureRows::FirstRowForReader(std::vector<std::uint8_t>& out, std::int32_t& readerFormat) const {
    const std::uint8_t* row = bytes_.data();
    if (depth_ == 8) {  // Cb Y0 Cr Y1: already the reader's byte pairs
        readerFormat = kVideoFormat8Bit422;
        out.assign(row, row + rowBytes_);
        return;
    }
    // 10 bits: Cb Y0 Cr Y1 packed big-endian in 5 bytes; the reader takes
    // each pixel as a little-endian luma word and a colour-difference word,
    // the 10 bits at the top.
    readerFormat = kVideoFormat16Bit;
    out.resize(std::size_t{width_} * 4);
    for (std::uint32_t g = 0; g < width_ / 2; ++g) {
        const std::uint8_t* p = row + g * 5;
        const std::uint64_t bits = std::uint64_t{p[0]} << 32 | std::uint64_t{p[1]} << 24 | std::uint64_t{p[2]} << 16 |
                                   std::uint64_t{p[3]} << 8 | p[4];
        const std::uint16_t words[4] = {
            static_cast<std::uint16_t>((bits >> 30 & 0x3FF) << 6), static_cast<std::uint16_t>((bits >> 20 & 0x3FF) << 6),
            static_cast<std::uint16_t>((bits >> 10 & 0x3FF) << 6), static_cast<std::uint16_t>((bits & 0x3FF) << 6)};
        // pixel 0: Y0, Cb; pixel 1: Y1, Cr
        const std::uint16_t pixels[4] = {words[1], words[0], words[3], words[2]};
        std::uint8_t* to = out.data() + std::size_t{g} * 8;
        for (int i = 0; i < 4; ++i) {
            to[2 * i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
            to[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        }
    }
}

}  // namespace kestrum::analyze
