// What a playout derives from the output's formats: picture geometry, the VBI
// line, the delay in frames and the channel mask. Plain values in and out, so
// every rule is tested without an output or a dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playout/output_library.h"

namespace kestrum::playout {

struct PictureGeometry {
    bool progressive;
    bool firstFieldFlag;  // which field is filled first; true for progressive pictures
    std::int32_t width;
    std::int32_t lines;   // lines of the frame (progressive) or of one field (interlaced)
    bool hd;              // more than 600 lines in the frame
};

// Both progressive markers strictly below 0.001 (NaN is not below).
bool IsProgressive(const VideoFormat& format);

PictureGeometry DerivePictureGeometry(const VideoFormat& format);

// A picture the wipe can be drawn on: a width of at least 1 (2 when
// interlaced, since the wipe moves over half-lines), at least one line, a
// finite positive frame rate, and a 16-bit picture whose size fits the
// library's 32-bit size arguments.
bool PictureUsable(const PictureGeometry& geometry, double frameRate);

// Bytes of the picture buffer: one 16-bit picture, and never less than the
// room the keep-alive line needs, whatever the picture's size: 58 pixels of
// 4 bytes, the narrowest VBI line that holds the 29-word 10-bit packet.
inline constexpr std::size_t kMinLineBufferBytes = 232;
std::size_t PictureBufferBytes(const PictureGeometry& geometry);

// The VBI line carrying the keep-alive packet: the smallest of 16, the first
// field's line count - 1 and, when interlaced, the second field's count - 1.
// Negative: no VBI line is sent.
std::int32_t ChooseVbiLine(std::int32_t field1Lines, std::int32_t field2Lines, bool progressive);

// Keeps the VBI line within the picture buffer: a negative width counts as 0,
// and the 10-bit line (4 bytes a pixel) must fit `bufferBytes`.
std::int32_t ClampVbiWidth(std::int32_t vbiWidth, std::size_t bufferBytes);

// Frames of delay for the delay list's entry `delayIndex` (0 = 50 ms, ...,
// 4 = 250 ms); an exact half rounds down, and never fewer than 3 frames.
// A frame rate that is not finite and positive gives the minimum.
inline constexpr std::int32_t kMinDelayFrames = 3;
std::int32_t DelayFrames(double frameRate, std::int32_t delayIndex);

// Bit c set for each channel c below `channels`; 32 or more set all bits.
std::uint32_t ChannelMask(std::int32_t channels);

}  // namespace kestrum::playout
