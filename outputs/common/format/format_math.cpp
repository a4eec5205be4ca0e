/*
 * Works out sizes, counts and cadences from format values, without keeping any state. The
 * progressive test steers the picture functions: it selects frame or field height, the wipe range
 * and step, and which VBI count applies. Sizes build on one another, from bytes per pixel to pitch
 * to whole picture, so an unknown format code gives zero all the way up.
 */
#include "outputs/common/format/format_math.h"

#include <cmath>

namespace kestrum::outputs {

bool IsProgressive(const VideoFormat& video) {
    return video.progressiveMarkerA < 0.001 && video.progressiveMarkerB < 0.001;
}

bool IsHd(const VideoFormat& video) { return video.height > 600; }

std::int32_t FirstField(const VideoFormat& video) { return video.fieldOrder != 0 ? 1 : 0; }

std::int64_t LinesPerPicture(const VideoFormat& video) {
    const std::int64_t height = video.height;
    return IsProgressive(video) ? height : height / 2;
}

std::int64_t BytesPerPixel(std::int32_t videoFormat) {
    switch (videoFormat) {
        case kVideoFormat8Bit422: return 2;
        case kVideoFormat16Bit: return 4;
        default: return 0;
    }
}

std::int64_t PitchBytes(const VideoFormat& video, std::int32_t videoFormat) {
    return std::int64_t{video.width} * BytesPerPixel(videoFormat);
}

// A 1920 x 1080 interlaced format in kVideoFormat8Bit422 gives 540 lines of 3840 bytes, 2073600
// bytes per field.
std::int64_t PictureBytes(const VideoFormat& video, std::int32_t videoFormat) {
    return LinesPerPicture(video) * PitchBytes(video, videoFormat);
}

std::int64_t WipeModulus(const VideoFormat& video) {
    const std::int64_t width = video.width;
    // Fields step by 2, so an odd width drops its last position: 1921 gives 1920, and even
    // positions stay even across the wrap.
    return IsProgressive(video) ? width : (width / 2) * 2;
}

std::int64_t WipeStepPerFrame(const VideoFormat& video) { return IsProgressive(video) ? 1 : 2; }

std::uint32_t ChannelMask(std::int32_t channels) {
    if (channels <= 0) return 0;
    // Shifting a 32-bit value by 32 is undefined, so the full mask is returned directly.
    if (channels >= 32) return 0xFFFFFFFFu;
    return (1u << channels) - 1u;
}

std::int64_t SampleFrameBytes(std::int32_t channels) { return 2 * std::int64_t{channels}; }

double SampleFramesPerFrame(std::int32_t sampleRate, double frameRate) {
    // The negated comparison is also true for NaN, which a plain test for <= 0 would miss.
    if (sampleRate <= 0 || !(frameRate > 0.0) || !std::isfinite(frameRate)) return 0.0;
    return static_cast<double>(sampleRate) / frameRate;
}

bool SampleCountFits(std::uint64_t count, double perFrame) {
    if (!(perFrame > 0.0)) return true;
    const double n = static_cast<double>(count);
    // At 1601.6 per frame both 1601 and 1602 fit; at exactly 1920 only 1920 does.
    return n == std::floor(perFrame) || n == std::ceil(perFrame);
}

std::int32_t TonePeriod(std::int32_t sampleRate) { return sampleRate >= 400 ? sampleRate / 400 : 0; }

std::int32_t VbiLinesOfField(const VideoFormat& video, std::int32_t field1Lines, std::int32_t field2Lines,
                             std::int32_t field) {
    if (IsProgressive(video)) return field1Lines;
    return field == 0 ? field1Lines : field2Lines;
}

std::int64_t MaxVbiLineBytes(std::int32_t vbiWidth, std::int32_t vbiFormat) {
    switch (vbiFormat) {
        case kVbiFormat8Bit: return 2 * std::int64_t{vbiWidth};
        case kVbiFormat10Bit: return 4 * std::int64_t{vbiWidth};
        default: return 0;
    }
}

}  // namespace kestrum::outputs
