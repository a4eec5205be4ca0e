// The SDP files' folder and writes: what another user could plant or open up
// is refused or replaced, never followed, and the names stay the same.
#include "outputs/st2110/device/sdp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_directory.h"

namespace kestrum::st2110 {
namespace {

std::string ReadAll(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

std::size_t EntriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(SdpFiles, NamesAreStableAndEachWriteReplacesTheFile) {
    EXPECT_EQ(SdpFileName(0, "video"), "output0-video.sdp");
    EXPECT_EQ(SdpFileName(3, "anc"), "output3-anc.sdp");
    TempDirectory top;
    const std::string folder = top.Path() + "/sdp";
    ASSERT_EQ(WriteSdpFile(folder, "output0-video.sdp", "first\r\n"), "");
    ASSERT_EQ(WriteSdpFile(folder, "output0-video.sdp", "second\r\n"), "");
    EXPECT_EQ(ReadAll(folder + "/output0-video.sdp"), "second\r\n");
    EXPECT_EQ(EntriesIn(folder), 1u) << "no temporary file is left beside it";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "a folder it makes is private";
}

TEST(SdpFiles, APlantedLinkIsReplacedNotFollowed) {
    TempDirectory top;
    const std::string folder = top.Path() + "/sdp";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string victim = top.Path() + "/victim";
    std::ofstream(victim) << "precious";
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "/output0-video.sdp").c_str()), 0);
    ASSERT_EQ(WriteSdpFile(folder, "output0-video.sdp", "v=0\r\n"), "");
    EXPECT_EQ(ReadAll(victim), "precious");
    struct stat info {};
    ASSERT_EQ(::lstat((folder + "/output0-video.sdp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself was replaced by the file";
    EXPECT_EQ(ReadAll(folder + "/output0-video.sdp"), "v=0\r\n");
}

TEST(SdpFiles, AFolderOthersControlIsRefusedWithAMessage) {
    TempDirectory top;
    const std::string real = top.Path() + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    const std::string link = top.Path() + "/link";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::string open = top.Path() + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string groupWritable = top.Path() + "/group";
    ASSERT_EQ(::mkdir(groupWritable.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(groupWritable.c_str(), 0770), 0);
    const std::string file = top.Path() + "/file";
    std::ofstream(file) << "x";
    struct Case {
        const char* what;
        std::string folder;
        std::string says;
    };
    std::vector<Case> cases = {
        {"a link to a folder", link, "is a symbolic link or not a folder"},
        {"a file", file, "is a symbolic link or not a folder"},
        {"writable by everyone", open, "writable by other users (mode 777)"},
        {"writable by the group", groupWritable, "writable by other users (mode 770)"},
    };
    // As root, a folder of another user's (nobody's) stands in for one another
    // user made in /tmp before this user's first Start.
    const std::string foreign = top.Path() + "/foreign";
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        cases.push_back({"owned by another user", foreign, "belongs to user 65534, not to this user (0)"});
    } else {
        std::fprintf(stderr, "not root: the case of a folder owned by another user is left out\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = WriteSdpFile(c.folder, "output0-video.sdp", "v=0\r\n");
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(real + "/output0-video.sdp"));
    }
}

TEST(SdpFiles, TheDefaultFolderIsThisUsers) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4321", 1);
    EXPECT_EQ(DefaultSdpFolder(), "/run/user/4321/kestrum-sdp");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultSdpFolder(), "/tmp/kestrum-sdp-" + std::to_string(::geteuid()));
    if (saved) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

}  // namespace
}  // namespace kestrum::st2110
