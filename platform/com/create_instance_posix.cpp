// Creation by class id through a registered in-process server.
#include <new>

#include "platform/com/registry_posix.h"

namespace {

HRESULT CreateThroughServer(REFCLSID clsid, REFIID iid, void** object) {
    using namespace kestrum::com;
    std::string libraryPath;
    if (HRESULT hr = ReadRegistration(RegistryDirectory(), clsid, libraryPath); FAILED(hr)) return hr;
    ClassObjectEntry entry = nullptr;
    if (HRESULT hr = FindClassObjectEntry(libraryPath, entry); FAILED(hr)) return hr;

    void* factoryPointer = nullptr;
    HRESULT hr = entry(clsid, IID_IClassFactory, &factoryPointer);
    if (FAILED(hr)) return hr;
    if (!factoryPointer) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (SUCCEEDED(hr) && !*object) return E_UNEXPECTED;
    return hr;
}

}  // namespace

// No server here supports aggregation, so a non-null `outer` is refused before
// anything is loaded. The context is not checked: every server is in-process
// and answers any mix.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t /*context*/, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    HRESULT hr = E_FAIL;
    try {
        hr = CreateThroughServer(clsid, iid, object);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        // A server that lets an exception out has failed the call.
        hr = E_FAIL;
    }
    // A failing server may have left something in the slot; the caller must
    // see null.
    if (FAILED(hr)) *object = nullptr;
    return hr;
}
