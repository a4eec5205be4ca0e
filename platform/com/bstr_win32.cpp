// Strings come from the system's allocator (oleaut32): a string a real
// server returns is freed by whoever receives it, with the same allocator.
#include "platform/com/com.h"
#include "platform/com/win32_shim.h"

static_assert(sizeof(OLECHAR) == 2, "the system's strings are UTF-16");

BSTR SysAllocString(const OLECHAR* text) { return text ? kestrum::com::win32::AllocString(text) : nullptr; }
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) { return kestrum::com::win32::AllocStringLen(text, length); }
std::uint32_t SysStringLen(BSTR text) { return kestrum::com::win32::StringLen(text); }
void SysFreeString(BSTR text) { kestrum::com::win32::FreeString(text); }
