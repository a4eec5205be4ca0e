// Kernel events as a mutex, a condition variable and a flag, kept in a
// process-wide table by name.
//
// A HANDLE is a small heap object holding a shared reference to the event and
// the access rights it was opened with. The table holds weak references, so a
// named event ends with its last handle. Every live handle is listed, so calls
// on a null, foreign or already-closed handle fail instead of touching freed
// memory. A handle is meant to be closed once (UniqueHandle sees to that);
// closing it again gives false, unless its address was reused by a newer
// handle in the meantime.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "platform/kernel/event.h"

namespace {

struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    bool manualReset = false;
};

}  // namespace

struct KernelObject {
    std::shared_ptr<Event> event;
    std::u16string name;  // empty for an unnamed event
    std::uint32_t access = 0;
};

namespace {

// Names and live handles share one lock, so opening by name and closing the
// last handle cannot interleave.
struct Table {
    std::mutex mutex;
    std::map<std::u16string, std::weak_ptr<Event>> byName;
    std::unordered_set<KernelObject*> handles;
};

Table& TheTable() {
    static auto* table = new Table;  // never destroyed: handles may be closed during exit
    return *table;
}

// Under the table lock: a new handle for `event`, or null when out of memory.
HANDLE NewHandle(Table& table, std::shared_ptr<Event> event, std::u16string name, std::uint32_t access) {
    auto* handle = new (std::nothrow) KernelObject{std::move(event), std::move(name), access};
    if (!handle) return nullptr;
    try {
        table.handles.insert(handle);
    } catch (...) {
        delete handle;
        return nullptr;
    }
    return handle;
}

// The event behind a live handle with all of `access`, or null.
std::shared_ptr<Event> EventOf(HANDLE handle, std::uint32_t access) {
    if (!handle) return nullptr;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    if (!table.handles.contains(handle)) return nullptr;
    if ((handle->access & access) != access) return nullptr;
    return handle->event;
}

}  // namespace

HANDLE CreateEventW(void* /*security*/, bool manualReset, bool initialState, const char16_t* name) {
    try {
        std::u16string key = name ? name : u"";
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        if (!key.empty()) {
            // An existing event is opened as it is; the arguments describe a
            // new one only.
            if (auto found = table.byName.find(key); found != table.byName.end())
                if (auto existing = found->second.lock()) return NewHandle(table, std::move(existing), key, EVENT_ALL_ACCESS);
        }
        auto event = std::make_shared<Event>();
        event->manualReset = manualReset;
        event->signalled = initialState;
        if (!key.empty()) table.byName[key] = event;
        return NewHandle(table, std::move(event), std::move(key), EVENT_ALL_ACCESS);
    } catch (...) {
        return nullptr;
    }
}

HANDLE OpenEventW(std::uint32_t access, bool /*inheritHandle*/, const char16_t* name) {
    if (!name || !*name) return nullptr;
    try {
        std::u16string key = name;
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        auto found = table.byName.find(key);
        if (found == table.byName.end()) return nullptr;
        auto event = found->second.lock();
        if (!event) return nullptr;
        return NewHandle(table, std::move(event), std::move(key), access);
    } catch (...) {
        return nullptr;
    }
}

bool SetEvent(HANDLE handle) {
    auto event = EventOf(handle, EVENT_MODIFY_STATE);
    if (!event) return false;
    {
        std::lock_guard lock(event->mutex);
        event->signalled = true;
    }
    // All waiters wake even for an auto-reset event; the first to take the
    // lock clears the flag and the rest wait on. Waking only one could lose
    // the signal to a waiter that is timing out at that moment.
    event->changed.notify_all();
    return true;
}

bool ResetEvent(HANDLE handle) {
    auto event = EventOf(handle, EVENT_MODIFY_STATE);
    if (!event) return false;
    std::lock_guard lock(event->mutex);
    event->signalled = false;
    return true;
}

std::uint32_t WaitForSingleObject(HANDLE handle, std::uint32_t timeoutMs) {
    // The wait holds its own reference, so closing the handle meanwhile is safe.
    auto event = EventOf(handle, SYNCHRONIZE);
    if (!event) return WAIT_FAILED;
    std::unique_lock lock(event->mutex);
    const auto isSignalled = [&] { return event->signalled; };
    bool signalled = false;
    if (timeoutMs == INFINITE) {
        event->changed.wait(lock, isSignalled);
        signalled = true;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        signalled = event->changed.wait_until(lock, deadline, isSignalled);
    }
    if (!signalled) return WAIT_TIMEOUT;
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

bool CloseHandle(HANDLE handle) {
    if (!handle) return false;
    Table& table = TheTable();
    std::unique_lock lock(table.mutex);
    if (table.handles.erase(handle) == 0) return false;
    const std::u16string name = std::move(handle->name);
    std::shared_ptr<Event> event = std::move(handle->event);
    delete handle;
    event.reset();
    if (!name.empty()) {
        // The name goes with the last handle.
        if (auto found = table.byName.find(name); found != table.byName.end() && found->second.expired())
            table.byName.erase(found);
    }
    return true;
}
