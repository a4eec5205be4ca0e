#include <unistd.h>

#include <cstdlib>

#include "platform/kernel/diagnostic_log.h"

namespace kestrum::kernel {

// The user's state folder (XDG base directories): $XDG_STATE_HOME when it is
// an absolute path, else ~/.local/state.
std::filesystem::path DiagnosticLogFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::filesystem::path(state) / "kestrum";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "state" / "kestrum";
    return {};
}

const char* DiagnosticLineEnd() { return "\n"; }

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace kestrum::kernel
