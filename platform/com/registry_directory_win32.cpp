// On Windows registration files are read only where a test or a tool names a
// directory; otherwise the system's registry serves.
#include <cctype>

#include "platform/com/server_registry.h"

namespace kestrum::com {

std::string DefaultRegistryDirectory() { return {}; }

// "/x" and "\x" are rooted on the current drive, "C:\x" names one, "\\host\x" a share.
bool IsAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.front() == '/' || path.front() == '\\') return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

}  // namespace kestrum::com
