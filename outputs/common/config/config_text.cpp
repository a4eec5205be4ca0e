#include "outputs/common/config/config_text.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/kernel/bounded_file.h"
#include "platform/kernel/diagnostic_log.h"

namespace kestrum::outputs {
namespace {

constexpr std::size_t kMaxConfigFileBytes = 1 << 20;

// The file's text, or nothing when it cannot be used; then `fault` says why.
// A FIFO, a device or an endless file must not hang the program before its
// window appears, so only a regular file of at most 1 MiB is read.
std::string ReadFile(const char* path, std::string& fault) {
    std::string content;
    const kernel::FileReadResult result = kernel::ReadBoundedFile(path, kMaxConfigFileBytes, content);
    if (result.status != kernel::FileReadStatus::kRead) fault = kernel::DescribeFileReadFault(result);
    return content;
}

void ReportIssues(const ParsedConfig& parsed, const std::string& prefix) {
    for (const ConfigIssue& issue : parsed.issues)
        ReportOnce(prefix + ": configuration entry " + std::to_string(issue.entryNumber) + " '" + issue.entryText +
                   "' is left out: " + issue.message);
}

}  // namespace

const char* NonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

void ReportOnce(const std::string& report) {
    static std::mutex mutex;
    static auto* reported = new std::set<std::string>;  // lives as long as the process
    std::lock_guard lock(mutex);
    if (!reported->insert(report).second) return;
    kernel::WriteDiagnostic(report);
}

ConfigReading ReadConfigurationText(const ConfigPlace& place) {
    std::string text;
    const char* path = NonEmptyVariable(place.fileVariable);
    std::string fileFault;
    if (path) text = ReadFile(path, fileFault) + "\n";
    if (const char* entries = NonEmptyVariable(place.entriesVariable)) text += entries;

    ConfigReading reading;
    reading.parsed = ParseConfiguration(text, place.rules);
    reading.useDefaults = reading.parsed.entries.empty() && reading.parsed.issues.empty();
    const std::string prefix(place.reportPrefix);
    if (!fileFault.empty())
        ReportOnce(prefix + ": configuration file '" + path + "' " + fileFault +
                   (reading.useDefaults ? "; using the default outputs"
                                        : "; using only the outputs in " + std::string(place.entriesVariable)));
    ReportIssues(reading.parsed, prefix);
    return reading;
}

ConfigReading ReadConfiguration(const std::optional<std::string>& text, const ConfigPlace& place) {
    if (!text) return ReadConfigurationText(place);
    ConfigReading reading;
    reading.parsed = ParseConfiguration(*text, place.rules);
    reading.useDefaults = reading.parsed.entries.empty() && reading.parsed.issues.empty();
    ReportIssues(reading.parsed, std::string(place.reportPrefix));
    return reading;
}

}  // namespace kestrum::outputs
