// Through the C runtime's unbuffered file calls (binary mode, not inherited),
// so the errors stay errno values and nothing waits in a buffer of the process.
#include "outputs/virtual/capture/capture_file_system.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

namespace kestrum::virtual_output::file_system {
namespace {

// Paths are UTF-8 everywhere in the program; the system takes UTF-16.
std::wstring WidePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}

}  // namespace

int CreateExclusive(const std::string& path, int& fd) {
    fd = -1;
    const errno_t error = ::_wsopen_s(&fd, WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error != 0) return error;
    return fd < 0 ? EIO : 0;
}

int WriteSome(int fd, const void* data, std::size_t bytes, std::size_t& written) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX));
    const int result = ::_write(fd, data, chunk);
    if (result < 0) return errno;
    written = static_cast<std::size_t>(result);
    return 0;
}

int SeekTo(int fd, std::uint64_t offset) {
    return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0 ? errno : 0;
}

int Resize(int fd, std::uint64_t size) { return ::_chsize_s(fd, static_cast<long long>(size)); }

void Close(int fd) { ::_close(fd); }

void Unlink(const std::string& path) { ::_wunlink(WidePath(path).c_str()); }

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::tm UtcTime(std::time_t time) {
    std::tm utc{};
    gmtime_s(&utc, &time);
    return utc;
}

}  // namespace kestrum::virtual_output::file_system
