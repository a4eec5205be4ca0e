// Named kernel events, waits with a time-out, and handles.
//
// On Linux events live in a process-wide table by name; a name stays known
// while any handle to it is open. On Windows they are the system's kernel
// events and HANDLE is the system's handle, so an event an output library
// created is opened by its name. The header is the seam to the platform; the
// build picks the implementation (event_posix.cpp or event_win32.cpp).
#pragma once

#include <cstdint>
#include <utility>

struct KernelObject;
using HANDLE = KernelObject*;

// Access rights for OpenEventW.
inline constexpr std::uint32_t SYNCHRONIZE = 0x00100000;
inline constexpr std::uint32_t EVENT_MODIFY_STATE = 0x0002;
inline constexpr std::uint32_t EVENT_ALL_ACCESS = 0x001F0003;

// Results of WaitForSingleObject.
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// Creates the event `name` (or opens it when it exists already; a null or
// empty name gives an unnamed event). Manual-reset events stay signalled until
// reset; auto-reset events release one waiter and clear themselves.
HANDLE CreateEventW(void* security, bool manualReset, bool initialState, const char16_t* name);

// Opens an existing named event; null when there is none. A handle opened
// with SYNCHRONIZE only may be waited on but not set or reset.
HANDLE OpenEventW(std::uint32_t access, bool inheritHandle, const char16_t* name);

bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);

// Waits up to `timeoutMs` (INFINITE: no limit) for the object to be signalled.
std::uint32_t WaitForSingleObject(HANDLE object, std::uint32_t timeoutMs);

bool CloseHandle(HANDLE object);

// Owns one handle and closes it once; closing an empty holder does nothing.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    void Reset(HANDLE handle = nullptr) {
        if (HANDLE old = std::exchange(handle_, handle)) CloseHandle(old);
    }
    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_ = nullptr;
};
