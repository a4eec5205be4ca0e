// The playout priority on Linux: SCHED_FIFO where permitted, else the
// strongest nice value.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel/thread.h"
#include "platform/kernel/thread_priority_choice.h"

namespace {

std::atomic<PriorityRefusal> priorityRefusal{PriorityRefusal::kNone};

// The strongest nice value this process's RLIMIT_NICE allows an
// unprivileged thread; without the limit, none stronger than 20 - 0.
int NiceFloorFromLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return NiceFloorForLimit(0);
    return NiceFloorForLimit(static_cast<std::uint64_t>(limit.rlim_cur));
}

// Linux keeps a nice value per thread: PRIO_PROCESS with a thread id sets
// that thread's alone.
bool SetThreadNice(pid_t threadId, int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0; }

}  // namespace

ThreadPriorityGrant RaiseCallingThreadForPlayout(int realtimePriority) {
    ThreadPriorityGrant grant;
    if (realtimePriority <= 0) {
        grant.description = "normal priority (no raise asked for)";
        return grant;
    }
    const PriorityRefusal refusal = priorityRefusal.load();

    const int lowest = sched_get_priority_min(SCHED_FIFO);
    const int highest = sched_get_priority_max(SCHED_FIFO);
    const int priority = ClampRealtimePriority(realtimePriority, lowest, highest);
    int realtimeError = EPERM;
    if (refusal == PriorityRefusal::kNone) {
        sched_param parameters{};
        parameters.sched_priority = priority;
        realtimeError = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    }
    if (realtimeError == 0) {
        grant.priorityClass = ThreadPriorityClass::kRealTime;
        grant.level = priority;
        grant.description = "SCHED_FIFO priority " + std::to_string(priority);
        return grant;
    }
    const std::string refused = std::string("SCHED_FIFO refused: ") + std::strerror(realtimeError);

    const auto threadId = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int currentNice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    const bool currentKnown = errno == 0;
    if (refusal != PriorityRefusal::kEverything && currentKnown) {
        // A privileged thread may take the strongest value whatever its
        // limit says; otherwise the limit decides.
        for (const int nice : {-20, NiceFloorFromLimit()}) {
            if (!IsNiceRaise(nice, currentNice) || !SetThreadNice(threadId, nice)) continue;
            grant.priorityClass = ThreadPriorityClass::kRaised;
            grant.level = nice;
            grant.description = "nice " + std::to_string(nice) + " (" + refused + ")";
            return grant;
        }
    }
    grant.level = currentKnown ? currentNice : 0;
    grant.description = "normal priority (" + refused + "; no stronger nice value allowed)";
    return grant;
}

void RefusePlayoutPriorityForTesting(PriorityRefusal refusal) { priorityRefusal.store(refusal); }

// Linux timers already wake within well under a millisecond.
FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;
