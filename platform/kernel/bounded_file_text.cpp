// Reports of a bounded read, the same on every platform: errorNumber holds an
// errno value and fileType an S_IFMT kind wherever the file was read.
#include <cerrno>
#include <cstring>

#include "platform/kernel/bounded_file.h"

namespace kestrum::kernel {
namespace {

std::string LimitText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string DescribeFileReadFault(const FileReadResult& result) {
    switch (result.status) {
        case FileReadStatus::kRead:
            return {};
        case FileReadStatus::kCannotOpen:
            if (result.errorNumber == ENOENT) return "does not exist";
            if (result.errorNumber == ENOTDIR) return "does not exist (a part of its path is not a directory)";
            if (result.errorNumber == ENAMETOOLONG) return "has a name that is too long";
            return std::string("cannot be opened (") + std::strerror(result.errorNumber) + ")";
        case FileReadStatus::kNotRegular:
            return std::string("is ") + FileTypeText(result.fileType) + ", not a regular file";
        case FileReadStatus::kTooLarge:
            return "is larger than " + LimitText(result.limitBytes);
        case FileReadStatus::kReadFailed:
            return std::string("cannot be read (") + std::strerror(result.errorNumber) + ")";
    }
    return "cannot be read";
}

}  // namespace kestrum::kernel
