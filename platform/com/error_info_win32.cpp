// The thread's error object is the system's (oleaut32), so a reason a real
// server leaves is read the same way.
#include "platform/com/com.h"
#include "platform/com/win32_shim.h"

HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo* info) { return kestrum::com::win32::SetThreadError(reserved, info); }

HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo** info) {
    if (!info) return E_POINTER;
    void* object = nullptr;
    const HRESULT result = kestrum::com::win32::GetThreadError(reserved, &object);
    *info = static_cast<IErrorInfo*>(object);
    return result;
}

HRESULT SetErrorDescription(const OLECHAR* source, const OLECHAR* description) {
    return kestrum::com::win32::SetThreadErrorText(source ? source : u"", description ? description : u"");
}
