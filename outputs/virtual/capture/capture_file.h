// One file of a capture, written with plain system calls so that the writer
// always knows how many bytes the system took: a failed or short write leaves
// the file at a size it can name (and cut back to), and nothing waits in a
// buffer of the process when it is killed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::virtual_output {

class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile() { Close(); }
    CaptureFile(CaptureFile&& other) noexcept;
    CaptureFile& operator=(CaptureFile&& other) noexcept;
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates `path`; fails with EEXIST rather than touch a file that is there.
    // Every operation returns 0 or the system's error number.
    int Create(const std::string& path);
    // Appends all of `bytes`; on failure Size() still counts what landed.
    int Write(const void* data, std::size_t bytes);
    // Overwrites bytes already in the file (a header's sizes).
    int WriteAt(std::uint64_t offset, const void* data, std::size_t bytes);
    // Cuts the file back to `size` bytes and appends from there.
    int TruncateTo(std::uint64_t size);
    void Close();
    // Closes and deletes the file.
    void Remove();

    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
};

// "<UTC date and time>-output<index>-<serial>", e.g. "20240517T123456Z-output0-1":
// a run's files sort after the runs before it.
std::string CaptureBaseName(std::int32_t listIndex, std::uint64_t serial);

// Creates <directory>/<base><extension> for every extension, never touching a
// file that exists: when one of them is there, the next free base of <base>-2,
// <base>-3, ... is taken instead. 0 with `files` (in the order of
// `extensions`) and `chosenBase` set, or the error number of the first file
// that could not be created.
int CreateFileSet(const std::string& directory, const std::string& base, const std::vector<std::string>& extensions,
                  std::vector<CaptureFile>& files, std::string& chosenBase);

}  // namespace kestrum::virtual_output
