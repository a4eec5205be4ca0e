// The values a playout fixes from the output's records when it starts, each
// worked out by the playout's own rules and checked against what the rule
// promises.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz/output_records.h"
#include "playout/rules.h"

namespace kestrum::fuzz {

inline constexpr std::int32_t kDelayChoices = 5;  // 50 ms .. 250 ms

struct PlayoutValues {
    playout::PictureGeometry geometry;
    bool pictureUsable;
    std::size_t bufferBytes;
    std::int32_t vbiLine;
    std::int32_t vbiWidth;  // clamped to the picture buffer
    std::array<std::int32_t, kDelayChoices> delayFrames;
    std::uint32_t channelMask;
};

PlayoutValues DerivePlayoutValues(const OutputRecords& records);

}  // namespace kestrum::fuzz
