// The playout's pure rules: what it derives from the output's records
// (picture geometry, the VBI line, the delay in frames, the channel mask),
// the frame pump's one decision, and the texts it shows the operator. Plain
// values in and out, so every rule is tested without an output or a dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "playout/output_library.h"

namespace kestrum::playout {

// ---- Rules from the output's records ----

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

// ---- The frame pump's decision: given the next frame to fill and where the
// output is, is that frame too early, late, close or comfortably ahead? ----

enum class FrameTiming {
    TooEarly,  // more than the delay ahead: nothing to do yet
    Late,      // the output is at or past it: skip to two frames ahead
    Close,     // one or two frames to spare: send, and warn
    Ahead,     // three or more frames to spare: send quietly
};

struct PumpDecision {
    FrameTiming timing;
    // For Late: frames given up, so that the next frame becomes position + 2.
    std::uint64_t skippedFrames;
};

PumpDecision DecideFrame(std::uint64_t nextFrame, std::uint64_t position, std::int32_t delayFrames);

// ---- Texts for the operator: the output lines, the delay label and the
// status line ----

// "<primary name> <secondary name>". A name without its terminating zero ends
// at the end of its room in the record.
std::u16string OutputLineText(const OutputInfo& info);

// "(N frames)"
std::u16string DelayLabelText(std::int32_t delayFrames);

// "Drop N frames, Warning about M frames"
std::u16string StatusText(std::int32_t dropCount, std::int32_t warningCount);

inline constexpr const char16_t* kStatusStartText = u"No drops";

// UTF-16 as UTF-8, for the diagnostic log; an unpaired surrogate becomes U+FFFD.
std::string Utf8Text(std::u16string_view text);

}  // namespace kestrum::playout
