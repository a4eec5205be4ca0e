#include <cstdlib>

#include "platform/kernel/diagnostic_log.h"

namespace kestrum::kernel {

std::filesystem::path DiagnosticLogFolder() {
    const wchar_t* localData = _wgetenv(L"LOCALAPPDATA");
    if (!localData || !*localData) return {};
    return std::filesystem::path(localData) / L"Kestrum";
}

}  // namespace kestrum::kernel
