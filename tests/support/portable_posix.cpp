/*
 * Meets the suites' system needs with plain POSIX calls, turning their error results into the
 * false or empty values that callers check.
 */
#include "support/portable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kestrum::test {

// The final 1 makes setenv replace an existing value.
int SetVariable(const char* name, const std::string& value) { return setenv(name, value.c_str(), 1); }
int UnsetVariable(const char* name) { return unsetenv(name); }

std::string MakeTempDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the unique name over the X characters in place, so pattern must be a
    // modifiable string and holds the folder's real path afterwards.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::tm UtcCalendar(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    return utc;
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }
bool HasFifos() { return true; }

bool MakeSymlink(const std::string& target, const std::string& link) { return symlink(target.c_str(), link.c_str()) == 0; }
bool HasSymlinks() { return true; }

std::string CharacterDevice() { return "/dev/zero"; }

std::string GrowingFile() { return "/proc/self/maps"; }
bool OnWindows() { return false; }

}  // namespace kestrum::test
