// What a path names, checked before something is loaded from it, and the
// system's own words for an error number.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::kernel {

enum class PathKind {
    kRegular,
    kDirectory,
    kOther,        // a device, FIFO, socket
    kMissing,      // the file or a folder on its way does not exist
    kNameTooLong,
    kUnreachable,  // anything else that keeps it from being seen: `reason` says what
};

struct PathStatus {
    PathKind kind = PathKind::kMissing;
    std::string reason;  // the system's words, for kUnreachable
};

// Never opens the path, so a FIFO cannot block the caller. `utf8Path` is
// UTF-8 on every system.
PathStatus StatusOfPath(const std::string& utf8Path);

// The system's text for an error number (errno here, GetLastError's
// numbers on Windows), on one line.
std::string SystemErrorText(std::uint32_t error);
// The same, with the text's placeholder for what failed (Windows: %1, as in
// "Bad EXE format for %1") filled with `subject`.
std::string SystemErrorText(std::uint32_t error, const std::string& subject);

}  // namespace kestrum::kernel
