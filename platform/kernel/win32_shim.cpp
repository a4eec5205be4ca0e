// The only file of platform/kernel that sees <windows.h>.
#include "platform/kernel/win32_shim.h"

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/kernel/copied_value.h"

// The values event.h copies from the system, kept under names of their own
// before <windows.h> turns theirs into macros, and checked against it below.
namespace copied {
#include "platform/kernel/event.h"
}  // namespace copied
#define KESTRUM_KERNEL_COPIED(X) \
    X(SYNCHRONIZE) X(EVENT_MODIFY_STATE) X(EVENT_ALL_ACCESS) X(WAIT_OBJECT_0) X(WAIT_TIMEOUT) X(WAIT_FAILED) X(INFINITE)
#define KESTRUM_KEEP(name) inline constexpr auto kCopied_##name = copied::name;
KESTRUM_KERNEL_COPIED(KESTRUM_KEEP)
#undef KESTRUM_KEEP

#include <windows.h>
#include <timeapi.h>

#include <cstdio>

using kestrum::kernel::SameValue;

#define KESTRUM_CHECK(name) static_assert(SameValue(kCopied_##name, name), #name " differs from <windows.h>");
KESTRUM_KERNEL_COPIED(KESTRUM_CHECK)
#undef KESTRUM_CHECK
static_assert(SameValue(kestrum::kernel::win32::kTimeCriticalPriority, THREAD_PRIORITY_TIME_CRITICAL));
static_assert(SameValue(kestrum::kernel::win32::kErrorFileNotFound, ERROR_FILE_NOT_FOUND));
static_assert(SameValue(kestrum::kernel::win32::kErrorPathNotFound, ERROR_PATH_NOT_FOUND));
static_assert(SameValue(kestrum::kernel::win32::kErrorInvalidName, ERROR_INVALID_NAME));
static_assert(SameValue(kestrum::kernel::win32::kErrorFilenameTooLong, ERROR_FILENAME_EXCED_RANGE));

namespace kestrum::kernel::win32 {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::uint32_t LastError() { return ::GetLastError(); }

std::uint32_t ProcessId() { return ::GetCurrentProcessId(); }

std::string ErrorText(std::uint32_t error, const std::string& subject) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string line;
    if (length > 0 && text) line = Narrow(std::wstring(text, length));
    if (text) ::LocalFree(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    // Inserts are left in by FORMAT_MESSAGE_IGNORE_INSERTS (a message may
    // have more than the caller knows of); the one every such text names is filled.
    for (std::size_t at = line.find("%1"); at != std::string::npos; at = line.find("%1", at + subject.size()))
        line.replace(at, 2, subject);
    char code[32];
    std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
    return line.empty() ? std::string(code) : line + " (" + code + ")";
}

// char16_t and wchar_t are both UTF-16 units on Windows.
static const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void* NewEvent(bool manualReset, bool initialState, const char16_t* name) {
    return ::CreateEventW(nullptr, manualReset, initialState, name && *name ? Wide(name) : nullptr);
}
void* OpenNamedEvent(std::uint32_t access, bool inheritHandle, const char16_t* name) {
    return ::OpenEventW(access, inheritHandle, Wide(name));
}
bool SetEvent(void* event) { return ::SetEvent(event) != FALSE; }
bool ResetEvent(void* event) { return ::ResetEvent(event) != FALSE; }
std::uint32_t WaitForSingleObject(void* object, std::uint32_t timeoutMs) { return ::WaitForSingleObject(object, timeoutMs); }
bool CloseHandle(void* object) { return ::CloseHandle(object) != FALSE; }

std::uint64_t SystemTimePreciseTicks() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

std::int64_t PerformanceCounterNs() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value{};
        ::QueryPerformanceFrequency(&value);
        return static_cast<std::int64_t>(value.QuadPart);
    }();
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    // Whole seconds and the rest apart, so the product never overflows.
    const std::int64_t seconds = count.QuadPart / frequency;
    const std::int64_t rest = count.QuadPart % frequency;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

bool RaiseCallingThreadToTimeCritical() {
    return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != FALSE;
}
int CallingThreadPriority() { return ::GetThreadPriority(::GetCurrentThread()); }

bool BeginOneMillisecondTimer() { return ::timeBeginPeriod(1) == TIMERR_NOERROR; }
void EndOneMillisecondTimer() { ::timeEndPeriod(1); }

std::uint32_t LockPages(const void* start, std::size_t bytes) {
    return ::VirtualLock(const_cast<void*>(start), bytes) ? 0 : ::GetLastError();
}
void UnlockPages(const void* start, std::size_t bytes) { ::VirtualUnlock(const_cast<void*>(start), bytes); }

// NTFS and FAT hold at most 255 units in one name; systems disagree on how
// they report a longer one, so it is caught here.
static bool HasOverlongName(const std::wstring& path) {
    constexpr std::size_t kMaxNameUnits = 255;
    std::size_t run = 0;
    for (const wchar_t c : path) {
        run = (c == L'/' || c == L'\\') ? 0 : run + 1;
        if (run > kMaxNameUnits) return true;
    }
    return false;
}

FileKind KindOf(const std::wstring& path, std::uint32_t& error) {
    error = 0;
    if (HasOverlongName(path)) {
        error = kErrorFilenameTooLong;
        return FileKind::kMissing;
    }
    if (path.rfind(L"\\\\.\\", 0) == 0) return path.rfind(L"\\\\.\\pipe\\", 0) == 0 ? FileKind::kPipe : FileKind::kDevice;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = ::GetLastError();
        return FileKind::kMissing;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kDevice;
    return FileKind::kRegular;
}

FileOpenResult OpenForReading(const std::wstring& path) {
    FileOpenResult result;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.error = ::GetLastError();
        return result;
    }
    result.handle = file;
    return result;
}

FileKind KindOfOpen(void* file) {
    switch (::GetFileType(file)) {
        case FILE_TYPE_DISK: return FileKind::kRegular;
        case FILE_TYPE_CHAR: return FileKind::kDevice;
        case FILE_TYPE_PIPE: return FileKind::kPipe;
        default: return FileKind::kOther;
    }
}

bool FileSize(void* file, std::uint64_t& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
    bytes = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

bool ReadFile(void* file, void* buffer, std::uint32_t bytes, std::uint32_t& got) {
    DWORD read = 0;
    const bool ok = ::ReadFile(file, buffer, bytes, &read, nullptr) != FALSE;
    got = read;
    return ok;
}

}  // namespace kestrum::kernel::win32
