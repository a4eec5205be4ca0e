#include "outputs/virtual/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

namespace kestrum::virtual_output {
namespace {

// Bases tried after the first before creation gives up.
constexpr int kMaxBaseAttempts = 1000;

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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    fd_ = fd;
    path_ = path;
    size_ = 0;
    return 0;
}

namespace {

// Writes all of `bytes`, at the file's position (no offset) or at `offset`,
// through short writes and interruptions; `advanced` counts what landed.
int WriteAll(int fd, const void* data, std::size_t bytes, std::optional<std::uint64_t> offset,
             std::uint64_t& advanced) {
    if (fd < 0) return EBADF;
    const auto* next = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t written = offset ? ::pwrite(fd, next, bytes, static_cast<off_t>(*offset + advanced))
                                       : ::write(fd, next, bytes);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        advanced += static_cast<std::uint64_t>(written);
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

int CaptureFile::Write(const void* data, std::size_t bytes) { return WriteAll(fd_, data, bytes, std::nullopt, size_); }

int CaptureFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    std::uint64_t advanced = 0;
    return WriteAll(fd_, data, bytes, offset, advanced);
}

int CaptureFile::TruncateTo(std::uint64_t size) {
    if (fd_ < 0) return EBADF;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno;
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) return errno;
    size_ = size;
    return 0;
}

void CaptureFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void CaptureFile::Remove() {
    Close();
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::string CaptureBaseName(std::int32_t listIndex, std::uint64_t serial) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-output" + std::to_string(listIndex) + "-" + std::to_string(serial);
}

int CreateFileSet(const std::string& directory, const std::string& base, const std::vector<std::string>& extensions,
                  std::vector<CaptureFile>& files, std::string& chosenBase) {
    const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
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
