// Helpers for the reliability suites: a playout driven step by step on the
// stepped virtual output with the pump's invariant checked after every step,
// a reading of what the output played against the frame counter, waits on
// the worker with a bound, and a watchdog that ends a hung test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/playout_fixture.h"

namespace kestrum::testing {

// The named format with its pictures cut to `height` lines: the width (and so
// the wipe's period), the frame rate, the scan, the audio and the VBI lines
// stay, while each picture costs the output's checks little. Long runs use it.
vo::OutputEntry ShortPicture(const char* preset, std::int32_t height = 16);

// Ends the process with a message when the scope it guards has not ended
// within `limitSeconds` (times the build's slowdown under a sanitizer): a
// hung thread cannot be joined, so a test that hangs must not take the whole
// run with it. The message tells a hang (no step made) from a slow machine.
class Watchdog {
public:
    Watchdog(std::string what, double limitSeconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Marks a step of the guarded work as done.
    void Progressed() { steps_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<std::uint64_t> steps_{0};
    std::thread thread_;
};

// How many times slower this build runs than an optimised one: 1, or more
// under a sanitizer (set by the build).
double BuildSlowdown();

// Reads a whole number from the environment, or gives `fallback`.
int EnvironmentCount(const char* name, int fallback);

class ReliabilityTest : public PlayoutTest {
protected:
    // Lists `entries` on the stepped clock from `position`, chooses delay list
    // entry `delayIndex` and prepares everything but the worker; then the
    // frame counter is set to `counterStart`, as if the playout had already
    // run that long.
    void BeginStepped(std::vector<vo::OutputEntry> entries, int delayIndex, std::uint64_t position,
                      std::int64_t counterStart);

    // One step of the pump, then a check that m_nextFrame - m_frameCounter
    // has kept its start value; the step's result.
    std::int32_t PumpOnce();
    // Pumps until a step sends nothing, checking after every step. Frames sent.
    int PumpUntilIdle(int limit = 10000);
    // `ticks` times: the output moves one frame on, then the pump catches up.
    void Ticks(int ticks);

    // The frame counter that belongs to the frame at output `position`.
    std::int64_t CounterAt(std::uint64_t position) const {
        return static_cast<std::int64_t>(position - offset_);
    }
    // m_nextFrame - m_frameCounter, as the playout started (wrapping).
    std::uint64_t Offset() const { return State().m_nextFrame - static_cast<std::uint64_t>(State().m_frameCounter); }

    // Every frame the output played against the frame counter of its
    // position: the wipe edge (frame, or both fields), the tone continuing,
    // the keep-alive packet on exactly the frames whose counter is due and
    // its message number, and the output's own checks clean. `scope` names
    // the run in failures.
    void ExpectSignalFollowsCounter(const std::string& scope) const;

    // Frame positions between the first and the last played frame that were
    // not played.
    std::uint64_t UnplayedBetween() const;

    std::uint64_t offset_ = 0;

private:
    // Reports the first time in a run that the counter left the position,
    // and follows it from there.
    void CheckOffset();
    bool offsetMoved_ = false;
};

}  // namespace kestrum::testing
