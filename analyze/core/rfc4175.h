// RFC 4175 (SMPTE ST 2110-20) depacketising of YCbCr 4:2:2 video, 8 or 10
// bits: the payload header (extended sequence number, then 6-byte sample row
// data headers: length, F bit and row number, C bit and offset) and the rows
// each segment fills. Rows count within the picture: within the field when
// interlaced (the F bit says which), within the frame otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::analyze {

struct RowSegment {
    std::uint16_t lengthBytes = 0;
    bool secondField = false;
    std::uint16_t row = 0;
    std::uint16_t offsetPixels = 0;
    std::span<const std::uint8_t> data;
};

inline constexpr std::size_t kMaxSegmentsPerPacket = 16;

struct VideoPayload {
    std::uint16_t extendedSequence = 0;
    std::size_t segmentCount = 0;
    RowSegment segments[kMaxSegmentsPerPacket];
};

// False when the headers run past the payload or name more data than it has.
bool ParseVideoPayload(std::span<const std::uint8_t> payload, VideoPayload& out);

// Bytes of a pixel group (two pixels): 4 at 8 bits, 5 at 10 bits; 0 else.
std::uint32_t PixelGroupBytes(std::uint32_t depth);

// One picture being put together from its segments, row by row, in the
// packed form of the wire.
class PictureRows {
public:
    PictureRows(std::uint32_t width, std::uint32_t rows, std::uint32_t depth);
    void Clear();
    // False when the segment falls outside the picture or is not whole pixel groups.
    bool Add(const RowSegment& segment);
    bool Complete() const { return bytesFilled_ == rowBytes_ * rows_; }
    std::uint64_t BytesFilled() const { return bytesFilled_; }
    // Whether every row equals row 0, and row 0 unpacked to the shared wipe
    // reader's pixel layouts (format 2 at 8 bits, format 9 at 10 bits).
    bool RowsEqual() const;
    void FirstRowForReader(std::vector<std::uint8_t>& out, std::int32_t& readerFormat) const;
    std::uint32_t Width() const { return width_; }
    std::uint32_t Rows() const { return rows_; }

private:
    std::uint32_t width_;
    std::uint32_t rows_;
    std::uint32_t depth_;
    std::uint64_t rowBytes_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bytesFilled_ = 0;
};

}  // namespace kestrum::analyze
