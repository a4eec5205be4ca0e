/*
 * Decides whether a picture, a slice of audio or a VBI line fits the output's entry, and answers
 * with a result code. Each check asks for an open frame first, then compares the arguments with
 * limits computed from the entry, and tests the data pointer last, so a call with both a wrong
 * size and a null pointer gets E_INVALIDARG.
 */
#include "outputs/common/queue/put_rules.h"

#include <algorithm>

#include "outputs/common/format/format_math.h"

namespace kestrum::outputs {

HRESULT CheckPicture(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                     std::int32_t pitch, std::int32_t format, bool fieldCall, std::int32_t field) {
    if (!frameOpen) return E_UNEXPECTED;
    // Equal flags mean a mismatch: a field call on a progressive output, or a frame call on an
    // interlaced one.
    if (fieldCall == IsProgressive(entry.video)) return E_INVALIDARG;  // frames for progressive, fields else
    if (fieldCall && field != 0 && field != 1) return E_INVALIDARG;
    if (format != kVideoFormat8Bit422 && !(format == kVideoFormat16Bit && entry.offers16Bit)) return E_INVALIDARG;
    // Rows must be packed without padding: 1920 pixels at 2 bytes need a pitch of exactly 3840.
    if (pitch != PitchBytes(entry.video, format)) return E_INVALIDARG;
    if (size != PictureBytes(entry.video, format)) return E_INVALIDARG;
    if (!data && size > 0) return E_POINTER;
    return S_OK;
}

HRESULT CheckAudio(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                   std::uint32_t channelMask) {
    if (!frameOpen) return E_UNEXPECTED;
    const std::int32_t channels = entry.audio.channels;
    if (size < 0) return E_INVALIDARG;
    // An empty slice passes before the mask and pointer are looked at, so it may come with null
    // data.
    if (size == 0) return S_OK;
    if (channels <= 0) return E_INVALIDARG;
    const std::int64_t frameBytes = SampleFrameBytes(channels);
    if (size % frameBytes != 0) return E_INVALIDARG;
    const std::uint32_t needed = ChannelMask(channels);
    // Extra bits are ignored: for 2 channels 0x3 and 0xFF pass, 0x1 does not.
    if ((channelMask & needed) != needed) return E_INVALIDARG;
    // Rates below 48000 share its limit of 96000 sample frames.
    const std::int64_t maxSampleFrames =
        kMaxAudioSliceSeconds * std::max<std::int64_t>(entry.audio.sampleRate, 48000);
    if (size / frameBytes > maxSampleFrames) return E_INVALIDARG;
    if (!data) return E_POINTER;
    return S_OK;
}

HRESULT CheckVbiLine(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                     std::int32_t format, std::int32_t line, std::int32_t field) {
    if (!frameOpen) return E_UNEXPECTED;
    if (format != kVbiFormat8Bit && !(format == kVbiFormat10Bit && entry.vbiTenBit != 0)) return E_INVALIDARG;
    if (field != 0 && field != 1) return E_INVALIDARG;
    const std::int32_t lines = VbiLinesOfField(entry.video, entry.vbiLinesField1, entry.vbiLinesField2, field);
    if (line < 0 || line >= lines) return E_INVALIDARG;
    const std::int32_t vbiWidth = entry.vbiWidth.value_or(entry.video.width);
    if (size <= 0 || size > MaxVbiLineBytes(vbiWidth, format)) return E_INVALIDARG;
    if (format == kVbiFormat10Bit && size % 2 != 0) return E_INVALIDARG;
    if (!data) return E_POINTER;
    return S_OK;
}

}  // namespace kestrum::outputs
