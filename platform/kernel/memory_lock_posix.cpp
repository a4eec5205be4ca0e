// Resident memory through mlock. Refusals (RLIMIT_MEMLOCK, no privilege) are
// expected on ordinary accounts and stay silent.
#include <sys/mman.h>

#include <cerrno>

#include "platform/kernel/memory_lock.h"

int ResidentMemory::Lock(const void* start, std::size_t bytes) {
    Reset();
    if (!start || bytes == 0) return EINVAL;
    if (mlock(start, bytes) != 0) return errno != 0 ? errno : EPERM;
    start_ = start;
    bytes_ = bytes;
    return 0;
}

void ResidentMemory::Reset() {
    if (!start_) return;
    munlock(start_, bytes_);
    start_ = nullptr;
    bytes_ = 0;
}
