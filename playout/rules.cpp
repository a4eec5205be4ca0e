#include "playout/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

namespace kestrum::playout {

namespace {
constexpr double kProgressiveMarkerLimit = 0.001;
constexpr std::int32_t kHdLineThreshold = 600;
constexpr std::int32_t kHighestVbiLine = 16;
// Shared by the size limit, the buffer size and the VBI clamp, which must agree or a line could
// outgrow its buffer.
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
    // Interlaced height is halved, so 1080 gives 540 lines; the HD test below uses the full
    // height, so that picture still counts as HD.
    geometry.lines = geometry.progressive ? format.height : format.height / 2;
    geometry.hd = format.height > kHdLineThreshold;
    return geometry;
}

bool PictureUsable(const PictureGeometry& geometry, double frameRate) {
    const std::int32_t minWidth = geometry.progressive ? 1 : 2;
    if (geometry.width < minWidth || geometry.lines < 1) return false;
    if (!std::isfinite(frameRate) || frameRate <= 0.0) return false;
    // Both are between 1 and 2^31 here, so the product fits in 64 bits.
    const std::int64_t pixels = std::int64_t{geometry.width} * geometry.lines;
    // Dividing the limit avoids multiplying the pixels: at most 536870911 of them pass, and four
    // bytes each still fit in 31 bits.
    return pixels <= std::numeric_limits<std::int32_t>::max() / kBytesPer16BitPixel;
}

std::size_t PictureBufferBytes(const PictureGeometry& geometry) {
    // Widened before multiplying. 1920 by 540 gives 4147200 bytes, while 10 by 5 gives 200 and is
    // raised to 232.
    const auto bytes = static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.lines) *
                       static_cast<std::size_t>(kBytesPer16BitPixel);
    return std::max(bytes, kMinLineBufferBytes);
}

std::int32_t ChooseVbiLine(std::int32_t field1Lines, std::int32_t field2Lines, bool progressive) {
    // In 64 bits, so a count of INT32_MIN cannot wrap to a huge line.
    std::int64_t line = kHighestVbiLine;
    // Lines count from 0, so 17 lines leave 16 usable but 16 lines give 15. The second field is
    // compared with the already lowered value, which keeps the smaller result; a count of 0 gives
    // -1.
    if (field1Lines <= line) line = std::int64_t{field1Lines} - 1;
    if (!progressive && field2Lines <= line) line = std::int64_t{field2Lines} - 1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(line, -1));
}

std::int32_t ClampVbiWidth(std::int32_t vbiWidth, std::size_t bufferBytes) {
    const auto maxWidth = static_cast<std::int64_t>(bufferBytes / kBytesPer16BitPixel);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(vbiWidth, 0, maxWidth));
}

std::int32_t DelayFrames(double frameRate, std::int32_t delayIndex) {
    // Adding 0.499 before truncation rounds to nearest with halves down: at 30 frames per second,
    // index 2 gives 4.5, then 4.999, then 4.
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
    // Shifting a 32-bit value by 32 or more is undefined, so full masks are handled apart. Two
    // channels give 3.
    if (channels >= 32) return 0xFFFFFFFFu;
    return (1u << channels) - 1u;
}

PumpDecision DecideFrame(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames) {
    // Wrapping 64-bit sum, as the output's position is a free-running counter.
    const std::uint64_t latestAllowed = position + static_cast<std::uint64_t>(static_cast<std::int64_t>(delayFrames));
    if (nextFrame > latestAllowed) return {FrameTiming::TooEarly, 0};
    // Tested before the subtraction below, which would wrap for a frame behind the position. With
    // position 100 and delay 5, frame 90 skips 12 to reach 102, 101 and 102 are close, 103 to 105
    // are ahead, and 106 is too early.
    if (nextFrame < position + 1) return {FrameTiming::Late, position + 2 - nextFrame};
    if (nextFrame - position <= 2) return {FrameTiming::Close, 0};
    return {FrameTiming::Ahead, 0};
}

namespace {

// The view points into the caller's record and must not outlive it. The room is checked before
// each read.
std::u16string_view BoundedText(const char16_t* text, std::size_t room) {
    std::size_t length = 0;
    while (length < room && text[length] != u'\0') ++length;
    return {text, length};
}

// The formats below produce ASCII only.
std::u16string WidenAscii(const char* text, int length) {
    std::u16string wide;
    // A negative length is snprintf reporting failure and yields empty text. A truncated result
    // would report more than was written, so callers' buffers must hold their longest text.
    if (length <= 0) return wide;
    wide.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return wide;
}

}  // namespace

std::u16string OutputLineText(const OutputInfo& info) {
    std::u16string line(BoundedText(info.primaryName, kOutputInfoPrimaryUnits));
    line += u' ';
    line += BoundedText(info.secondaryName, kOutputInfoSecondaryUnits);
    return line;
}

std::u16string DelayLabelText(std::int32_t delayFrames) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "(%d frames)", delayFrames);
    return WidenAscii(text, length);
}

std::u16string StatusText(std::int32_t dropCount, std::int32_t warningCount) {
    // Two 11-character numbers make 57 characters, so 80 leaves room.
    char text[80];
    const int length =
        std::snprintf(text, sizeof text, "Drop %d frames, Warning about %d frames", dropCount, warningCount);
    return WidenAscii(text, length);
}

std::string Utf8Text(std::u16string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace kestrum::playout
