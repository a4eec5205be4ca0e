// The read loop of a bounded read and its reports, the same on every
// platform: errorNumber holds an errno value and fileType an S_IFMT kind
// wherever the file was read.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/kernel/bounded_file.h"
#include "platform/kernel/bounded_file_read.h"

namespace kestrum::kernel {
namespace {

std::string LimitText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

FileReadResult FileReadFault(FileReadStatus status, std::size_t limitBytes, int errorNumber, std::uint32_t fileType) {
    FileReadResult result;
    result.status = status;
    result.errorNumber = errorNumber;
    result.fileType = fileType;
    result.limitBytes = limitBytes;
    return result;
}

FileReadResult ReadWithinLimit(std::size_t sizeBytes, std::size_t limitBytes, ReadSomeBytes readSome, void* source,
                               std::string& content) {
    const std::size_t wantBytes = limitBytes + 1;
    std::string text(sizeBytes + 1, '\0');
    std::size_t total = 0;
    while (total < wantBytes) {
        if (total == text.size()) text.resize(text.size() + std::min<std::size_t>(wantBytes - total, 64 * 1024));
        std::size_t got = 0;
        if (const int error = readSome(source, text.data() + total, text.size() - total, got); error != 0)
            return FileReadFault(FileReadStatus::kReadFailed, limitBytes, error);
        if (got == 0) break;
        total += got;
    }
    if (total > limitBytes) return FileReadFault(FileReadStatus::kTooLarge, limitBytes);
    text.resize(total);
    content = std::move(text);
    return FileReadFault(FileReadStatus::kRead, limitBytes);
}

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
