// Where registrations are looked up: a directory set by the program or a
// test, else the environment's, else the platform's default
// (registry_directory_<platform>.cpp).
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
    return DefaultRegistryDirectory();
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
