// Reading the thread's error object: the same on every system.
#include "platform/com/com.h"
#include "platform/com/com_ptr.h"

std::u16string TakeErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return {};
    BSTR description = nullptr;
    if (FAILED(info->GetDescription(&description)) || !description) return {};
    std::u16string text(description, SysStringLen(description));
    SysFreeString(description);
    return text;
}
