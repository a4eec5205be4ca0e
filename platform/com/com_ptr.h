// A counted reference to a component interface: holds one reference, gives it
// back when reset or destroyed.
#pragma once

#include <utility>

#include "platform/com/com.h"

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference on `object`.
    explicit ComPtr(Interface* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Clears the field first, then gives back the reference it held, so a
    // release that re-enters never sees a dangling pointer here.
    void Reset() {
        if (Interface* old = std::exchange(object_, nullptr)) old->Release();
    }

    // Adopts a reference that the caller already owns (e.g. an out value).
    void Attach(Interface* object) {
        Reset();
        object_ = object;
    }
    [[nodiscard]] Interface* Detach() { return std::exchange(object_, nullptr); }

    // For out parameters: releases what is held and returns the slot to fill.
    Interface** ReleaseAndGetAddressOf() {
        Reset();
        return &object_;
    }
    void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    // Asks the held object for another interface; `target` is reset first.
    template <class Other>
    HRESULT As(REFIID iid, ComPtr<Other>& target) const {
        target.Reset();
        if (!object_) return E_POINTER;
        return object_->QueryInterface(iid, target.ReleaseAndGetVoidAddress());
    }

    Interface* Get() const { return object_; }
    Interface* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface* object_ = nullptr;
};
