// Real kernel events: an output library creates named events with the
// system's own calls, and only a real event can be opened by its name. A
// HANDLE here is the system's handle.
#include "platform/kernel/event.h"
#include "platform/kernel/win32_shim.h"

namespace {
void* Raw(HANDLE handle) { return static_cast<void*>(handle); }
HANDLE Wrap(void* raw) { return static_cast<HANDLE>(raw); }
}  // namespace

HANDLE CreateEventW(void* /*security*/, bool manualReset, bool initialState, const char16_t* name) {
    return Wrap(kestrum::kernel::win32::NewEvent(manualReset, initialState, name));
}

HANDLE OpenEventW(std::uint32_t access, bool inheritHandle, const char16_t* name) {
    if (!name || !*name) return nullptr;
    return Wrap(kestrum::kernel::win32::OpenNamedEvent(access, inheritHandle, name));
}

bool SetEvent(HANDLE event) { return event && kestrum::kernel::win32::SetEvent(Raw(event)); }
bool ResetEvent(HANDLE event) { return event && kestrum::kernel::win32::ResetEvent(Raw(event)); }

std::uint32_t WaitForSingleObject(HANDLE object, std::uint32_t timeoutMs) {
    if (!object) return WAIT_FAILED;
    return kestrum::kernel::win32::WaitForSingleObject(Raw(object), timeoutMs);
}

bool CloseHandle(HANDLE object) { return object && kestrum::kernel::win32::CloseHandle(Raw(object)); }
