// A fresh folder in the system's temporary folder, removed with everything
// in it at the end.
#pragma once

#include <filesystem>
#include <string>

#include "support/portable.h"

class TempDirectory {
public:
    TempDirectory() : path_(kestrum::test::MakeTempDirectory("kestrum-test")) {}
    ~TempDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
