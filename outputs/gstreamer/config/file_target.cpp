#include "outputs/gstreamer/config/file_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kestrum::gst_output {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string CheckFileTarget(const std::string& path) {
    if (path.empty()) return "an empty file name";
    const std::string quoted = "'" + path + "'";
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode)) return {};
        return quoted + " is " + KindOf(status.st_mode) + ", not a regular file; the output writes only files";
    }
    if (errno != ENOENT) return "cannot write " + quoted + ": " + std::strerror(errno);
    const std::string folder = FolderOf(path);
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        return "cannot write " + quoted + ": the folder '" + folder + "' does not exist";
    return {};
}

}  // namespace kestrum::gst_output
