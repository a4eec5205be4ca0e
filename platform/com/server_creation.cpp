// Creation through a server named by a registration file, and the one-line
// report of a failed creation; the same on every platform.
#include <cstdio>

#include "platform/com/server_registry.h"

namespace kestrum::com {

std::string ResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

HRESULT CreateThroughServer(const std::string& directory, REFCLSID clsid, REFIID iid, void** object, std::string& fault) {
    std::string libraryPath;
    if (HRESULT hr = ReadRegistration(directory, clsid, libraryPath, fault); FAILED(hr)) return hr;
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
void ReportCreationFailure(REFCLSID clsid, const char* fault) {
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    std::fprintf(stderr, "kestrum: cannot create class %s: %s\n", name, fault);
}

}  // namespace kestrum::com
