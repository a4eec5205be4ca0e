// The playout priority on Windows: THREAD_PRIORITY_TIME_CRITICAL, the top of
// the process's priority class, which every account may set. The worker
// also asks for a 1 ms timer for the playout's duration.
#include <atomic>
#include <string>

#include "platform/kernel/thread.h"
#include "platform/kernel/win32_shim.h"

namespace {
std::atomic<PriorityRefusal> priorityRefusal{PriorityRefusal::kNone};
}  // namespace

ThreadPriorityGrant RaiseCallingThreadForPlayout(int realtimePriority) {
    namespace win32 = kestrum::kernel::win32;
    ThreadPriorityGrant grant;
    if (realtimePriority <= 0) {
        grant.description = "normal priority (no raise asked for)";
        return grant;
    }
    // Windows has one kind of raise here; a refused real-time class refuses it.
    const bool refused = priorityRefusal.load() != PriorityRefusal::kNone;
    if (!refused && win32::RaiseCallingThreadToTimeCritical()) {
        grant.priorityClass = ThreadPriorityClass::kRealTime;
        grant.level = win32::kTimeCriticalPriority;
        grant.description = "THREAD_PRIORITY_TIME_CRITICAL";
        return grant;
    }
    const std::string reason = refused ? "refused" : win32::ErrorText(win32::LastError());
    grant.level = win32::CallingThreadPriority();
    grant.description = "normal priority (THREAD_PRIORITY_TIME_CRITICAL: " + reason + ")";
    return grant;
}

void RefusePlayoutPriorityForTesting(PriorityRefusal refusal) { priorityRefusal.store(refusal); }

FineTimerResolution::FineTimerResolution() : raised_(kestrum::kernel::win32::BeginOneMillisecondTimer()) {}

FineTimerResolution::~FineTimerResolution() {
    if (raised_) kestrum::kernel::win32::EndOneMillisecondTimer();
}
