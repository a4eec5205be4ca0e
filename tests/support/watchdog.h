// Ends the process with a message when the scope it guards has not ended in
// time. A call that blocks (on a FIFO with no writer, say) cannot be joined or
// cancelled, so a regression must fail the run instead of hanging it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Sanitizer builds run slower; the suites say how much slower.
#ifdef KESTRUM_TEST_SLOWDOWN
inline constexpr int kWatchdogSlowdown = KESTRUM_TEST_SLOWDOWN;
#else
inline constexpr int kWatchdogSlowdown = 1;
#endif

class Watchdog {
public:
    // Made before stderr is captured, the message still reaches the real
    // stderr: the capture's file is never read when the process ends here.
    Watchdog(std::string what, int limitSeconds)
        : reportFd_(dup(STDERR_FILENO)), thread_([this, what = std::move(what), limitSeconds] {
              const int seconds = limitSeconds * kWatchdogSlowdown;
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) return;
              char message[512];
              const int length = std::snprintf(message, sizeof message, "watchdog: %s did not return within %d s\n",
                                               what.c_str(), seconds);
              if (length > 0)
                  (void)!write(reportFd_ >= 0 ? reportFd_ : STDERR_FILENO, message,
                               static_cast<unsigned>(std::min<int>(length, sizeof message - 1)));
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
        if (reportFd_ >= 0) close(reportFd_);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    int reportFd_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;  // last, so it starts after the members it uses
};
