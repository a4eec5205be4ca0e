// The arithmetic of an output's formats, written once for the put checks, the
// signal checks and the capture: picture shape, pitches and sizes, fields,
// audio cadence and VBI room. Everything is 64-bit so that no malformed record
// can overflow it.
#pragma once

#include <cstdint>

#include "playout/output_library.h"

namespace kestrum::outputs {

// Both markers below 0.001 (strictly; NaN is not below) mean progressive.
bool IsProgressive(const VideoFormat& video);

// More than 600 lines in the frame: ancillary data goes in every other byte
// or word of a VBI line.
bool IsHd(const VideoFormat& video);

// The field index that is sent first: 1 when the field-order flag is set.
std::int32_t FirstField(const VideoFormat& video);

// Lines of one picture: the frame's height when progressive, half of it
// (toward zero) for a field.
std::int64_t LinesPerPicture(const VideoFormat& video);

// 2 for format 2, 4 for format 9, 0 for any other code.
std::int64_t BytesPerPixel(std::int32_t videoFormat);
std::int64_t PitchBytes(const VideoFormat& video, std::int32_t videoFormat);
std::int64_t PictureBytes(const VideoFormat& video, std::int32_t videoFormat);

// Wipe positions run over [0, modulus): the width for frames, the even part of
// the width for fields. One frame moves the edge by `step` (1 or 2) positions.
std::int64_t WipeModulus(const VideoFormat& video);
std::int64_t WipeStepPerFrame(const VideoFormat& video);

// Bit c for every channel c below `channels`; all 32 bits from 32 channels on.
std::uint32_t ChannelMask(std::int32_t channels);
std::int64_t SampleFrameBytes(std::int32_t channels);  // 2 x channels

// Sample frames per video frame; 0 when either rate is not a positive number.
double SampleFramesPerFrame(std::int32_t sampleRate, double frameRate);
// Whether `count` is the floor or the ceiling of `perFrame` (any count fits
// when perFrame is 0).
bool SampleCountFits(std::uint64_t count, double perFrame);

// The 400 Hz tone's period in sample frames (sample rate / 400), 0 below 400.
std::int32_t TonePeriod(std::int32_t sampleRate);

// VBI lines of a field. Progressive pictures have one VBI area, the first
// count, whichever field index the line names.
std::int32_t VbiLinesOfField(const VideoFormat& video, std::int32_t field1Lines, std::int32_t field2Lines,
                             std::int32_t field);
// Largest VBI line in bytes: 2 x width for format 0, 4 x width for format 2.
std::int64_t MaxVbiLineBytes(std::int32_t vbiWidth, std::int32_t vbiFormat);

}  // namespace kestrum::outputs
