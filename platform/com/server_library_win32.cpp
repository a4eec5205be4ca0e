// Loads in-process server libraries on Windows. Each path is loaded once and
// kept for the life of the process: objects from a server may outlive every
// reference the runtime knows of, so unloading is never safe.
#include <map>
#include <mutex>

#include "platform/com/server_registry.h"
#include "platform/com/win32_shim.h"
#include "platform/kernel/bounded_file.h"
#include "platform/kernel/win32_shim.h"

namespace kestrum::com {
namespace {

std::mutex librariesMutex;
std::map<std::string, void*>& Libraries() {
    static auto* libraries = new std::map<std::string, void*>;  // never destroyed, like the libraries
    return *libraries;
}

// Empty when `libraryPath` names a regular file; else why not.
std::string LibraryFileFault(const std::string& libraryPath) {
    namespace kwin = kestrum::kernel::win32;
    std::uint32_t error = 0;
    const kwin::FileKind kind = kwin::KindOf(kwin::Widen(libraryPath), error);
    switch (kind) {
        case kwin::FileKind::kRegular: return {};
        case kwin::FileKind::kMissing:
            if (error == kwin::kErrorFileNotFound || error == kwin::kErrorPathNotFound)
                return "the server library " + QuotedPath(libraryPath) + " does not exist";
            if (error == kwin::kErrorFilenameTooLong)
                return "the server library " + QuotedPath(libraryPath) + " has a name that is too long";
            return "the server library " + QuotedPath(libraryPath) + " cannot be reached (" + kwin::ErrorText(error) + ")";
        case kwin::FileKind::kDirectory: return "the server library " + QuotedPath(libraryPath) + " is a directory, not a regular file";
        default: return "the server library " + QuotedPath(libraryPath) + " is not a regular file";
    }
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
        fault = LibraryFileFault(libraryPath);
        if (!fault.empty()) return CLASS_E_CLASSNOTAVAILABLE;
        // A library that fails to load is not remembered, so it may be fixed
        // and tried again.
        std::uint32_t error = 0;
        library = win32::LoadServerLibrary(libraryPath, error);
        if (!library) {
            fault = "the server library " + QuotedPath(libraryPath) + " cannot be loaded: " +
                    kestrum::kernel::win32::ErrorText(error);
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        libraries.emplace(libraryPath, library);
    }
    void* symbol = win32::FindExport(library, kClassObjectEntryName);
    if (!symbol) {
        fault = "the server library " + QuotedPath(libraryPath) + " has no entry point " + kClassObjectEntryName;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    entry = reinterpret_cast<ClassObjectEntry>(symbol);
    return S_OK;
}

}  // namespace kestrum::com
