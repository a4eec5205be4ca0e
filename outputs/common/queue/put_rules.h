// What a put call must carry to be taken, the same for every output: the
// result code for a call on an output with `entry`'s formats, checked before
// any of its data is read. S_OK: take it.
//   E_UNEXPECTED  no frame is open (BeginFrame accepted none, or EndFrame came);
//   E_INVALIDARG  the call does not fit the output (kind of picture, format,
//                 pitch, size, field, line, channel mask);
//   E_POINTER     no data where data is needed.
#pragma once

#include <cstdint>

#include "outputs/common/config/output_entry.h"

namespace kestrum::outputs {

// A slice longer than this many seconds of audio is refused.
inline constexpr std::int64_t kMaxAudioSliceSeconds = 2;

// Frames for progressive outputs, fields 0 and 1 for interlaced ones.
HRESULT CheckPicture(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                     std::int32_t pitch, std::int32_t format, bool fieldCall, std::int32_t field);
HRESULT CheckAudio(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                   std::uint32_t channelMask);
HRESULT CheckVbiLine(const OutputEntry& entry, bool frameOpen, const std::uint8_t* data, std::int32_t size,
                     std::int32_t format, std::int32_t line, std::int32_t field);

}  // namespace kestrum::outputs
