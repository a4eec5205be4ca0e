// Every session description the ST 2110 output writes, put to an SDP checker
// nobody here wrote: AMWA's sdpoker (RFC 4566 structure, ST 2110-10/-20/-30,
// ST 2022-7 duplicates), installed by scripts/install-deps.sh --test into
// the user's cache. Without it the case is skipped and says why.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "outputs/common/rtp/sdp.h"
#include "rtp/sdp_variants.h"

namespace kestrum::rtp {
namespace {

bool Executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// KESTRUM_SDPOKER, else where install-deps.sh puts it, else the PATH's.
std::string FindSdpoker() {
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

CheckResult RunChecker(const std::string& command) {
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

TEST(SdpChecker, EveryVariantPassesSdpoker) {
    const std::string sdpoker = FindSdpoker();
    if (sdpoker.empty()) {
        GTEST_SKIP() << "sdpoker is not installed (scripts/install-deps.sh --test puts it in "
                        "~/.cache/kestrum/sdpoker; KESTRUM_SDPOKER may name it): the outside SDP check did not run";
    }
    char folderTemplate[] = "/tmp/kestrum-sdpoker-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    ASSERT_NE(folder, nullptr);
    for (const SdpVariant& v : EverySdpVariant()) {
        SCOPED_TRACE(v.name);
        const std::string path = std::string(folder) + "/" + v.name + ".sdp";
        {
            std::ofstream out(path, std::ios::binary);
            out << SdpText(v.stream);
            ASSERT_TRUE(out.good());
        }
        // Not over HTTP (no NMOS node), every "should" as well as "shall",
        // CRLF line ends, and the duplicate and multicast rules where they apply.
        std::string options = " --nmos=false --should=true --checkEndings=true --whitespace=true --shaping=true";
        if (v.stream.secondPath) options += " --duplicate=true";
        options += IsMulticastIpv4(v.stream.destinationAddress) ? " --multicast=true" : " --unicast=true";
        if (v.stream.essence == SdpEssence::Audio) options += " --audioOnly=true";
        const CheckResult result = RunChecker("timeout 60 '" + sdpoker + "'" + options + " '" + path + "'");
        EXPECT_EQ(result.status, 0) << result.output << "\n" << SdpText(v.stream);
        EXPECT_EQ(result.output.find("rror"), std::string::npos) << result.output;
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
}

}  // namespace
}  // namespace kestrum::rtp
