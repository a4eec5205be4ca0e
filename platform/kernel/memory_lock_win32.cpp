// Resident memory through VirtualLock. A refusal (the working set is too
// small for the range) is expected and stays silent.
#include <cerrno>

#include "platform/kernel/memory_lock.h"
#include "platform/kernel/win32_shim.h"

int ResidentMemory::Lock(const void* start, std::size_t bytes) {
    Reset();
    if (!start || bytes == 0) return EINVAL;
    if (const std::uint32_t error = kestrum::kernel::win32::LockPages(start, bytes); error != 0)
        return static_cast<int>(error);
    start_ = start;
    bytes_ = bytes;
    return 0;
}

void ResidentMemory::Reset() {
    if (!start_) return;
    kestrum::kernel::win32::UnlockPages(start_, bytes_);
    start_ = nullptr;
    bytes_ = 0;
}
