// Checking and loading server libraries with the dynamic loader.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/com/server_registry.h"
#include "platform/kernel/bounded_file.h"

namespace kestrum::com {
namespace {

// dlerror()'s text for the last failure, on one line.
std::string LoaderError() {
    const char* text = dlerror();
    std::string line = text ? text : "no reason given";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

// dlopen would block reading a FIFO, so only a regular file may be loaded.
std::string ServerLibraryFileFault(const std::string& libraryPath) {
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

void* OpenServerLibrary(const std::string& libraryPath, std::string& reason) {
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) reason = LoaderError();
    return library;
}

void* FindLibraryExport(void* library, const char* name) { return dlsym(library, name); }

}  // namespace kestrum::com
