// Per-thread initialisation count. Nothing else hangs on it: creation works on
// any thread, and loaded servers stay loaded after the last CoUninitialize,
// because objects may outlive it.
#include "platform/com/com.h"

namespace {
thread_local unsigned initCount = 0;
}

HRESULT CoInitialize(void* /*reserved*/) { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (initCount > 0) --initCount;
}
