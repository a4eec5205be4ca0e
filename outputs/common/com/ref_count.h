// The reference counting every component object of an output library
// shares, and the guard that keeps exceptions inside the library's boundary.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/com/com.h"

namespace kestrum::outputs {

// IUnknown for an object made with `new` that offers `Interfaces`: it starts
// with one reference, Release returns the count left and deletes the object
// at 0, and QueryInterface adds a reference to what it hands out. `Derived`
// names what it offers in `void* InterfaceFor(REFIID iid)` (null: not
// offered) and makes this base a friend, so that its destructor can stay
// private and objects end only through Release.
template <class Derived, class... Interfaces>
class RefCounted : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = static_cast<Derived*>(this)->InterfaceFor(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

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

}  // namespace kestrum::outputs
