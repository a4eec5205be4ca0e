// CaptureFile on Windows, through the C runtime's unbuffered file calls
// (binary mode, not inherited), so the errors stay errno values as the
// callers expect and nothing waits in a buffer of the process.
#include "outputs/virtual/capture/capture_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <utility>

namespace kestrum::virtual_output {
namespace {

// Bases tried after the first before creation gives up.
constexpr int kMaxBaseAttempts = 1000;

// Paths are UTF-8 everywhere in the program; the system takes UTF-16.
std::wstring WidePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}

int WriteAll(int fd, const void* data, std::size_t bytes, std::uint64_t& advanced) {
    if (fd < 0) return EBADF;
    const auto* next = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes, INT_MAX));
        const int written = ::_write(fd, next, chunk);
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        advanced += static_cast<std::uint64_t>(written);
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

CaptureFile::CaptureFile(CaptureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(std::exchange(other.size_, 0)) {}

CaptureFile& CaptureFile::operator=(CaptureFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

int CaptureFile::Create(const std::string& path) {
    Close();
    int fd = -1;
    const errno_t error = ::_wsopen_s(&fd, WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error != 0 || fd < 0) return error != 0 ? error : EIO;
    fd_ = fd;
    path_ = path;
    size_ = 0;
    return 0;
}

int CaptureFile::Write(const void* data, std::size_t bytes) { return WriteAll(fd_, data, bytes, size_); }

// The file's position is always its end, where Write appends: WriteAt goes
// back there when it is done.
int CaptureFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    if (fd_ < 0) return EBADF;
    if (::_lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0) return errno;
    std::uint64_t advanced = 0;
    const int error = WriteAll(fd_, data, bytes, advanced);
    size_ = std::max(size_, offset + advanced);
    if (::_lseeki64(fd_, static_cast<long long>(size_), SEEK_SET) < 0 && error == 0) return errno;
    return error;
}

int CaptureFile::TruncateTo(std::uint64_t size) {
    if (fd_ < 0) return EBADF;
    if (const errno_t error = ::_chsize_s(fd_, static_cast<long long>(size)); error != 0) return error;
    if (::_lseeki64(fd_, static_cast<long long>(size), SEEK_SET) < 0) return errno;
    size_ = size;
    return 0;
}

void CaptureFile::Close() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

void CaptureFile::Remove() {
    Close();
    if (!path_.empty()) ::_wunlink(WidePath(path_).c_str());
}

std::string CaptureBaseName(std::int32_t listIndex, std::uint64_t serial) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_s(&utc, &now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-output" + std::to_string(listIndex) + "-" + std::to_string(serial);
}

int CreateFileSet(const std::string& directory, const std::string& base, const std::vector<std::string>& extensions,
                  std::vector<CaptureFile>& files, std::string& chosenBase) {
    const std::string prefix =
        directory.empty() || directory.back() == '/' || directory.back() == '\\' ? directory : directory + "/";
    for (int attempt = 1; attempt <= kMaxBaseAttempts; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        files.clear();
        files.resize(extensions.size());
        int error = 0;
        for (std::size_t i = 0; i < extensions.size() && error == 0; ++i)
            error = files[i].Create(prefix + candidate + extensions[i]);
        if (error == 0) {
            chosenBase = candidate;
            return 0;
        }
        // Only the files this attempt created go; one that was there stays.
        for (CaptureFile& file : files)
            if (file.IsOpen()) file.Remove();
        files.clear();
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

}  // namespace kestrum::virtual_output
