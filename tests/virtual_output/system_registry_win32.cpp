/*
 * Talks straight to Windows for the registered-server cases: it runs regsvr32, reads and writes
 * class entries in the registry, and reads and frees BSTRs. Callers pass UTF-8 text; the helpers
 * turn it into UTF-16 for the wide-character calls and back for results. Each registry function
 * builds its path from one class key and closes any handle it opens before returning. Failures
 * come back as false, -1 or the unchanged input, so the test decides what they mean.
 */
#include "system_registry_win32.h"

// <windows.h> first: the other system headers build on it.
#include <windows.h>

#include <oleauto.h>

#include <vector>

namespace kestrum::virtual_output::test::system {
namespace {

// The first call only measures, the second fills. An explicit length means no terminator is
// counted; empty or unconvertible text measures 0 and gives an empty string.
std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::wstring ClassKey(const std::string& classIdText) { return L"Software\\Classes\\CLSID\\" + Wide(classIdText); }

// Asks for the size in bytes first, then reads. RRF_RT_REG_SZ makes a value of another type fail
// instead of being read as text, and `value` is left untouched on failure.
bool ReadText(HKEY root, const std::wstring& key, const wchar_t* name, std::string& value) {
    DWORD bytes = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) return false;
    value = Narrow(text.data());
    return true;
}

}  // namespace

std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    std::vector<wchar_t> full(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the length excludes the terminator; a result at or above the buffer size is the
    // size needed instead. Both that and 0 fall back to the path as given.
    if (length == 0 || length >= full.size()) return path;
    return Narrow(std::wstring(full.data(), length));
}

int Regsvr32(const std::string& library, bool unregister) {
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    command += L"\"" + Wide(FullPath(library)) + L"\"";
    STARTUPINFOW startup{};
    // CreateProcessW may write into its command line, so it gets the string's own mutable buffer.
    // The quotes keep a path with spaces as one argument.
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60'000);
    // If the minute runs out first, the exit code read is STILL_ACTIVE (259), which a caller
    // testing for 0 takes as failure.
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

bool MachineWideServer(const std::string& classIdText, std::string& path, std::string& threadingModel) {
    const std::wstring key = ClassKey(classIdText) + L"\\InprocServer32";
    // A null value name reads the key's default value, the server path. `path` may already be
    // filled when the threading model is missing and the result is false.
    return ReadText(HKEY_LOCAL_MACHINE, key, nullptr, path) &&
           ReadText(HKEY_LOCAL_MACHINE, key, L"ThreadingModel", threadingModel);
}

bool PerUserClassExists(const std::string& classIdText) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ClassKey(classIdText).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool RegisterServerPath(const std::string& classIdText, const std::string& library) {
    HKEY key = nullptr;
    const std::wstring path = ClassKey(classIdText) + L"\\InprocServer32";
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring server = Wide(FullPath(library));
    const std::wstring model = L"Both";
    // REG_SZ sizes are in bytes and include the terminator, hence size + 1. An existing key is
    // opened and its two values overwritten, so a good registration is replaced until regsvr32
    // runs again.
    const bool ok =
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                       static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                       static_cast<DWORD>((model.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void RemoveClass(const std::string& classIdText) { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey(classIdText).c_str()); }

std::uint32_t SystemStringByteLen(const char16_t* text) {
    return SysStringByteLen(const_cast<BSTR>(reinterpret_cast<const wchar_t*>(text)));
}

void SystemFreeString(char16_t* text) { SysFreeString(reinterpret_cast<BSTR>(text)); }

}  // namespace kestrum::virtual_output::test::system
