#include "platform/kernel/diagnostic_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/kernel/clock.h"

namespace kestrum::kernel {
namespace {

std::mutex logMutex;
bool logOpen = false;
std::filesystem::path testFolder;
std::uint64_t maxBytes = kDiagnosticLogMaxBytes;

// Appends one stamped line to the log, first moving a full one aside. Called
// with the mutex held.
void AppendToLog(const std::filesystem::path& folder, const std::string& text) {
    std::error_code error;
    // A folder made here is the user's alone (0700), as the base directory
    // rules ask of a state folder; on Windows this only keeps it writable.
    if (std::filesystem::create_directories(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    if (error) return;
    const std::filesystem::path log = folder / kDiagnosticLogName;
    const char* lineEnd = DiagnosticLineEnd();
    const std::size_t lineEndBytes = std::strlen(lineEnd);
    std::string entry = DiagnosticTimeStamp(PreciseUtcTicks()) + " " + text;
    // A line break inside the text would start a line without a stamp.
    for (char& c : entry)
        if (c == '\n' || c == '\r') c = ' ';
    if (entry.size() + lineEndBytes > maxBytes) entry.resize(maxBytes > lineEndBytes ? maxBytes - lineEndBytes : 0);
    entry += lineEnd;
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

void WriteLocked(const std::string& text) {
    if (!logOpen) return;
    const std::filesystem::path folder = testFolder.empty() ? DiagnosticLogFolder() : testFolder;
    if (!folder.empty()) AppendToLog(folder, text);
}

}  // namespace

void WriteDiagnostic(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard lock(logMutex);
    WriteLocked(text);
}

void OpenDiagnosticLog(const std::string& program) {
    std::lock_guard lock(logMutex);
    logOpen = true;
    WriteLocked(program + " started, process " + std::to_string(CurrentProcessId()));
}

std::string DiagnosticTimeStamp(std::uint64_t utcTicks) {
    using namespace std::chrono;
    const std::uint64_t unixTicks = utcTicks >= kUnixEpochTicks ? utcTicks - kUnixEpochTicks : 0;
    const sys_time<milliseconds> time{milliseconds(static_cast<std::int64_t>(unixTicks / 10'000))};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

void SetDiagnosticLogForTesting(const std::filesystem::path& folder, std::uint64_t bytes) {
    std::lock_guard lock(logMutex);
    testFolder = folder;
    logOpen = !folder.empty();
    maxBytes = bytes;
}

}  // namespace kestrum::kernel
