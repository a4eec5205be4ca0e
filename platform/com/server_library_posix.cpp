// Loads in-process server libraries. Each path is opened once and kept for
// the life of the process: objects from a server may outlive every reference
// the runtime knows of, so unloading is never safe.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/server_registry.h"
#include "platform/kernel/bounded_file.h"

namespace kestrum::com {
namespace {

std::mutex librariesMutex;
std::map<std::string, void*>& Libraries() {
    static auto* libraries = new std::map<std::string, void*>;  // never destroyed, like the libraries
    return *libraries;
}

// dlerror()'s text for the last failure, on one line.
std::string LoaderError() {
    const char* text = dlerror();
    std::string line = text ? text : "no reason given";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

// Empty when `libraryPath` names a regular file dlopen may read without
// blocking; else why not.
std::string LibraryFileFault(const std::string& libraryPath) {
    struct stat status {};
    if (stat(libraryPath.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return "the server library " + QuotedPath(libraryPath) + " does not exist";
        if (error == ENAMETOOLONG) return "the server library " + QuotedPath(libraryPath) + " has a name that is too long";
        return "the server library " + QuotedPath(libraryPath) + " cannot be reached (" + std::strerror(error) + ")";
    }
    if (!S_ISREG(status.st_mode))
        return "the server library " + QuotedPath(libraryPath) + " is " +
               kernel::FileTypeText(static_cast<std::uint32_t>(status.st_mode & S_IFMT)) + ", not a regular file";
    return {};
}

}  // namespace

HRESULT FindClassObjectEntry(const std::string& libraryPath, ClassObjectEntry& entry, std::string& fault) {
    entry = nullptr;
    fault.clear();
    std::lock_guard lock(librariesMutex);
    auto& libraries = Libraries();
    void* handle = nullptr;
    if (auto found = libraries.find(libraryPath); found != libraries.end()) {
        handle = found->second;
    } else {
        // dlopen would block reading a FIFO, so only a regular file is loaded.
        fault = LibraryFileFault(libraryPath);
        if (!fault.empty()) return CLASS_E_CLASSNOTAVAILABLE;
        // A library that fails to load is not remembered, so it may be fixed
        // and tried again.
        handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            fault = "the server library " + QuotedPath(libraryPath) + " cannot be loaded: " + LoaderError();
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        libraries.emplace(libraryPath, handle);
    }
    void* symbol = dlsym(handle, kClassObjectEntryName);
    if (!symbol) {
        fault = "the server library " + QuotedPath(libraryPath) + " has no entry point " + kClassObjectEntryName;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    entry = reinterpret_cast<ClassObjectEntry>(symbol);
    return S_OK;
}

}  // namespace kestrum::com
