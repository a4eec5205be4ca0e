// What a playout's priority raise chooses, apart from what the system then
// grants: pure functions of the system's figures, so each rule is tested on
// its own whatever the test machine permits.
#pragma once

#include <cstdint>

// The real-time priority asked for, kept within the range the policy offers
// (SCHED_FIFO: sched_get_priority_min .. sched_get_priority_max).
int ClampRealtimePriority(int asked, int lowest, int highest);

// The strongest (lowest) nice value an unprivileged thread may take under a
// soft RLIMIT_NICE of `limit`: setrlimit(2) maps a limit r to a nice ceiling
// of 20 - r, so 0 and 1 allow no raise below 19 and 40 or more (also
// RLIM_INFINITY) allow -20.
int NiceFloorForLimit(std::uint64_t limit);

// Only a lower nice value than the one the thread runs at is a raise; the
// same value or a weaker one leaves the thread as it was.
bool IsNiceRaise(int candidate, int current);
