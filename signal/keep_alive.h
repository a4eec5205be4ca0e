// Which pictures carry the keep-alive packet, and with which message number.
//
// A picture carries it when its number is a multiple of 1000; the message
// number is the low 8 bits of number / 1000, so it rises by one per packet
// and wraps from 255 to 0. Progressive pictures are numbered by frame;
// interlaced ones 2 * frame for the field filled first and 2 * frame + 1 for
// the second, so they carry it every 500 frames, on the first call only.
#pragma once

#include <cstdint>

namespace kestrum::signal {

// pictureNumber % 1000 == 0.
bool IsKeepAlivePicture(std::int32_t pictureNumber);

// Low 8 bits of pictureNumber / 1000 (signed division, toward zero).
std::uint8_t KeepAliveMessageNumber(std::int32_t pictureNumber);

// The picture number of a frame, reduced so a 64-bit frame counter never
// overflows it while sending and message number stay exactly as if the
// number had been counted without limit:
//   progressive: frameCounter mod 256000
//   interlaced:  2 * (frameCounter mod 128000) + fieldCall
// (256000 pictures = 256 packets, one whole wrap of the message number.)
// fieldCall is 0 for the first field call of a frame and 1 for the second;
// any non-zero value counts as the second. Ignored when progressive.
// The remainder is the floor remainder, so the result is never negative.
std::int32_t KeepAlivePictureNumber(std::int64_t frameCounter, bool interlaced, int fieldCall);

}  // namespace kestrum::signal
