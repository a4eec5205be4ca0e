// The kernel calls of Windows, in plain C++ types. The project's own headers
// declare HANDLE, FILETIME and friends, which collide with <windows.h>, so
// the *_win32.cpp backends call these and only win32_shim.cpp includes
// <windows.h>. Private to platform/kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum::kernel::win32 {

// UTF-8 to UTF-16 and back; invalid input gives an empty result.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// GetLastError() and its text (FormatMessageW), on one line. The text's
// placeholder %1 (as in "%1 is not a valid application") becomes `subject`.
std::uint32_t LastError();
std::string ErrorText(std::uint32_t error, const std::string& subject = "%1");

// GetCurrentProcessId().
std::uint32_t ProcessId();

// ---- Events and waits (handles are the system's, as void*) ------------------
void* NewEvent(bool manualReset, bool initialState, const char16_t* name);
void* OpenNamedEvent(std::uint32_t access, bool inheritHandle, const char16_t* name);
bool SetEvent(void* event);
bool ResetEvent(void* event);
std::uint32_t WaitForSingleObject(void* object, std::uint32_t timeoutMs);
bool CloseHandle(void* object);

// ---- Clocks -------------------------------------------------------------------
std::uint64_t SystemTimePreciseTicks();  // 100-ns ticks since 1601, UTC
std::int64_t PerformanceCounterNs();     // monotonic

// ---- Threads ------------------------------------------------------------------
// Sets the calling thread's priority to THREAD_PRIORITY_TIME_CRITICAL; false
// when refused (the error is in LastError()).
bool RaiseCallingThreadToTimeCritical();
int CallingThreadPriority();
inline constexpr int kTimeCriticalPriority = 15;  // THREAD_PRIORITY_TIME_CRITICAL
// timeBeginPeriod(1) / timeEndPeriod(1).
bool BeginOneMillisecondTimer();
void EndOneMillisecondTimer();

// ---- Memory -------------------------------------------------------------------
// VirtualLock; 0 or the system error.
std::uint32_t LockPages(const void* start, std::size_t bytes);
void UnlockPages(const void* start, std::size_t bytes);

// ---- Files --------------------------------------------------------------------
enum class FileKind { kMissing, kRegular, kDirectory, kDevice, kPipe, kOther };
struct FileOpenResult {
    void* handle = nullptr;  // null on failure
    std::uint32_t error = 0;
};
// What `path` names, without opening it for reading (error: why it is
// missing; kErrorFilenameTooLong for a name longer than 255 units).
FileKind KindOf(const std::wstring& path, std::uint32_t& error);
// Opens for reading, sharing read and write with others.
FileOpenResult OpenForReading(const std::wstring& path);
FileKind KindOfOpen(void* file);
// The size of an open file; false when it cannot be told.
bool FileSize(void* file, std::uint64_t& bytes);
// Reads up to `bytes`; false with LastError() on failure, `got` 0 at the end.
bool ReadFile(void* file, void* buffer, std::uint32_t bytes, std::uint32_t& got);

// Error numbers the callers tell apart.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorFilenameTooLong = 206;

}  // namespace kestrum::kernel::win32
