// A minimal in-process server: one class whose objects count their references.
#include <atomic>
#include <new>

#include "test_server_ids.h"

namespace {

// Shared by all Counter objects of this library: raised in the constructor and lowered in the
// destructor, so a test can see that another object was really destroyed.
std::atomic<std::uint32_t> liveObjects{0};

class Counter final : public ITestCounter {
public:
    Counter() { ++liveObjects; }
    ~Counter() { --liveObjects; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITestCounter) {
            *object = static_cast<ITestCounter*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        // The result is kept in a local because the object, and references_ with it, is gone after
        // delete this.
        const std::uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }
    std::uint32_t References() override { return references_; }
    std::uint32_t LiveObjects() override { return liveObjects; }

private:
    // Starts at 1 for the creator; CreateInstance() gives that reference up again.
    std::atomic<std::uint32_t> references_{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static; its count is not tracked.
    std::uint32_t AddRef() override { return 2; }
    // Fixed non-zero counts: the factory has static storage and is not deleted through its
    // references.
    std::uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* counter = new (std::nothrow) Counter;
        if (!counter) return E_OUTOFMEMORY;
        // A new object has count 1, a successful query makes it 2, and Release() leaves 1 for the
        // caller. If the interface is unknown, the query leaves null and Release() takes the count
        // to 0, which deletes the object.
        const HRESULT hr = counter->QueryInterface(iid, object);
        counter->Release();
        return hr;
    }
    HRESULT LockServer(int /*lock*/) override { return S_OK; }
};

Factory factory;

}  // namespace

// C linkage keeps the name unmangled so it can be looked up by text, and default visibility
// exports it even if the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_TestCounter)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, object);
}
