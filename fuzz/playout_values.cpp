/*
 * Derives a playout's starting values from the output records through the playout rules, and
 * checks each against an expectation worked out here. DerivePlayoutValues follows the
 * dependencies: the geometry sets the buffer size, which in turn limits the VBI width. Most checks
 * also run when the picture is unusable, so they have to cope with zero, negative and non-finite
 * record fields.
 */
#include "fuzz/playout_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "fuzz/fuzz_check.h"

namespace kestrum::fuzz {
namespace {

using playout::PictureGeometry;

void CheckGeometry(const VideoFormat& video, const PictureGeometry& geometry) {
    // Both markers must be below 0.001; a NaN fails the comparison and so counts as interlaced.
    const bool progressive = video.progressiveMarkerA < 0.001 && video.progressiveMarkerB < 0.001;
    FUZZ_CHECK(geometry.progressive == progressive);
    FUZZ_CHECK(geometry.width == video.width);
    FUZZ_CHECK(geometry.lines == (progressive ? video.height : video.height / 2));
    // Judged by the full height, not the lines of a field: 1080 interlaced has 540 lines and is
    // hd, 576 interlaced has 288 and is not.
    FUZZ_CHECK(geometry.hd == (video.height > 600));
    FUZZ_CHECK(geometry.firstFieldFlag == (progressive || video.fieldOrder != 0));
}

void CheckPictureBuffer(const PictureGeometry& geometry, bool usable, double frameRate, std::size_t bufferBytes) {
    // Room for the longest keep-alive line (116 bytes) whatever the picture.
    FUZZ_CHECK(bufferBytes >= playout::kMinLineBufferBytes);
    FUZZ_CHECK(bufferBytes >= 116);
    if (!usable) return;
    FUZZ_CHECK(geometry.width >= (geometry.progressive ? 1 : 2));
    FUZZ_CHECK(geometry.lines >= 1);
    FUZZ_CHECK(std::isfinite(frameRate) && frameRate > 0.0);
    // Both at least 1 and below 2^31, so the pixel count fits 64 bits.
    const std::int64_t pixels = std::int64_t{geometry.width} * geometry.lines;
    // Keeps the size at 4 bytes per pixel within a signed 32-bit count: at most 536870911 pixels,
    // or 2147483644 bytes.
    FUZZ_CHECK(pixels <= std::numeric_limits<std::int32_t>::max() / 4);
    const auto expected = std::max(static_cast<std::size_t>(pixels) * 4, playout::kMinLineBufferBytes);
    FUZZ_CHECK(bufferBytes == expected);
}

// The smallest of 16, field 1's count - 1 and, interlaced, field 2's count - 1,
// never below -1; worked out in 64 bits so no count can overflow it.
std::int32_t ExpectedVbiLine(const VbiFormatValues& vbi, bool progressive) {
    std::int64_t line = 16;
    line = std::min<std::int64_t>(line, std::int64_t{vbi.field1Lines} - 1);
    if (!progressive) line = std::min<std::int64_t>(line, std::int64_t{vbi.field2Lines} - 1);
    return static_cast<std::int32_t>(std::max<std::int64_t>(line, -1));
}

void CheckVbiWidth(std::int32_t reported, std::int32_t clamped, std::size_t bufferBytes) {
    // Comes before the cast below, which would turn a negative width into a huge one.
    FUZZ_CHECK(clamped >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(clamped) * 4 <= bufferBytes);
    // A width that already fits must come through unchanged: with 400 bytes, any from 0 to 100.
    // For other widths only the two bounds above are checked.
    if (reported >= 0 && static_cast<std::size_t>(reported) * 4 <= bufferBytes) FUZZ_CHECK(clamped == reported);
}

void CheckDelayFrames(double frameRate, const std::array<std::int32_t, kDelayChoices>& delayFrames) {
    for (std::int32_t index = 0; index < kDelayChoices; ++index) {
        const std::int32_t frames = delayFrames[static_cast<std::size_t>(index)];
        FUZZ_CHECK(frames >= playout::kMinDelayFrames);
        // A longer delay never gives fewer frames.
        if (index > 0) FUZZ_CHECK(frames >= delayFrames[static_cast<std::size_t>(index - 1)]);
        // At 25 frames per second, index 1 gives 2.5 + 0.499 = 2.999 and falls to the minimum,
        // while index 4 gives 6.25 + 0.499 = 6.749 and truncates to 6.
        const double exact = frameRate * 0.05 * static_cast<double>(index + 1) + 0.499;
        // The upper bound keeps the cast defined; beyond it only the minimum and the ordering are
        // checked.
        if (exact >= 3.0 && exact < 2147483647.0) FUZZ_CHECK(frames == static_cast<std::int32_t>(exact));
        // Written as a negation so that a NaN from the frame rate also expects the minimum.
        if (!(exact >= 3.0)) FUZZ_CHECK(frames == playout::kMinDelayFrames);
    }
}

void CheckChannelMask(std::int32_t channels, std::uint32_t mask) {
    const std::int32_t expectedBits = std::clamp(channels, 0, 32);
    FUZZ_CHECK(std::popcount(mask) == expectedBits);
    // The set bits are the low ones: bit c for each channel c.
    FUZZ_CHECK(expectedBits == 32 || (mask >> expectedBits) == 0);
}

}  // namespace

PlayoutValues DerivePlayoutValues(const OutputRecords& records) {
    PlayoutValues values{};
    values.geometry = playout::DerivePictureGeometry(records.video);
    CheckGeometry(records.video, values.geometry);

    values.pictureUsable = playout::PictureUsable(values.geometry, records.video.frameRate);
    values.bufferBytes = playout::PictureBufferBytes(values.geometry);
    CheckPictureBuffer(values.geometry, values.pictureUsable, records.video.frameRate, values.bufferBytes);

    values.vbiLine = playout::ChooseVbiLine(records.vbi.field1Lines, records.vbi.field2Lines,
                                            values.geometry.progressive);
    FUZZ_CHECK(values.vbiLine == ExpectedVbiLine(records.vbi, values.geometry.progressive));

    values.vbiWidth = playout::ClampVbiWidth(records.vbi.width, values.bufferBytes);
    CheckVbiWidth(records.vbi.width, values.vbiWidth, values.bufferBytes);

    for (std::int32_t index = 0; index < kDelayChoices; ++index) {
        values.delayFrames[static_cast<std::size_t>(index)] = playout::DelayFrames(records.video.frameRate, index);
    }
    CheckDelayFrames(records.video.frameRate, values.delayFrames);

    values.channelMask = playout::ChannelMask(records.audio.channels);
    CheckChannelMask(records.audio.channels, values.channelMask);
    return values;
}

}  // namespace kestrum::fuzz
