// Reads one registration file: its first line names the server library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/com/registry_posix.h"

namespace kestrum::com {
namespace {

// Longer first lines are refused rather than cut.
constexpr std::size_t kMaxLineBytes = 4096;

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

// Reads up to `size` bytes, less only at the end of the file. -1 on error.
ssize_t ReadUpTo(int fd, char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = read(fd, buffer + total, size - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

}  // namespace

HRESULT ReadRegistration(const std::string& directory, REFCLSID clsid, std::string& libraryPath) {
    libraryPath.clear();
    if (directory.empty()) return REGDB_E_CLASSNOTREG;
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    const std::string file = directory + "/" + name + ".server";

    // Non-blocking open, so a FIFO under that name cannot hang us; only a
    // regular file is read.
    FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return REGDB_E_CLASSNOTREG;
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return REGDB_E_CLASSNOTREG;

    char buffer[kMaxLineBytes + 1];
    const ssize_t got = ReadUpTo(fd.Get(), buffer, sizeof buffer);
    if (got <= 0) return REGDB_E_CLASSNOTREG;
    std::string_view text(buffer, static_cast<std::size_t>(got));
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos && text.size() > kMaxLineBytes) return REGDB_E_CLASSNOTREG;
    std::string_view line = text.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.find('\0') != std::string_view::npos) return REGDB_E_CLASSNOTREG;

    if (line.front() == '/')
        libraryPath.assign(line);
    else
        libraryPath = directory + "/" + std::string(line);
    return S_OK;
}

}  // namespace kestrum::com
