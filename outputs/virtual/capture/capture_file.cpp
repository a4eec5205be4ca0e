// The writer's logic, the same on every platform; the system calls it makes
// are in capture_file_<platform>.cpp.
#include "outputs/virtual/capture/capture_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

#include "outputs/virtual/capture/capture_file_system.h"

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
    // Forgotten first, so that a failed Create never leaves Remove() a path
    // this object did not create.
    path_.clear();
    size_ = 0;
    int fd = -1;
    if (const int error = file_system::CreateExclusive(path, fd); error != 0) return error;
    fd_ = fd;
    path_ = path;
    size_ = 0;
    return 0;
}

namespace {

// Writes all of `bytes` at the file's position, through short writes;
// `advanced` counts what landed.
int WriteAll(int fd, const void* data, std::size_t bytes, std::uint64_t& advanced) {
    const auto* next = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        std::size_t written = 0;
        if (const int error = file_system::WriteSome(fd, next, bytes, written); error != 0) return error;
        if (written == 0) return ENOSPC;
        advanced += written;
        next += written;
        bytes -= written;
    }
    return 0;
}

}  // namespace

int CaptureFile::Write(const void* data, std::size_t bytes) {
    if (fd_ < 0) return EBADF;
    return WriteAll(fd_, data, bytes, size_);
}

// The file's position is always its end, where Write appends: WriteAt goes
// back there when it is done, whether or not its own write went through.
int CaptureFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    if (fd_ < 0) return EBADF;
    if (const int error = file_system::SeekTo(fd_, offset); error != 0) return error;
    std::uint64_t advanced = 0;
    const int error = WriteAll(fd_, data, bytes, advanced);
    size_ = std::max(size_, offset + advanced);
    const int seekError = file_system::SeekTo(fd_, size_);
    return error != 0 ? error : seekError;
}

int CaptureFile::TruncateTo(std::uint64_t size) {
    if (fd_ < 0) return EBADF;
    if (const int error = file_system::Resize(fd_, size); error != 0) return error;
    if (const int error = file_system::SeekTo(fd_, size); error != 0) return error;
    size_ = size;
    return 0;
}

void CaptureFile::Close() {
    if (fd_ >= 0) file_system::Close(fd_);
    fd_ = -1;
}

void CaptureFile::Remove() {
    Close();
    if (!path_.empty()) file_system::Unlink(path_);
}

std::string CaptureBaseName(std::int32_t listIndex, std::uint64_t serial) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm utc = file_system::UtcTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-output" + std::to_string(listIndex) + "-" + std::to_string(serial);
}

int CreateFileSet(const std::string& directory, const std::string& base, const std::vector<std::string>& extensions,
                  std::vector<CaptureFile>& files, std::string& chosenBase) {
    const std::string prefix =
        directory.empty() || file_system::IsPathSeparator(directory.back()) ? directory : directory + "/";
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
