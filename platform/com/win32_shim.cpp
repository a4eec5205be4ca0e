// The only file of platform/com that sees <windows.h>.
#include "platform/com/win32_shim.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/kernel/copied_value.h"

// The values com.h copies from the system, kept under names of their own
// before the system's headers turn theirs into macros, and checked against
// them below.
namespace copied {
#include "platform/com/com.h"
}  // namespace copied
#define KESTRUM_COM_COPIED(X)                                                                                   \
    X(S_OK) X(S_FALSE) X(E_NOTIMPL) X(E_NOINTERFACE) X(E_POINTER) X(E_FAIL) X(E_UNEXPECTED) X(E_OUTOFMEMORY)   \
    X(E_INVALIDARG) X(CLASS_E_NOAGGREGATION) X(CLASS_E_CLASSNOTAVAILABLE) X(REGDB_E_CLASSNOTREG)               \
    X(CO_E_NOTINITIALIZED) X(CLSCTX_INPROC_SERVER) X(CLSCTX_INPROC_HANDLER) X(CLSCTX_LOCAL_SERVER)             \
    X(CLSCTX_REMOTE_SERVER) X(CLSCTX_ALL)
#define KESTRUM_KEEP(name) inline constexpr auto kCopied_##name = copied::name;
KESTRUM_COM_COPIED(KESTRUM_KEEP)
#undef KESTRUM_KEEP

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <vector>

using kestrum::kernel::SameValue;

#define KESTRUM_CHECK(name) static_assert(SameValue(kCopied_##name, name), #name " differs from the system's headers");
KESTRUM_COM_COPIED(KESTRUM_CHECK)
#undef KESTRUM_CHECK
static_assert(sizeof(copied::GUID) == sizeof(::GUID), "a class id is laid out as the system's GUID");

namespace kestrum::com::win32 {
namespace {
std::wstring Widen(const std::string& utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}
std::string Narrow(const std::wstring& utf16) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
char16_t* Utf16(BSTR text) { return reinterpret_cast<char16_t*>(text); }
BSTR Bstr(char16_t* text) { return reinterpret_cast<BSTR>(text); }
}  // namespace

std::int32_t InitializeApartment() { return ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
void UninitializeApartment() { ::CoUninitialize(); }

std::int32_t SystemCreateInstance(const void* clsid, void* outer, std::uint32_t context, const void* iid, void** object) {
    return ::CoCreateInstance(*static_cast<const ::CLSID*>(clsid), static_cast<::IUnknown*>(outer), context,
                              *static_cast<const ::IID*>(iid), object);
}

char16_t* AllocString(const char16_t* text) { return Utf16(::SysAllocString(Wide(text))); }
char16_t* AllocStringLen(const char16_t* text, std::uint32_t length) { return Utf16(::SysAllocStringLen(Wide(text), length)); }
std::uint32_t StringLen(char16_t* text) { return ::SysStringLen(Bstr(text)); }
void FreeString(char16_t* text) { ::SysFreeString(Bstr(text)); }

std::int32_t SetThreadError(std::uint32_t reserved, void* info) {
    return ::SetErrorInfo(reserved, static_cast<IErrorInfo*>(info));
}
std::int32_t GetThreadError(std::uint32_t reserved, void** info) {
    IErrorInfo* object = nullptr;
    const HRESULT result = ::GetErrorInfo(reserved, &object);
    *info = object;
    return result;
}
std::int32_t SetThreadErrorText(const char16_t* source, const char16_t* description) {
    ICreateErrorInfo* made = nullptr;
    HRESULT result = ::CreateErrorInfo(&made);
    if (FAILED(result) || !made) return FAILED(result) ? result : E_OUTOFMEMORY;
    made->SetSource(const_cast<LPOLESTR>(Wide(source)));
    made->SetDescription(const_cast<LPOLESTR>(Wide(description)));
    IErrorInfo* info = nullptr;
    result = made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    made->Release();
    if (FAILED(result) || !info) return FAILED(result) ? result : E_NOINTERFACE;
    result = ::SetErrorInfo(0, info);
    info->Release();
    return result;
}

void* LoadServerLibrary(const std::string& utf8Path, std::uint32_t& error) {
    error = 0;
    std::wstring path = Widen(utf8Path);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    // The altered search order is defined for full paths only.
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size()) path.assign(full.data(), length);
    // No "cannot find the DLL" box on a machine with a desktop.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) error = ::GetLastError();
    ::SetErrorMode(oldMode);
    return library;
}

void* FindExport(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

bool ReadClassesRootDefault(const std::string& subKey, std::string& value) {
    const std::wstring key = Widen(subKey);
    // REG_EXPAND_SZ values pass too, expanded (asking for that type itself
    // would mean unexpanded).
    const DWORD types = RRF_RT_REG_SZ;
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, types, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return false;
    value = Narrow(text.data());
    return true;
}

}  // namespace kestrum::com::win32
