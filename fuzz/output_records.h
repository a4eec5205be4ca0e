// The records an output hands back when a playout starts, read from a fuzz
// input exactly as the library would leave them in memory, followed by the
// run-time values the worker meets later (positions, counter, clock).
//
// Input layout, little-endian, short inputs padded with zeros:
//   0     1304  OutputInfo
//   1304  40    VideoFormat
//   1344  24    AudioFormat
//   1368  16    VBI format: int32 width, lines of field 1, lines of field 2, 10-bit flag
//   1384  4     int32 wipe position
//   1388  8     uint64 next frame to fill
//   1396  8     uint64 output position
//   1404  8     int64 frame counter
//   1412  8     uint64 clock reading (100-ns ticks since 1601)
#pragma once

#include <cstdint>

#include "fuzz/byte_input.h"
#include "playout/output_library.h"

namespace kestrum::fuzz {

struct VbiFormatValues {
    std::int32_t width;
    std::int32_t field1Lines;
    std::int32_t field2Lines;
    std::int32_t tenBit;
};

struct RunValues {
    std::int32_t wipePosition;
    std::uint64_t nextFrame;
    std::uint64_t position;
    std::int64_t frameCounter;
    std::uint64_t clockTicks;
};

struct OutputRecords {
    OutputInfo info;
    VideoFormat video;
    AudioFormat audio;
    VbiFormatValues vbi;
    RunValues run;
};

inline OutputRecords ReadOutputRecords(ByteInput& input) {
    OutputRecords records{};
    records.info = input.Take<OutputInfo>();
    records.video = input.Take<VideoFormat>();
    records.audio = input.Take<AudioFormat>();
    records.vbi.width = input.Take<std::int32_t>();
    records.vbi.field1Lines = input.Take<std::int32_t>();
    records.vbi.field2Lines = input.Take<std::int32_t>();
    records.vbi.tenBit = input.Take<std::int32_t>();
    records.run.wipePosition = input.Take<std::int32_t>();
    records.run.nextFrame = input.Take<std::uint64_t>();
    records.run.position = input.Take<std::uint64_t>();
    records.run.frameCounter = input.Take<std::int64_t>();
    records.run.clockTicks = input.Take<std::uint64_t>();
    return records;
}

}  // namespace kestrum::fuzz
