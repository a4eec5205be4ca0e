// Creation by class id through a registered in-process server.
#include <cstdio>
#include <new>

#include "platform/com/registry_posix.h"

namespace {

std::string ResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// On failure `fault` says why, in words that follow "cannot create class X: ".
HRESULT CreateThroughServer(REFCLSID clsid, REFIID iid, void** object, std::string& fault) {
    using namespace kestrum::com;
    std::string libraryPath;
    if (HRESULT hr = ReadRegistration(RegistryDirectory(), clsid, libraryPath, fault); FAILED(hr)) return hr;
    ClassObjectEntry entry = nullptr;
    if (HRESULT hr = FindClassObjectEntry(libraryPath, entry, fault); FAILED(hr)) return hr;

    void* factoryPointer = nullptr;
    HRESULT hr = entry(clsid, IID_IClassFactory, &factoryPointer);
    if (FAILED(hr) || !factoryPointer) {
        if (SUCCEEDED(hr)) hr = CLASS_E_CLASSNOTAVAILABLE;
        fault = std::string("the entry point ") + kClassObjectEntryName + " of " + QuotedPath(libraryPath) +
                " gave no class factory (" + ResultText(hr) + ")";
        return hr;
    }
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (SUCCEEDED(hr) && !*object) hr = E_UNEXPECTED;
    if (FAILED(hr))
        fault = "the class factory of " + QuotedPath(libraryPath) + " did not create the object (" + ResultText(hr) + ")";
    return hr;
}

// One line on stderr per failed creation, so that a missing or broken
// registration can be told apart from a server that refused.
void ReportFailure(REFCLSID clsid, const char* fault) {
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    std::fprintf(stderr, "kestrum: cannot create class %s: %s\n", name, fault);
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
    std::string fault;
    try {
        hr = CreateThroughServer(clsid, iid, object, fault);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        fault.clear();
    } catch (...) {
        // A server that lets an exception out has failed the call.
        hr = E_FAIL;
        fault.clear();
    }
    // A failing server may have left something in the slot; the caller must
    // see null.
    if (FAILED(hr)) {
        *object = nullptr;
        if (!fault.empty())
            ReportFailure(clsid, fault.c_str());
        else
            ReportFailure(clsid, hr == E_OUTOFMEMORY ? "out of memory" : "the server let an exception out");
    }
    return hr;
}
