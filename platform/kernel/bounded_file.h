// Reading a small file that someone else names (a configuration or a
// registration file) without letting it hang or flood the process: only a
// regular file is opened, the open never blocks, and no more than the limit
// (plus one byte, to notice a file that grew) is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum::kernel {

enum class FileReadStatus : int {
    kRead = 0,
    kCannotOpen,  // missing, not permitted, a bad name: errorNumber says which
    kNotRegular,  // a FIFO, directory, device or socket: fileType says which
    kTooLarge,    // more than the limit, by its size or by what could be read
    kReadFailed,  // opened, but reading failed: errorNumber says why
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::kRead;
    int errorNumber = 0;         // errno, for kCannotOpen and kReadFailed
    std::uint32_t fileType = 0;  // st_mode & S_IFMT, for kNotRegular
    std::size_t limitBytes = 0;  // the limit the file was read under
};

// Reads the whole regular file at `path` into `content` when it holds at most
// `limitBytes` bytes. On any fault `content` is left empty.
FileReadResult ReadBoundedFile(const std::string& path, std::size_t limitBytes, std::string& content);

// What went wrong, as the rest of a sentence that starts with the file's name:
// "is a FIFO, not a regular file", "does not exist", "is larger than 1 MiB".
// Empty for kRead.
std::string DescribeFileReadFault(const FileReadResult& result);

// The kind of file `fileType` (st_mode & S_IFMT) is: "a FIFO", "a directory",
// "a character device", "a block device", "a socket", "a regular file".
const char* FileTypeText(std::uint32_t fileType);

}  // namespace kestrum::kernel
