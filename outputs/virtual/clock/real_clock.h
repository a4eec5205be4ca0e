// A real-time frame clock: a thread that ticks its target once per frame
// period, against absolute deadlines on the monotonic clock (deadline n =
// anchor + n x period, from the integer n, so no error accumulates). It never
// waits for anything but its deadline, and stops by flag, wake and join.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "outputs/virtual/clock/tick_target.h"

namespace kestrum::virtual_output {

class RealFrameClock {
public:
    // Behind by more than this many periods, the clock jumps instead of
    // ticking through them.
    static constexpr std::uint64_t kMaxCatchUpFrames = 100;

    RealFrameClock(double periodNs, TickTarget& target);
    ~RealFrameClock();
    RealFrameClock(const RealFrameClock&) = delete;
    RealFrameClock& operator=(const RealFrameClock&) = delete;

    // False when no thread could be started.
    bool Start();
    void Stop();
    // Holds the clock; Resume restarts it from that moment, without catching up.
    void Pause();
    void Resume();

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    Clock::time_point Deadline(std::uint64_t n) const;

    const double periodNs_;
    TickTarget& target_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool paused_ = false;
    bool resumed_ = false;
    Clock::time_point anchor_;
    std::thread thread_;
};

}  // namespace kestrum::virtual_output
