#include "platform/kernel/path_status.h"
#include "platform/kernel/win32_shim.h"

namespace kestrum::kernel {

PathStatus StatusOfPath(const std::string& utf8Path) {
    PathStatus status;
    std::uint32_t error = 0;
    switch (win32::KindOf(win32::Widen(utf8Path), error)) {
        case win32::FileKind::kRegular: status.kind = PathKind::kRegular; break;
        case win32::FileKind::kDirectory: status.kind = PathKind::kDirectory; break;
        case win32::FileKind::kMissing:
            if (error == win32::kErrorFileNotFound || error == win32::kErrorPathNotFound) {
                status.kind = PathKind::kMissing;
            } else if (error == win32::kErrorFilenameTooLong) {
                status.kind = PathKind::kNameTooLong;
            } else {
                status.kind = PathKind::kUnreachable;
                status.reason = win32::ErrorText(error);
            }
            break;
        default: status.kind = PathKind::kOther; break;
    }
    return status;
}

std::string SystemErrorText(std::uint32_t error) { return win32::ErrorText(error); }

std::string SystemErrorText(std::uint32_t error, const std::string& subject) { return win32::ErrorText(error, subject); }

}  // namespace kestrum::kernel
