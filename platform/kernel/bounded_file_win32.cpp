// Bounded reads on Windows. A path is looked at before it is opened, so a
// device or pipe is never opened at all, and the open handle is looked at
// again. Faults are reported in the same errno and S_IFMT terms as elsewhere,
// so callers tell them apart the same way on every platform.
#include "platform/kernel/bounded_file.h"
#include "platform/kernel/bounded_file_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/kernel/win32_shim.h"

namespace kestrum::kernel {
namespace {

namespace win32 = kestrum::kernel::win32;

class FileHandle {
public:
    explicit FileHandle(void* handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_) win32::CloseHandle(handle_);
    }
    void* Get() const { return handle_; }

private:
    void* handle_;
};

int ErrnoOf(std::uint32_t error) {
    switch (error) {
        case win32::kErrorFileNotFound:
        case win32::kErrorPathNotFound: return ENOENT;
        case win32::kErrorFilenameTooLong: return ENAMETOOLONG;
        case win32::kErrorInvalidName: return EINVAL;
        case 5: return EACCES;   // ERROR_ACCESS_DENIED
        case 32: return EBUSY;   // ERROR_SHARING_VIOLATION
        default: return EIO;
    }
}

std::uint32_t ModeOf(win32::FileKind kind) {
    switch (kind) {
        case win32::FileKind::kRegular: return S_IFREG;
        case win32::FileKind::kDirectory: return S_IFDIR;
        case win32::FileKind::kDevice: return S_IFCHR;
        case win32::FileKind::kPipe: return S_IFIFO;
        default: return 0;
    }
}

int ReadSome(void* source, char* into, std::size_t bytes, std::size_t& got) {
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, 1u << 30));
    std::uint32_t read = 0;
    if (!win32::ReadFile(source, into, chunk, read)) return ErrnoOf(win32::LastError());
    got = read;
    return 0;
}

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, std::size_t limitBytes, std::string& content) {
    content.clear();
    const std::wstring widePath = win32::Widen(path);
    if (widePath.empty()) return FileReadFault(FileReadStatus::kCannotOpen, limitBytes, path.empty() ? ENOENT : EINVAL);

    std::uint32_t error = 0;
    const win32::FileKind kind = win32::KindOf(widePath, error);
    if (kind == win32::FileKind::kMissing) return FileReadFault(FileReadStatus::kCannotOpen, limitBytes, ErrnoOf(error));
    if (kind != win32::FileKind::kRegular) return FileReadFault(FileReadStatus::kNotRegular, limitBytes, 0, ModeOf(kind));

    const win32::FileOpenResult opened = win32::OpenForReading(widePath);
    if (!opened.handle) return FileReadFault(FileReadStatus::kCannotOpen, limitBytes, ErrnoOf(opened.error));
    FileHandle file(opened.handle);
    const win32::FileKind openKind = win32::KindOfOpen(file.Get());
    if (openKind != win32::FileKind::kRegular) return FileReadFault(FileReadStatus::kNotRegular, limitBytes, 0, ModeOf(openKind));
    std::uint64_t size = 0;
    if (!win32::FileSize(file.Get(), size)) return FileReadFault(FileReadStatus::kReadFailed, limitBytes, ErrnoOf(win32::LastError()));
    if (size > limitBytes) return FileReadFault(FileReadStatus::kTooLarge, limitBytes);

    return ReadWithinLimit(static_cast<std::size_t>(size), limitBytes, ReadSome, file.Get(), content);
}

const char* FileTypeText(std::uint32_t fileType) {
    switch (fileType) {
        case S_IFIFO: return "a pipe";
        case S_IFDIR: return "a directory";
        case S_IFCHR: return "a device";
        case S_IFREG: return "a regular file";
        default: return "not a file";
    }
}

}  // namespace kestrum::kernel
