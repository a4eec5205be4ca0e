// Frames the output had nothing for once the playout was under way: the gaps
// between consecutive played positions, gathered from the output's record of
// played frames (which keeps only the most recent ones, so it is read every
// few seconds and stitched by position).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::bench {

class PlayedGaps {
public:
    // Takes the frames played since the last call.
    void Collect(const virtual_output::OpenedOutput& output);

    // Gaps at positions above `position` are also counted apart.
    void CountAfter(std::uint64_t position) { m_markPosition = position; }

    std::uint64_t FramesPlayed() const { return m_framesPlayed; }
    std::uint64_t Missing() const { return m_missing; }
    std::uint64_t MissingAfterMark() const { return m_missingAfterMark; }
    std::optional<std::uint64_t> FirstPosition() const { return m_firstPosition; }

private:
    std::optional<std::uint64_t> m_firstPosition;
    std::optional<std::uint64_t> m_lastPosition;
    std::optional<std::uint64_t> m_markPosition;
    std::uint64_t m_framesPlayed = 0;
    std::uint64_t m_missing = 0;
    std::uint64_t m_missingAfterMark = 0;
};

}  // namespace kestrum::bench
