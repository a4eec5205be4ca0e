// Windows: FIFOs live only under \\.\pipe\, and symbolic links need a
// privilege ordinary accounts lack, so cases that need them skip.
#include "support/portable.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrum::test {

// Windows keeps no empty variables: setting one to "" removes it, which
// readers of getenv() see as the same "nothing set".
int SetVariable(const char* name, const std::string& value) { return _putenv_s(name, value.c_str()); }
int UnsetVariable(const char* name) { return _putenv_s(name, ""); }

std::string MakeTempDirectory(const std::string& prefix) {
    static std::atomic<unsigned> serial{0};
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return {};
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (prefix + "-" + std::to_string(stamp % 1000000007ull) + "-" + std::to_string(serial++));
        if (std::filesystem::create_directory(candidate, error)) return candidate.generic_string();
    }
    return {};
}

std::tm UtcCalendar(std::time_t time) {
    std::tm utc{};
    gmtime_s(&utc, &time);
    return utc;
}

bool MakeFifo(const std::string& /*path*/) { return false; }
bool HasFifos() { return false; }

bool MakeSymlink(const std::string& /*target*/, const std::string& /*link*/) { return false; }
bool HasSymlinks() { return false; }

std::string CharacterDevice() { return {}; }

std::string GrowingFile() { return {}; }
bool OnWindows() { return true; }

}  // namespace kestrum::test
