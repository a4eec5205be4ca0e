// The reference count of a component object, and the guard that keeps
// exceptions inside the library's boundary.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/com/com.h"

namespace kestrum::virtual_output {

class RefCount {
public:
    std::uint32_t Add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count left; the caller ends the object at 0.
    std::uint32_t Drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<std::uint32_t> count_{1};
};

// Runs `body` and turns an exception into a result code: no exception leaves
// a component method.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace kestrum::virtual_output
