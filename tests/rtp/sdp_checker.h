// AMWA's SDP checker (sdpoker), where scripts/install-deps.sh --test put it:
// finding it and running it on one file, for the tests of the SDP text and
// of the files the ST 2110 output writes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrum::test {

inline bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// KESTRUM_SDPOKER, else where install-deps.sh puts it, else the PATH's.
inline std::string FindSdpoker() {
    if (const char* named = std::getenv("KESTRUM_SDPOKER"); named && *named) return named;
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) cache = std::string(home) + "/.cache";
    const std::string installed = cache + "/kestrum/sdpoker/node_modules/.bin/sdpoker";
    if (!cache.empty() && Executable(installed)) return installed;
    if (std::FILE* which = ::popen("command -v sdpoker 2>/dev/null", "r")) {
        char line[4096] = {};
        const bool found = std::fgets(line, sizeof line, which) != nullptr;
        ::pclose(which);
        std::string path = found ? line : "";
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (Executable(path)) return path;
    }
    return {};
}

struct CheckResult {
    int status = -1;
    std::string output;
};

inline CheckResult RunChecker(const std::string& command) {
    CheckResult result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0 && result.output.size() < 1'000'000)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs the checker at `sdpoker` on `path` with `options`: exit status 0 and
// nothing said when the file passes.
inline CheckResult RunSdpoker(const std::string& sdpoker, const std::string& options, const std::string& path) {
    return RunChecker("timeout 60 '" + sdpoker + "' " + options + " '" + path + "'");
}

inline constexpr char kNoSdpoker[] =
    "sdpoker is not installed (scripts/install-deps.sh --test puts it in ~/.cache/kestrum/sdpoker; "
    "KESTRUM_SDPOKER may name it): the outside SDP check did not run";

}  // namespace kestrum::test
