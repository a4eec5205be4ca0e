// Where the program's diagnostic lines go: stderr, and on Windows also a log
// file in the user's local application data, since a program started from
// the desktop has no visible stderr. The log is bounded: when the next text
// would take it past its size, it becomes kestrum.log.1 (replacing the one
// before) and a new kestrum.log starts, so at most twice the size is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrum::kernel {

inline constexpr std::uint64_t kDiagnosticLogMaxBytes = 1024 * 1024;
inline constexpr char kDiagnosticLogName[] = "kestrum.log";

// Writes `text` and a line end to stderr and to the log. Text longer than the
// log's size is cut there in the log. Safe from any thread; a log that cannot
// be written is left out silently (stderr still has the text).
void WriteDiagnostic(const std::string& text);

// The log's folder: %LOCALAPPDATA%\Kestrum on Windows; none (empty) where
// stderr is where diagnostics are read.
std::filesystem::path DiagnosticLogFolder();

// Sends the log to `folder` (empty: the system's default) with a size of
// `maxBytes`; for tests.
void SetDiagnosticLogForTesting(const std::filesystem::path& folder, std::uint64_t maxBytes);

}  // namespace kestrum::kernel
