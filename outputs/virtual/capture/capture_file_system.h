// The few system calls a CaptureFile makes, one implementation per platform
// (capture_file_posix.cpp, capture_file_win32.cpp). Descriptors are the C
// runtime's ints on both; every call returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace kestrum::virtual_output::file_system {

// Opens `path` (UTF-8) for writing, creating it; EEXIST when it is there.
// The descriptor is not inherited by child processes.
int CreateExclusive(const std::string& path, int& fd);
// One write at the file's position; `written` is what the system took (it
// may be less than `bytes`). Interruptions are retried here.
int WriteSome(int fd, const void* data, std::size_t bytes, std::size_t& written);
int SeekTo(int fd, std::uint64_t offset);
// Sets the file's length to `size` without moving its position.
int Resize(int fd, std::uint64_t size);
void Close(int fd);
void Unlink(const std::string& path);

// Whether `c` ends a directory name in a path the system takes.
bool IsPathSeparator(char c);
// `time` broken down as UTC.
std::tm UtcTime(std::time_t time);

}  // namespace kestrum::virtual_output::file_system
