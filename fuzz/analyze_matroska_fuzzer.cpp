// Fuzzes the analyser's reader of the GStreamer output's Matroska file:
// the check of the file's end, GStreamer's demuxer into the track readers,
// and the judging of what they give.
//
// Input: the bytes of a Matroska file, written to a scratch file.
// Invariants:
//   - nothing crashes or hangs (AddressSanitizer, UBSan; the reader's own
//     bounded wait ends a stalled file);
//   - the reader says why when it refuses, and gives one or two results
//     (video, audio) when it does not;
//   - the reports of what it read are made.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyze/input/matroska_file.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace kestrum::analyze;

// The scratch file, in static storage, which the removal at exit can still
// read.
char g_path[] = "/tmp/kestrum-fuzz-XXXXXX.mkv";

void RemoveFile() { std::remove(g_path); }

const char* Path() {
    static const bool made = [] {
        const int fd = mkstemps(g_path, 4);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit(RemoveFile);
        return true;
    }();
    return made ? g_path : nullptr;
}

int Analyze(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(Path(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::vector<StreamResult> results;
    std::string why;
    const std::atomic<bool> stop{false};
    if (AnalyzeMatroskaFile(Path(), results, why, stop) != 0) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(!results.empty() && results.size() <= 2);
    Session session({}, 0);
    for (StreamResult& result : results) session.AddResult(std::move(result));
    FUZZ_CHECK(!TextReport(session, "fuzz").empty());
    return 0;
}

}  // namespace

// GStreamer keeps its registry and element classes for the process: they
// are made here, before the first input, so that they are not taken for
// that input's leaks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::uint8_t kEbmlHeaderOnly[] = {0x1A, 0x45, 0xDF, 0xA3, 0x80, 0x18, 0x53, 0x80, 0x67, 0x80};
    Analyze(kEbmlHeaderOnly, sizeof kEbmlHeaderOnly);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return Analyze(data, size); }
