#include "platform/kernel/diagnostic_log.h"

namespace kestrum::kernel {

// stderr is where a Linux program's diagnostics are read (a terminal, the
// journal of the session that started it).
std::filesystem::path DiagnosticLogFolder() { return {}; }

}  // namespace kestrum::kernel
