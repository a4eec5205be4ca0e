#include "platform/kernel/diagnostic_log.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace kestrum::kernel {
namespace {

std::mutex logMutex;
std::filesystem::path testFolder;
std::uint64_t maxBytes = kDiagnosticLogMaxBytes;

// Appends to the log, first moving a full one aside. Called with the mutex held.
void AppendToLog(const std::filesystem::path& folder, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return;
    const std::filesystem::path log = folder / kDiagnosticLogName;
    std::string entry = text.size() + 1 > maxBytes ? text.substr(0, maxBytes > 0 ? maxBytes - 1 : 0) : text;
    entry += '\n';
    const std::uintmax_t size = std::filesystem::file_size(log, error);
    if (!error && size + entry.size() > maxBytes) {
        std::filesystem::path older = log;
        older += ".1";
        std::filesystem::rename(log, older, error);
        if (error) std::filesystem::remove(log, error);  // never past its bound
    }
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
}

}  // namespace

void WriteDiagnostic(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard lock(logMutex);
    const std::filesystem::path folder = testFolder.empty() ? DiagnosticLogFolder() : testFolder;
    if (!folder.empty()) AppendToLog(folder, text);
}

void SetDiagnosticLogForTesting(const std::filesystem::path& folder, std::uint64_t bytes) {
    std::lock_guard lock(logMutex);
    testFolder = folder;
    maxBytes = bytes;
}

}  // namespace kestrum::kernel
