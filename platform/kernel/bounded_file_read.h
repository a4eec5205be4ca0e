// The part of a bounded read that is the same on every platform; each
// bounded_file_<platform>.cpp opens and checks the file and supplies one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/bounded_file.h"

namespace kestrum::kernel {

FileReadResult FileReadFault(FileReadStatus status, std::size_t limitBytes, int errorNumber = 0,
                             std::uint32_t fileType = 0);

// One read from `source` into `into`: 0 with `got` set (0 at the end), or an
// errno value. Interruptions are the caller's to retry.
using ReadSomeBytes = int (*)(void* source, char* into, std::size_t bytes, std::size_t& got);

// Reads an open regular file of `sizeBytes` (at most `limitBytes`, as looked
// at before) to its end. One byte beyond the limit is asked for, so a file
// that grew since its size was read is noticed and refused.
FileReadResult ReadWithinLimit(std::size_t sizeBytes, std::size_t limitBytes, ReadSomeBytes readSome, void* source,
                               std::string& content);

}  // namespace kestrum::kernel
