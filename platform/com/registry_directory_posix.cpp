// The registration directory when none is named: "comreg" beside the
// executable.
#include <unistd.h>

#include "platform/com/server_registry.h"

namespace kestrum::com {

std::string DefaultRegistryDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return {};
    std::string executable(path, static_cast<std::size_t>(length));
    const auto slash = executable.rfind('/');
    if (slash == std::string::npos) return {};
    return executable.substr(0, slash + 1) + "comreg";
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace kestrum::com
