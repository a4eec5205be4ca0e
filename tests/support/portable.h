// What the suites need from the system that POSIX and Windows spell
// differently: environment variables, fresh folders, FIFOs and symbolic
// links. Cases that need something a system lacks skip with a reason.
#pragma once

#include <ctime>
#include <string>

namespace kestrum::test {

// Sets or removes an environment variable of this process; 0 on success.
// On Windows an empty value removes the variable.
int SetVariable(const char* name, const std::string& value);
int UnsetVariable(const char* name);

// A new, empty folder in the system's temporary folder, named
// "<prefix>-<unique>"; empty when none could be made.
std::string MakeTempDirectory(const std::string& prefix);

// The UTC calendar time of `time`, thread-safely.
std::tm UtcCalendar(std::time_t time);

// A FIFO at `path`; false where the system has none (see HasFifos).
bool MakeFifo(const std::string& path);
bool HasFifos();

// A symbolic link at `link` to `target`; false where links need privileges
// the suites do not have (see HasSymlinks).
bool MakeSymlink(const std::string& target, const std::string& link);
bool HasSymlinks();

// A file whose size says 0 yet reads on ("/proc/self/maps"); empty where
// there is none.
std::string GrowingFile();

// True on Windows, where a few faults are reported in coarser words (a path
// through a file "does not exist").
bool OnWindows();

// A character device any process may open for reading ("/dev/zero"); empty
// where there is none with a path.
std::string CharacterDevice();

}  // namespace kestrum::test
