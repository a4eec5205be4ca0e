/*
 * Compares a run's lines with a stored text file, or rewrites that file when the environment asks
 * for it. A comparison loads the stored file whole, finds the first difference and reports it as a
 * non-fatal failure, so the calling test carries on. The run's lines then stay in a second folder
 * under the same file name, and a later match deletes that copy.
 */
#include "reference_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// Both folders come from the build: the sources' tests/ref and a folder of
// this test program's build.
const fs::path kReferenceFolder = KESTRUM_REFERENCE_DIR;
const fs::path kActualFolder = KESTRUM_REFERENCE_ACTUAL_DIR;

bool ReadLines(const fs::path& path, std::vector<std::string>& lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        // A reference checked out with CRLF line ends still compares equal to lines that end in
        // LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) file << line << '\n';
    // Pushes the buffered text out now, so that a failed write shows in the stream state returned
    // below.
    file.flush();
    return static_cast<bool>(file);
}

std::string LineOrEnd(const std::vector<std::string>& lines, std::size_t index) {
    return index < lines.size() ? lines[index] : std::string("<end of file>");
}

}  // namespace

bool UpdatingReference() {
    const char* value = std::getenv("KESTRUM_UPDATE_REFERENCE");
    // Only the exact text 1 turns updating on; unset, empty or "true" still compares.
    return value && std::strcmp(value, "1") == 0;
}

void ExpectMatchesReference(const std::string& fileName, const std::vector<std::string>& lines) {
    const fs::path reference = kReferenceFolder / fileName;
    const fs::path actual = kActualFolder / fileName;
    if (UpdatingReference()) {
        EXPECT_TRUE(WriteLines(reference, lines)) << "could not write " << reference;
        std::printf("wrote %s (%zu lines)\n", reference.string().c_str(), lines.size());
        return;
    }

    std::vector<std::string> expected;
    if (!ReadLines(reference, expected)) {
        WriteLines(actual, lines);
        ADD_FAILURE() << "no reference file " << reference << "; this run's lines are in " << actual
                      << ". Make it on purpose with scripts/update-reference.sh.";
        return;
    }
    std::size_t first = 0;
    while (first < expected.size() && first < lines.size() && expected[first] == lines[first]) ++first;
    if (first == expected.size() && first == lines.size()) {
        std::error_code ignored;
        fs::remove(actual, ignored);  // no stale copy from an earlier failure
        return;
    }
    WriteLines(actual, lines);
    ADD_FAILURE() << "the output stream differs from " << reference << " first at line " << first + 1 << ":\n"
                  << "  reference: " << LineOrEnd(expected, first) << "\n"
                  << "  this run:  " << LineOrEnd(lines, first) << "\n"
                  << "(" << expected.size() << " lines in the reference, " << lines.size() << " in this run)\n"
                  << "See it all: diff -u " << reference << " " << actual << "\n"
                  << "If the change is intended, regenerate with scripts/update-reference.sh.";
}

}  // namespace kestrum::testing
