#include "bench/played_gaps.h"

#include <algorithm>

namespace kestrum::bench {

void PlayedGaps::Collect(const virtual_output::OpenedOutput& output) {
    for (const virtual_output::PlayedFrame& frame : output.PlayedFrames()) {
        if (m_lastPosition && frame.position <= *m_lastPosition) {
            continue;  // taken by an earlier call
        }
        ++m_framesPlayed;
        if (!m_firstPosition) {
            m_firstPosition = frame.position;
        }
        if (m_lastPosition) {
            // Each position strictly between two played frames went out empty.
            m_missing += frame.position - *m_lastPosition - 1;
            if (m_markPosition) {
                const std::uint64_t lastBefore = std::max(*m_lastPosition, *m_markPosition);
                if (frame.position > lastBefore + 1) {
                    m_missingAfterMark += frame.position - lastBefore - 1;
                }
            }
        }
        m_lastPosition = frame.position;
    }
}

}  // namespace kestrum::bench
