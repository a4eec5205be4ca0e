#include "platform/kernel/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kestrum::kernel {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

FileReadResult Fault(FileReadStatus status, std::size_t limitBytes, int errorNumber = 0, std::uint32_t fileType = 0) {
    FileReadResult result;
    result.status = status;
    result.errorNumber = errorNumber;
    result.fileType = fileType;
    result.limitBytes = limitBytes;
    return result;
}

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, std::size_t limitBytes, std::string& content) {
    content.clear();
    // Looked at before opening, so a device is never opened at all; looked at
    // again on the descriptor, in case the name was swapped in between.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return Fault(FileReadStatus::kCannotOpen, limitBytes, errno);
    if (!S_ISREG(status.st_mode))
        return Fault(FileReadStatus::kNotRegular, limitBytes, 0, static_cast<std::uint32_t>(status.st_mode & S_IFMT));

    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return Fault(FileReadStatus::kCannotOpen, limitBytes, errno);
    if (fstat(fd.Get(), &status) != 0) return Fault(FileReadStatus::kReadFailed, limitBytes, errno);
    if (!S_ISREG(status.st_mode))
        return Fault(FileReadStatus::kNotRegular, limitBytes, 0, static_cast<std::uint32_t>(status.st_mode & S_IFMT));
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limitBytes)
        return Fault(FileReadStatus::kTooLarge, limitBytes);

    // One byte beyond the limit shows a file that grew since fstat.
    const std::size_t wantBytes = limitBytes + 1;
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t total = 0;
    while (total < wantBytes) {
        if (total == text.size()) text.resize(text.size() + std::min<std::size_t>(wantBytes - total, 64 * 1024));
        const ssize_t got = read(fd.Get(), text.data() + total, text.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fault(FileReadStatus::kReadFailed, limitBytes, errno);
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    if (total > limitBytes) return Fault(FileReadStatus::kTooLarge, limitBytes);
    text.resize(total);
    content = std::move(text);
    return Fault(FileReadStatus::kRead, limitBytes);
}

const char* FileTypeText(std::uint32_t fileType) {
    switch (fileType) {
        case S_IFIFO: return "a FIFO";
        case S_IFDIR: return "a directory";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFREG: return "a regular file";
        default: return "not a file";
    }
}

}  // namespace kestrum::kernel
