// Creation through a server named by a registration file, the table of
// loaded server libraries, and the one-line report of a failed creation; the
// same on every platform (the loader's calls are in
// server_library_<platform>.cpp).
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/com/server_registry.h"
#include "platform/kernel/diagnostic_log.h"

namespace kestrum::com {
namespace {

// Each path is loaded once and kept for the life of the process: objects from
// a server may outlive every reference the runtime knows of, so unloading is
// never safe.
std::mutex librariesMutex;
std::map<std::string, void*>& Libraries() {
    static auto* libraries = new std::map<std::string, void*>;  // never destroyed, like the libraries
    return *libraries;
}

}  // namespace

HRESULT FindClassObjectEntry(const std::string& libraryPath, ClassObjectEntry& entry, std::string& fault) {
    entry = nullptr;
    fault.clear();
    std::lock_guard lock(librariesMutex);
    auto& libraries = Libraries();
    void* library = nullptr;
    if (auto found = libraries.find(libraryPath); found != libraries.end()) {
        library = found->second;
    } else {
        // Checked first, so that loading never blocks on a FIFO.
        fault = ServerLibraryFileFault(libraryPath);
        if (!fault.empty()) return CLASS_E_CLASSNOTAVAILABLE;
        // A library that fails to load is not remembered, so it may be fixed
        // and tried again.
        std::string reason;
        library = OpenServerLibrary(libraryPath, reason);
        if (!library) {
            fault = "the server library " + QuotedPath(libraryPath) + " cannot be loaded: " + reason;
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        libraries.emplace(libraryPath, library);
    }
    void* symbol = FindLibraryExport(library, kClassObjectEntryName);
    if (!symbol) {
        fault = "the server library " + QuotedPath(libraryPath) + " has no entry point " + kClassObjectEntryName;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    entry = reinterpret_cast<ClassObjectEntry>(symbol);
    return S_OK;
}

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

// One line per failed creation (stderr and the diagnostic log), so that a
// missing or broken registration can be told apart from a server that
// refused.
void ReportCreationFailure(REFCLSID clsid, const char* fault) {
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    kernel::WriteDiagnostic(std::string("kestrum: cannot create class ") + name + ": " + fault);
}

}  // namespace kestrum::com
