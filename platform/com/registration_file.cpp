// Reads one registration file: its first line names the server library. The
// same on every platform.
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/com/server_registry.h"
#include "platform/kernel/bounded_file.h"

namespace kestrum::com {
namespace {

// Longer first lines are refused rather than cut.
constexpr std::size_t kMaxLineBytes = 4096;
// A registration is one short line; a file far larger is not one.
constexpr std::size_t kMaxRegistrationBytes = 64 * 1024;
// Longer paths are cut in reports, so that each stays a readable line.
constexpr std::size_t kMaxReportedPathBytes = 256;

// Why "<directory>/<name>" could not be found: the folder is missing or is
// not a folder, else the file itself is missing.
std::string MissingFileFault(const std::string& directory, const std::string& file) {
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the registration folder " + QuotedPath(directory) + " does not exist";
        return "the registration folder " + QuotedPath(directory) + " cannot be searched";
    }
    if (!S_ISDIR(status.st_mode))
        return "the registration folder " + QuotedPath(directory) + " is " +
               kernel::FileTypeText(static_cast<std::uint32_t>(status.st_mode & S_IFMT)) + ", not a folder";
    return "it is not registered: the registration file " + QuotedPath(file) + " does not exist";
}

}  // namespace

std::string RegistrationFile(const std::string& directory, REFCLSID clsid) {
    char name[kGuidTextSize];
    GuidToText(clsid, name);
    return directory + "/" + name + ".server";
}

std::string QuotedPath(const std::string& path) {
    if (path.size() <= kMaxReportedPathBytes) return "'" + path + "'";
    return "'" + path.substr(0, kMaxReportedPathBytes) + "...' (" + std::to_string(path.size()) + " bytes)";
}

HRESULT ReadRegistration(const std::string& directory, REFCLSID clsid, std::string& libraryPath, std::string& fault) {
    libraryPath.clear();
    fault.clear();
    if (directory.empty()) {
        fault = std::string("no registration folder is known (set ") + kRegistryDirectoryVariable + ")";
        return REGDB_E_CLASSNOTREG;
    }
    const std::string file = RegistrationFile(directory, clsid);

    // Only a regular file is read, and never blockingly, so a FIFO under that
    // name cannot hang us.
    std::string text;
    const kernel::FileReadResult read = kernel::ReadBoundedFile(file, kMaxRegistrationBytes, text);
    if (read.status == kernel::FileReadStatus::kCannotOpen && (read.errorNumber == ENOENT || read.errorNumber == ENOTDIR)) {
        fault = MissingFileFault(directory, file);
        return REGDB_E_CLASSNOTREG;
    }
    if (read.status != kernel::FileReadStatus::kRead) {
        fault = "the registration file " + QuotedPath(file) + " " + kernel::DescribeFileReadFault(read);
        return REGDB_E_CLASSNOTREG;
    }

    std::string_view line(text);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string lineFault;
    if (line.empty())
        lineFault = "its first line is empty";
    else if (line.size() > kMaxLineBytes)
        lineFault = "its first line is longer than " + std::to_string(kMaxLineBytes) + " bytes";
    else if (line.find('\0') != std::string_view::npos)
        lineFault = "its first line holds a zero byte";
    if (!lineFault.empty()) {
        fault = "the registration file " + QuotedPath(file) + " names no library: " + lineFault;
        return REGDB_E_CLASSNOTREG;
    }

    if (IsAbsolutePath(std::string(line)))
        libraryPath.assign(line);
    else
        libraryPath = directory + "/" + std::string(line);
    return S_OK;
}

}  // namespace kestrum::com
