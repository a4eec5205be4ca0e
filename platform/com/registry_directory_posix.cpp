// Where registrations are looked up.
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/com/server_registry.h"

namespace kestrum::com {
namespace {

std::mutex overrideMutex;
std::string overrideDirectory;  // empty: no override

std::string BesideExecutable() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
    std::string executable(path, static_cast<std::size_t>(length));
    const auto slash = executable.rfind('/');
    if (slash == std::string::npos) return {};
    return executable.substr(0, slash + 1) + "comreg";
}

}  // namespace

std::string RegistryDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideDirectory.empty()) return overrideDirectory;
    }
    if (const char* fromEnvironment = std::getenv(kRegistryDirectoryVariable); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return BesideExecutable();
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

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
