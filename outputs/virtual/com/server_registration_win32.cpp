// The virtual output as a registered in-process server on Windows: what
// regsvr32 and ole32 call besides DllGetClassObject. Registration is
// machine-wide (HKLM\Software\Classes), which every account and wine read.
// This file speaks the system's types only.
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{2934125D-8DB2-483F-BCFC-0FEE30F2E533}";
constexpr wchar_t kDescription[] = L"Kestrum virtual output";
constexpr HRESULT kSelfRegClassError = static_cast<HRESULT>(0x80040201L);  // SELFREG_E_CLASS

// The full path of this DLL, wherever it was loaded from.
std::wstring ThisLibraryPath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThisLibraryPath), &self))
        return {};
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return path;
}

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// Owns one open registry key.
class Key {
public:
    Key(HKEY parent, const std::wstring& path) {
        if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key_, nullptr) !=
            ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

// Objects of the library may outlive every reference ole32 knows of, and the
// class object is static, so the library asks never to be unloaded.
extern "C" HRESULT __stdcall DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT __stdcall DllRegisterServer() {
    const std::wstring path = ThisLibraryPath();
    if (path.empty()) return kSelfRegClassError;
    const Key classKey(HKEY_LOCAL_MACHINE, kClassKey);
    const Key serverKey(HKEY_LOCAL_MACHINE, std::wstring(kClassKey) + L"\\InprocServer32");
    if (!classKey.Get() || !serverKey.Get()) return kSelfRegClassError;
    // Both: the objects are thread-safe, so any apartment gets them direct.
    if (!SetText(classKey.Get(), nullptr, kDescription) || !SetText(serverKey.Get(), nullptr, path) ||
        !SetText(serverKey.Get(), L"ThreadingModel", L"Both"))
        return kSelfRegClassError;
    return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer() {
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : kSelfRegClassError;
}
