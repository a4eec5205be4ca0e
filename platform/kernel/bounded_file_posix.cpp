#include "platform/kernel/bounded_file.h"
#include "platform/kernel/bounded_file_read.h"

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

int ReadSome(void* source, char* into, std::size_t bytes, std::size_t& got) {
    const int fd = *static_cast<const int*>(source);
    for (;;) {
        const ssize_t result = read(fd, into, bytes);
        if (result >= 0) {
            got = static_cast<std::size_t>(result);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, std::size_t limitBytes, std::string& content) {
    content.clear();
    // Looked at before opening, so a device is never opened at all; looked at
    // again on the descriptor, in case the name was swapped in between.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return FileReadFault(FileReadStatus::kCannotOpen, limitBytes, errno);
    if (!S_ISREG(status.st_mode))
        return FileReadFault(FileReadStatus::kNotRegular, limitBytes, 0, static_cast<std::uint32_t>(status.st_mode & S_IFMT));

    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return FileReadFault(FileReadStatus::kCannotOpen, limitBytes, errno);
    if (fstat(fd.Get(), &status) != 0) return FileReadFault(FileReadStatus::kReadFailed, limitBytes, errno);
    if (!S_ISREG(status.st_mode))
        return FileReadFault(FileReadStatus::kNotRegular, limitBytes, 0, static_cast<std::uint32_t>(status.st_mode & S_IFMT));
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limitBytes)
        return FileReadFault(FileReadStatus::kTooLarge, limitBytes);

    int descriptor = fd.Get();
    return ReadWithinLimit(static_cast<std::size_t>(status.st_size), limitBytes, ReadSome, &descriptor, content);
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
