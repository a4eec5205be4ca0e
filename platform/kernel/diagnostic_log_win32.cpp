#include <cstdlib>

#include "platform/kernel/diagnostic_log.h"
#include "platform/kernel/win32_shim.h"

namespace kestrum::kernel {

std::filesystem::path DiagnosticLogFolder() {
    const wchar_t* localData = _wgetenv(L"LOCALAPPDATA");
    if (!localData || !*localData) return {};
    return std::filesystem::path(localData) / L"Kestrum";
}

// Notepad and the system's other tools read lines ended as the system ends them.
const char* DiagnosticLineEnd() { return "\r\n"; }

std::uint64_t CurrentProcessId() { return win32::ProcessId(); }

}  // namespace kestrum::kernel
