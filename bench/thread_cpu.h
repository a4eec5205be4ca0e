// CPU time of this process and of its threads, from the kernel's accounting.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrum::bench {

using ThreadId = std::int64_t;  // the kernel's thread id (as gettid gives it)

// Ids of the threads of this process now, ascending.
std::vector<ThreadId> ProcessThreads();

// The ids in `now` that are not in `before`, ascending. Both ascending.
std::vector<ThreadId> NewThreads(const std::vector<ThreadId>& before, const std::vector<ThreadId>& now);

// CPU time a thread of this process has used, in nanoseconds: the scheduler's
// exact run time when the kernel keeps it, else user plus system time in
// clock ticks. -1 when the thread is gone.
std::int64_t ThreadCpuNs(ThreadId thread);

// CPU time of the whole process (all threads, ended ones included).
std::int64_t ProcessCpuNs();

// CPU time every processor of the machine has spent busy (anything but idle
// and waiting for I/O) since boot, from /proc/stat, in clock ticks turned
// into nanoseconds; -1 when it cannot be read.
std::int64_t MachineBusyNs();

}  // namespace kestrum::bench
