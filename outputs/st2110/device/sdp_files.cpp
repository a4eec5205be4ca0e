/*
 * Puts one text into a folder of the calling user's own, or returns a line that says why it could
 * not. WriteSdpFile has the folder opened and checked first, then creates, renames and removes
 * files relative to that same descriptor, so the folder that passed the checks is the one written
 * to even if its path is changed meanwhile. Only a completely written temporary file gets the
 * final name, so a reader finds the old text or the new one, not half of it.
 */
#include "outputs/st2110/device/sdp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrum::st2110 {
namespace {

// Reads errno, so it has to follow the failed call directly, before another call can overwrite it.
std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens the folder itself (never a link to one) and checks who may write in it.
std::string OpenFolder(const std::string& folder, int& fd) {
    // A folder that already exists is no fault here, but it still has to pass every check below,
    // as its owner and mode may be anyone's.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Why("cannot make the SDP folder " + folder);
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            return "the SDP folder " + folder + " is a symbolic link or not a folder, and is not used";
        return Why("cannot open the SDP folder " + folder);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Why("cannot read the SDP folder " + folder);
    if (info.st_uid != ::geteuid()) {
        return "the SDP folder " + folder + " belongs to user " + std::to_string(info.st_uid) + ", not to this user (" +
               std::to_string(::geteuid()) + "), and is not used";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // Three octal digits and the terminator fit: a folder of mode 0775 has the group's write
        // bit and is reported as 775.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
        return "the SDP folder " + folder + " is writable by other users (mode " + mode + "), and is not used";
    }
    return {};
}

}  // namespace

std::string DefaultSdpFolder() {
    // An unset, empty or relative value falls through to the folder in /tmp, whose name carries
    // the user id to keep users apart.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::string(runtime) + "/kestrum-sdp";
    return "/tmp/kestrum-sdp-" + std::to_string(::geteuid());
}

std::string SdpFileName(int listIndex, const std::string& essence) {
    return "output" + std::to_string(listIndex) + "-" + essence + ".sdp";
}

std::string WriteSdpFile(const std::string& folder, const std::string& name, const std::string& text) {
    int folderFd = -1;
    const std::string fault = OpenFolder(folder, folderFd);
    // Takes the descriptor before the fault is looked at, since OpenFolder can fail with the
    // folder already open; -1 is left alone.
    const Descriptor folderHolder(folderFd);
    if (!fault.empty()) return fault;
    const std::string path = folder + "/" + name;
    // A name of this process and write alone; created exclusively, so a link
    // or file planted under it makes the write fail instead of being followed.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Why("cannot write the SDP file " + path);
    std::string failure;
    {
        const Descriptor file(fd);
        // A write may take only part of the text, so the loop goes on from what is done; an empty
        // text leaves an empty file.
        std::size_t done = 0;
        while (done < text.size() && failure.empty()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR) continue;
            else failure = Why("cannot write the SDP file " + path);
        }
    }
    // The rename replaces whatever has the name, a link included, and never
    // writes through it.
    if (failure.empty() && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        failure = Why("cannot put the SDP file " + path + " in place");
    // A failed write or rename leaves no temporary file behind, and the file under the final name
    // stays as it was.
    if (!failure.empty()) ::unlinkat(folderFd, temporary.c_str(), 0);
    return failure;
}

}  // namespace kestrum::st2110
