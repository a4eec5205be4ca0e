/*
 * POSIX versions of the file calls a capture needs: a failure comes back as its errno value and
 * success as 0, while the results of close and unlink are dropped.
 */
#include "outputs/virtual/capture/capture_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrum::virtual_output::file_system {

int CreateExclusive(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd < 0 ? errno : 0;
}

int WriteSome(int fd, const void* data, std::size_t bytes, std::size_t& written) {
    for (;;) {
        const ssize_t result = ::write(fd, data, bytes);
        if (result >= 0) {
            written = static_cast<std::size_t>(result);
            return 0;
        }
        // EINTR means that no byte was taken, so the same write can be made again without doubling
        // data.
        if (errno != EINTR) return errno;
    }
}

// lseek answers with the new offset, so 0 is a success and only a negative result makes errno
// meaningful.
int SeekTo(int fd, std::uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int Resize(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0; }

void Close(int fd) { ::close(fd); }

void Unlink(const std::string& path) { ::unlink(path.c_str()); }

bool IsPathSeparator(char c) { return c == '/'; }

std::tm UtcTime(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    return utc;
}

}  // namespace kestrum::virtual_output::file_system
