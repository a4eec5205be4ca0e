#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/path_status.h"

namespace kestrum::kernel {

PathStatus StatusOfPath(const std::string& utf8Path) {
    PathStatus status;
    struct stat info {};
    if (stat(utf8Path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            status.kind = PathKind::kMissing;
        } else if (error == ENAMETOOLONG) {
            status.kind = PathKind::kNameTooLong;
        } else {
            status.kind = PathKind::kUnreachable;
            status.reason = SystemErrorText(static_cast<std::uint32_t>(error));
        }
        return status;
    }
    status.kind = S_ISREG(info.st_mode) ? PathKind::kRegular : S_ISDIR(info.st_mode) ? PathKind::kDirectory : PathKind::kOther;
    return status;
}

std::string SystemErrorText(std::uint32_t error) { return std::strerror(static_cast<int>(error)); }

// The system's texts here have no placeholders.
std::string SystemErrorText(std::uint32_t error, const std::string&) { return SystemErrorText(error); }

}  // namespace kestrum::kernel
