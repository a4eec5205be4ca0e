// The capture writer's own contract, on whichever system calls back it: header
// rewrites never move the append point, cutting back leaves a file that goes
// on from the cut, and a file that is already there is never touched.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outputs/virtual/capture/capture_file.h"
#include "support/portable.h"

namespace kestrum::virtual_output {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CaptureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = test::MakeTempDirectory("kestrum-capture-file");
        ASSERT_FALSE(directory_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

    std::string directory_;
};

TEST_F(CaptureFileTest, HeaderRewritesAndCutsKeepAppendingAtTheEnd) {
    CaptureFile file;
    ASSERT_EQ(file.Create(PathOf("a.bin")), 0);
    ASSERT_EQ(file.Write("HDR0body1", 9), 0);
    // A header rewritten in place: the next append still lands at the end.
    ASSERT_EQ(file.WriteAt(3, "9", 1), 0);
    ASSERT_EQ(file.Write("body2", 5), 0);
    EXPECT_EQ(file.Size(), 14u);
    // Cut back to a whole frame; what follows continues from the cut.
    ASSERT_EQ(file.TruncateTo(9), 0);
    EXPECT_EQ(file.Size(), 9u);
    ASSERT_EQ(file.Write("body3", 5), 0);
    file.Close();
    EXPECT_EQ(Contents(PathOf("a.bin")), "HDR9body1body3");
}

TEST_F(CaptureFileTest, ClosedFileRefusesEveryWrite) {
    CaptureFile file;
    EXPECT_EQ(file.Write("x", 1), EBADF);
    EXPECT_EQ(file.WriteAt(0, "x", 1), EBADF);
    EXPECT_EQ(file.TruncateTo(0), EBADF);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(CaptureFileTest, ExistingFileIsNeverTouched) {
    { std::ofstream(PathOf("kept.y4m"), std::ios::binary) << "earlier run"; }
    CaptureFile file;
    EXPECT_EQ(file.Create(PathOf("kept.y4m")), EEXIST);
    EXPECT_FALSE(file.IsOpen());
    file.Remove();  // nothing of its own to remove
    EXPECT_EQ(Contents(PathOf("kept.y4m")), "earlier run");
}

TEST_F(CaptureFileTest, FileSetTakesTheNextFreeBaseAndLeavesOthersAlone) {
    // One file of the first set is there, so the whole set moves to "-2"; the
    // ".y4m" the first attempt made on the way is removed again.
    { std::ofstream(PathOf("run.wav"), std::ios::binary) << "earlier run"; }
    for (const std::string& directory : {directory_, directory_ + "/"}) {
        SCOPED_TRACE(directory);
        std::vector<CaptureFile> files;
        std::string chosen;
        ASSERT_EQ(CreateFileSet(directory, "run", {".y4m", ".wav"}, files, chosen), 0);
        EXPECT_EQ(chosen, "run-2");
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(files[0].IsOpen());
        EXPECT_TRUE(files[1].IsOpen());
        EXPECT_FALSE(std::filesystem::exists(PathOf("run.y4m")));
        EXPECT_EQ(Contents(PathOf("run.wav")), "earlier run");
        for (CaptureFile& file : files) file.Remove();
    }
}

TEST_F(CaptureFileTest, FileSetInAMissingFolderSaysWhy) {
    std::vector<CaptureFile> files;
    std::string chosen;
    EXPECT_EQ(CreateFileSet(PathOf("missing"), "run", {".y4m"}, files, chosen), ENOENT);
    EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace kestrum::virtual_output
