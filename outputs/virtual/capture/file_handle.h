// An owned C file that closes itself.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kestrum::virtual_output {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

inline FileHandle OpenForWriting(const std::string& path) { return FileHandle(std::fopen(path.c_str(), "wb")); }

}  // namespace kestrum::virtual_output
