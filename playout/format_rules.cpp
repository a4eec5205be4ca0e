/*
 * Reduces the formats an output reports to the plain numbers a playout runs on. Some results build
 * on others: the derived geometry must pass PictureUsable before PictureBufferBytes sizes it, and
 * that size then bounds the VBI width. The functions share no state, so order matters only through
 * the values handed on.
 */
#include "playout/format_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrum::playout {

namespace {
constexpr double kProgressiveMarkerLimit = 0.001;
constexpr std::int32_t kHdLineThreshold = 600;
constexpr std::int32_t kHighestVbiLine = 16;
constexpr std::int64_t kBytesPer16BitPixel = 4;
}  // namespace

bool IsProgressive(const VideoFormat& format) {
    return format.progressiveMarkerA < kProgressiveMarkerLimit && format.progressiveMarkerB < kProgressiveMarkerLimit;
}

PictureGeometry DerivePictureGeometry(const VideoFormat& format) {
    PictureGeometry geometry{};
    geometry.progressive = IsProgressive(format);
    geometry.firstFieldFlag = geometry.progressive || format.fieldOrder != 0;
    geometry.width = format.width;
    geometry.lines = geometry.progressive ? format.height : format.height / 2;
    // Judged on the whole frame, not on the lines above: 1080 interlaced has 540 lines a field and
    // still counts as HD.
    geometry.hd = format.height > kHdLineThreshold;
    return geometry;
}

bool PictureUsable(const PictureGeometry& geometry, double frameRate) {
    const std::int32_t minWidth = geometry.progressive ? 1 : 2;
    if (geometry.width < minWidth || geometry.lines < 1) return false;
    if (!std::isfinite(frameRate) || frameRate <= 0.0) return false;
    // Both are between 1 and 2^31 here, so the product fits in 64 bits.
    const std::int64_t pixels = std::int64_t{geometry.width} * geometry.lines;
    // The limit is divided because the pixel count can near 2^62, where multiplying by 4 would
    // overflow; at most 536870911 pixels pass.
    return pixels <= std::numeric_limits<std::int32_t>::max() / kBytesPer16BitPixel;
}

std::size_t PictureBufferBytes(const PictureGeometry& geometry) {
    const auto bytes = static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.lines) *
                       static_cast<std::size_t>(kBytesPer16BitPixel);
    return std::max(bytes, kMinLineBufferBytes);
}

std::int32_t ChooseVbiLine(std::int32_t field1Lines, std::int32_t field2Lines, bool progressive) {
    // In 64 bits, so a count of INT32_MIN cannot wrap to a huge line.
    std::int64_t line = kHighestVbiLine;
    if (field1Lines <= line) line = std::int64_t{field1Lines} - 1;
    // Compared with the line already lowered, so the smaller count wins: 10 and 9 give 9, then 8.
    if (!progressive && field2Lines <= line) line = std::int64_t{field2Lines} - 1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(line, -1));
}

std::int32_t ClampVbiWidth(std::int32_t vbiWidth, std::size_t bufferBytes) {
    const auto maxWidth = static_cast<std::int64_t>(bufferBytes / kBytesPer16BitPixel);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(vbiWidth, 0, maxWidth));
}

std::int32_t DelayFrames(double frameRate, std::int32_t delayIndex) {
    // Adding 0.499 before the truncation rounds to nearest with halves down: 30 frames per second
    // at index 2 is 4.5, becomes 4.999 and gives 4.
    const double frames = frameRate * 0.05 * static_cast<double>(delayIndex + 1) + 0.499;
    // Out-of-range values (NaN, infinities, absurd rates) cannot be truncated
    // into 32 bits; they fall back to the bounds.
    if (!(frames >= static_cast<double>(kMinDelayFrames))) return kMinDelayFrames;
    if (frames >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(frames);
}

std::uint32_t ChannelMask(std::int32_t channels) {
    if (channels <= 0) return 0;
    // Shifting a 32-bit value by 32 or more is undefined, so the full mask is answered before the
    // shift.
    if (channels >= 32) return 0xFFFFFFFFu;
    return (1u << channels) - 1u;
}

}  // namespace kestrum::playout
