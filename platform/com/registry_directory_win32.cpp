// Where registration files are looked up on Windows: only where a test or a
// tool names a directory. Otherwise the system's registry serves.
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/com/server_registry.h"

namespace kestrum::com {
namespace {

std::mutex overrideMutex;
std::string overrideDirectory;  // empty: no override

}  // namespace

std::string RegistryDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideDirectory.empty()) return overrideDirectory;
    }
    if (const char* fromEnvironment = std::getenv(kRegistryDirectoryVariable); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return {};
}

// "/x" and "\x" are rooted on the current drive, "C:\x" names one, "\\host\x" a share.
bool IsAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.front() == '\\') return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

}  // namespace kestrum::com

void CoSetRegistryDirectory(const char* directory) {
    try {
        std::string value = directory ? directory : "";
        std::lock_guard lock(kestrum::com::overrideMutex);
        kestrum::com::overrideDirectory.swap(value);
    } catch (const std::bad_alloc&) {
        // Out of memory: the previous setting stays.
    }
}
