// What deadline sleeps share on every platform: a test's delay of the next
// one. The sleeps themselves are in deadline_sleep_<platform>.cpp.
#include "platform/kernel/deadline_sleep.h"

#include <atomic>

namespace kestrum::kernel {
namespace {
std::atomic<std::int64_t> nextSleepDelayNs{0};
}  // namespace

void DelayNextDeadlineSleepForTesting(std::int64_t extraNs) { nextSleepDelayNs.store(extraNs); }

std::int64_t TakeDeadlineSleepDelay() {
    if (nextSleepDelayNs.load(std::memory_order_relaxed) == 0) return 0;
    return nextSleepDelayNs.exchange(0);
}

}  // namespace kestrum::kernel
