#include "analyze/input/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrum::analyze {

int CheckInputFile(const std::string& path, std::string& why) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0) {
        why = Printable(path) + ": " + std::strerror(errno);
        return 1;
    }
    const char* kind = S_ISREG(status.st_mode)    ? nullptr
                       : S_ISDIR(status.st_mode)  ? "a directory"
                       : S_ISFIFO(status.st_mode) ? "a FIFO"
                       : S_ISSOCK(status.st_mode) ? "a socket"
                                                  : "a device";
    if (kind != nullptr) {
        why = Printable(path) + ": is " + kind + ", not a regular file (only files are read, so that no read waits for ever)";
        return 1;
    }
    if (status.st_size == 0) {
        why = Printable(path) + ": is empty (0 bytes), as a full disk or a capture that never began leaves it";
        return 1;
    }
    return 0;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace kestrum::analyze
