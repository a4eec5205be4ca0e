// Sleeping to a deadline and saying how late the wake-up came, for threads
// that pace against absolute times (a sender's packets): they plan what a
// late wake-up costs from what they are told, never from a guess.
#pragma once

#include <cstdint>

namespace kestrum::kernel {

enum class DeadlineClock {
    kMonotonic,  // never goes back; an arbitrary origin
    kTai,        // the system's TAI clock, nanoseconds since 1970 (Windows has none: its UTC clock)
};

std::int64_t DeadlineClockNowNs(DeadlineClock clock);

// Sleeps until `deadlineNs` on `clock` and returns how long after the
// deadline the thread ran again (0 or more; negative when a signal ended
// the sleep early). A deadline already past returns at once.
std::int64_t SleepUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs);

// The same without giving up the processor: for waits shorter than a
// wake-up's lateness.
std::int64_t SpinUntilDeadline(DeadlineClock clock, std::int64_t deadlineNs);

// Asks the system to end the calling thread's timed sleeps as close to
// their deadlines as it can (Linux: a timer slack of 1 ns instead of 50 us),
// for as long as the thread runs.
void AskForPreciseWakeups();

// Makes the next SleepUntilDeadline, in whichever thread, end `extraNs`
// after its deadline, as a thread held up by the system would; for tests.
void DelayNextDeadlineSleepForTesting(std::int64_t extraNs);
// The delay asked for and not yet taken, which the caller then takes (0
// almost always); each platform's sleep adds it.
std::int64_t TakeDeadlineSleepDelay();

}  // namespace kestrum::kernel
