// Loads in-process server libraries. Each path is opened once and kept for
// the life of the process: objects from a server may outlive every reference
// the runtime knows of, so unloading is never safe.
#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/registry_posix.h"

namespace kestrum::com {
namespace {

std::mutex librariesMutex;
std::map<std::string, void*>& Libraries() {
    static auto* libraries = new std::map<std::string, void*>;  // never destroyed, like the libraries
    return *libraries;
}

}  // namespace

HRESULT FindClassObjectEntry(const std::string& libraryPath, ClassObjectEntry& entry) {
    entry = nullptr;
    std::lock_guard lock(librariesMutex);
    auto& libraries = Libraries();
    void* handle = nullptr;
    if (auto found = libraries.find(libraryPath); found != libraries.end()) {
        handle = found->second;
    } else {
        // A library that fails to load is not remembered, so it may be fixed
        // and tried again.
        handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return CLASS_E_CLASSNOTAVAILABLE;
        libraries.emplace(libraryPath, handle);
    }
    void* symbol = dlsym(handle, kClassObjectEntryName);
    if (!symbol) return CLASS_E_CLASSNOTAVAILABLE;
    entry = reinterpret_cast<ClassObjectEntry>(symbol);
    return S_OK;
}

}  // namespace kestrum::com
