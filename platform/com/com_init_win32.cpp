// Initialisation is the system's: a single-threaded apartment per thread,
// counted by ole32 as this runtime counts it elsewhere (S_OK first, S_FALSE
// after).
#include "platform/com/com.h"
#include "platform/com/win32_shim.h"

HRESULT CoInitialize(void* /*reserved*/) { return kestrum::com::win32::InitializeApartment(); }

void CoUninitialize() { kestrum::com::win32::UninitializeApartment(); }
