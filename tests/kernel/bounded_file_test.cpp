// The guarded reader behind the configuration and registration files: what it
// reads, what it refuses, and that it never blocks or reads without bound.
#include "platform/kernel/bounded_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/portable.h"
#include "support/temp_directory.h"
#include "support/watchdog.h"

namespace {

using kestrum::kernel::DescribeFileReadFault;
using kestrum::kernel::FileReadResult;
using kestrum::kernel::FileReadStatus;
using kestrum::kernel::ReadBoundedFile;

constexpr std::size_t kLimitBytes = 16;

std::string Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

TEST(BoundedFileTest, ReadsWholeFilesUpToTheLimit) {
    TempDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    for (const std::string& content : {std::string(), std::string("a\0b\n", 4), std::string(kLimitBytes, 'x')}) {
        SCOPED_TRACE(content.size());
        std::string read = "stale";
        const FileReadResult result = ReadBoundedFile(Write(dir.Path() + "/file", content), kLimitBytes, read);
        EXPECT_EQ(result.status, FileReadStatus::kRead);
        EXPECT_EQ(read, content);
        EXPECT_EQ(DescribeFileReadFault(result), "");
    }
}

TEST(BoundedFileTest, RefusesWhatIsNotASmallRegularFile) {
    TempDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    std::filesystem::create_directory(dir.Path() + "/folder");
    struct Row {
        std::string path;
        FileReadStatus status;
        const char* description;
    };
    std::vector<Row> rows = {
        {Write(dir.Path() + "/over", std::string(kLimitBytes + 1, 'x')), FileReadStatus::kTooLarge,
         "is larger than 16 bytes"},
        {dir.Path() + "/folder", FileReadStatus::kNotRegular, "is a directory, not a regular file"},
        {dir.Path() + "/missing", FileReadStatus::kCannotOpen, "does not exist"},
        {dir.Path() + "/over/below", FileReadStatus::kCannotOpen,
         kestrum::test::OnWindows() ? "does not exist" : "does not exist (a part of its path is not a directory)"},
        {dir.Path() + "/" + std::string(300, 'n'), FileReadStatus::kCannotOpen, "has a name that is too long"},
    };
    // Its size says 0, yet it reads on: the reader stops a byte past the limit.
    if (const std::string growing = kestrum::test::GrowingFile(); !growing.empty())
        rows.push_back({growing, FileReadStatus::kTooLarge, "is larger than 16 bytes"});
    if (kestrum::test::MakeFifo(dir.Path() + "/fifo"))
        rows.push_back({dir.Path() + "/fifo", FileReadStatus::kNotRegular, "is a FIFO, not a regular file"});
    else
        EXPECT_FALSE(kestrum::test::HasFifos());
    if (const std::string device = kestrum::test::CharacterDevice(); !device.empty())
        rows.push_back({device, FileReadStatus::kNotRegular, "is a character device, not a regular file"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Watchdog watchdog("reading " + row.path, 10);
        std::string read = "stale";
        const FileReadResult result = ReadBoundedFile(row.path, kLimitBytes, read);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(read, "");
        EXPECT_EQ(DescribeFileReadFault(result), row.description);
    }
}

}  // namespace
