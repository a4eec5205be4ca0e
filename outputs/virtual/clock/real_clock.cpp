#include "outputs/virtual/clock/real_clock.h"

#include <cmath>
#include <system_error>

namespace kestrum::virtual_output {

RealFrameClock::RealFrameClock(double periodNs, TickTarget& target) : periodNs_(periodNs), target_(target) {}

RealFrameClock::~RealFrameClock() { Stop(); }

bool RealFrameClock::Start() {
    if (thread_.joinable()) return true;
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        anchor_ = Clock::now();
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void RealFrameClock::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RealFrameClock::Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void RealFrameClock::Resume() {
    {
        std::lock_guard lock(mutex_);
        if (!paused_) return;
        paused_ = false;
        resumed_ = true;
    }
    wake_.notify_all();
}

RealFrameClock::Clock::time_point RealFrameClock::Deadline(std::uint64_t n) const {
    const auto offset = std::llround(static_cast<double>(n) * periodNs_);
    return anchor_ + std::chrono::nanoseconds(offset);
}

void RealFrameClock::Run() {
    std::unique_lock lock(mutex_);
    std::uint64_t ticks = 0;  // periods since the anchor
    while (!stop_) {
        if (paused_) {
            wake_.wait(lock, [this] { return stop_ || !paused_; });
            continue;
        }
        if (resumed_) {
            resumed_ = false;
            anchor_ = Clock::now();
            ticks = 0;
        }
        const Clock::time_point deadline = Deadline(ticks + 1);
        const Clock::time_point now = Clock::now();
        if (now < deadline) {
            wake_.wait_until(lock, deadline);
            continue;  // woken early, stopped or paused: look again
        }
        // Due: this deadline and the whole periods missed since it, counted
        // in one division; the next deadline moves past all of them at once.
        const double lateNs = std::chrono::duration<double, std::nano>(now - deadline).count();
        const auto missed = static_cast<std::uint64_t>(lateNs / periodNs_);
        const std::uint64_t due = missed + 1;
        ticks += due;
        lock.unlock();
        if (due <= kMaxCatchUpFrames) {
            for (std::uint64_t i = 0; i < due; ++i) target_.Tick();  // each position plays its frame
        } else {
            target_.Jump(due);
        }
        lock.lock();
    }
}

}  // namespace kestrum::virtual_output
