// The only file of platform/com that sees <windows.h>.
#include "platform/com/win32_shim.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include "platform/kernel/win32_shim.h"

namespace kestrum::com::win32 {
namespace {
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

void* LoadServerLibrary(const std::string& utf8Path, std::uint32_t& error) {
    error = 0;
    std::wstring path = kestrum::kernel::win32::Widen(utf8Path);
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

}  // namespace kestrum::com::win32
