// Fuzzes the analyser's reader of the virtual output's capture files
// (BASE.y4m, BASE.wav, BASE.anc.txt), written to a scratch folder.
//
// Input: a flags byte (bit 0: a .y4m, bit 1: a .wav, bit 2: a .anc.txt),
// the .y4m's and the .wav's lengths (two little-endian uint16), then the
// .y4m's bytes, the .wav's, and the rest for the .anc.txt.
// Invariants:
//   - nothing reads past the end or crashes (AddressSanitizer, UBSan), and
//     nothing allocates more than the files hold (libFuzzer's limit);
//   - the reader says why when it refuses, and gives a result a file when
//     it does not;
//   - the reports of what it read are made.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyze/input/capture_files.h"
#include "analyze/report/text_report.h"
#include "analyze/session.h"
#include "fuzz/byte_input.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace kestrum::analyze;

// One scratch folder for the process, its files rewritten for each input;
// kept in static storage, which the removal at exit can still read.
char g_folder[] = "/tmp/kestrum-fuzz-XXXXXX";

void RemoveFolder() {
    for (const char* end : {"/c.y4m", "/c.wav", "/c.anc.txt"}) std::remove((std::string(g_folder) + end).c_str());
    std::remove(g_folder);
}

std::string Base() {
    static const bool made = [] {
        if (mkdtemp(g_folder) == nullptr) std::abort();
        std::atexit(RemoveFolder);
        return true;
    }();
    return made ? std::string(g_folder) + "/c" : std::string();
}

void Put(const std::string& path, bool present, const std::uint8_t* bytes, std::size_t size) {
    std::remove(path.c_str());
    if (!present) return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrum::fuzz::ByteInput input(data, size);
    const auto flags = input.Take<std::uint8_t>();
    std::size_t y4mBytes = input.Take<std::uint16_t>();
    std::size_t wavBytes = input.Take<std::uint16_t>();
    const std::uint8_t* rest = input.Rest();
    std::size_t left = input.Remaining();
    y4mBytes = y4mBytes < left ? y4mBytes : left;
    left -= y4mBytes;
    wavBytes = wavBytes < left ? wavBytes : left;
    left -= wavBytes;
    Put(Base() + ".y4m", (flags & 1) != 0, rest, y4mBytes);
    Put(Base() + ".wav", (flags & 2) != 0, rest + y4mBytes, wavBytes);
    Put(Base() + ".anc.txt", (flags & 4) != 0, rest + y4mBytes + wavBytes, left);

    std::vector<StreamResult> results;
    std::string why;
    const std::atomic<bool> stop{false};
    if (AnalyzeCaptureFiles(Base(), results, why, stop) != 0) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(!results.empty() && results.size() <= 3);
    Session session({}, 0);
    for (StreamResult& result : results) session.AddResult(std::move(result));
    FUZZ_CHECK(!TextReport(session, "fuzz").empty());
    FUZZ_CHECK(!JsonReport(session, "fuzz").empty());
    return 0;
}
