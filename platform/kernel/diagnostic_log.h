// Where the program's diagnostic lines go: stderr, and, once the program has
// opened it at its start, a log file in the user's own folders, since a
// program started from a menu has no visible stderr:
//   Linux:   $XDG_STATE_HOME/kestrum/kestrum.log (default ~/.local/state)
//   Windows: %LOCALAPPDATA%\Kestrum\kestrum.log, with CRLF line ends
// Each line of the log starts with its UTC time stamp
// ("2027-01-04T18:12:26.123Z "), and each start of the program writes a line
// that marks it. The log is bounded: when the next line would take it past
// its size, it becomes kestrum.log.1 (replacing the one before) and a new
// kestrum.log starts, so at most twice the size is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrum::kernel {

inline constexpr std::uint64_t kDiagnosticLogMaxBytes = 1024 * 1024;
inline constexpr char kDiagnosticLogName[] = "kestrum.log";

// Writes `text` and a line end to stderr and, once opened, to the log. A line
// longer than the log's size is cut there in the log. Safe from any thread; a
// log that cannot be written is left out silently (stderr still has the text).
void WriteDiagnostic(const std::string& text);

// Starts logging to the log file, first with a line that marks this start of
// the program: "<program> started, process <id>". Called once by the process
// entry; libraries and tests that never call it write to stderr only.
void OpenDiagnosticLog(const std::string& program);

// The log's folder as the system's settings give it; empty when there is none
// (no home folder, no local application data).
std::filesystem::path DiagnosticLogFolder();

// "2027-01-04T18:12:26.123Z": `utcTicks` (100-ns ticks since 1601) as the log
// stamps its lines.
std::string DiagnosticTimeStamp(std::uint64_t utcTicks);

// Sends the log to `folder` (empty: the system's default, closed until
// OpenDiagnosticLog) with a size of `maxBytes`; for tests. A folder given
// here is open at once.
void SetDiagnosticLogForTesting(const std::filesystem::path& folder, std::uint64_t maxBytes);

// ---- Per system (diagnostic_log_<system>.cpp) ----
// What ends a line in the log: "\n", or "\r\n" on Windows.
const char* DiagnosticLineEnd();
// The id of this process.
std::uint64_t CurrentProcessId();

}  // namespace kestrum::kernel
