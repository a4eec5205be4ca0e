#include "outputs/virtual/config/config_source.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/bounded_file.h"

namespace kestrum::virtual_output {
namespace {

constexpr const char* kOutputsVariable = "KESTRUM_VIRTUAL_OUTPUTS";
constexpr const char* kConfigFileVariable = "KESTRUM_VIRTUAL_CONFIG";
constexpr const char* kQuietVariable = "KESTRUM_VIRTUAL_QUIET";
constexpr const char* kCaptureVariable = "KESTRUM_VIRTUAL_CAPTURE";
constexpr const char* kCaptureFramesVariable = "KESTRUM_VIRTUAL_CAPTURE_FRAMES";
constexpr std::size_t kMaxConfigFileBytes = 1 << 20;

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? value : nullptr;
}

void ReportOnce(const std::string& report) {
    static std::mutex mutex;
    static auto* reported = new std::set<std::string>;  // lives as long as the process
    std::lock_guard lock(mutex);
    if (!reported->insert(report).second) return;
    std::fprintf(stderr, "%s\n", report.c_str());
}

// The file's text, or nothing when it cannot be used; then `fault` says why.
// A FIFO, a device or an endless file must not hang the program before its
// window appears, so only a regular file of at most 1 MiB is read.
std::string ReadFile(const char* path, std::string& fault) {
    std::string content;
    const kernel::FileReadResult result = kernel::ReadBoundedFile(path, kMaxConfigFileBytes, content);
    if (result.status != kernel::FileReadStatus::kRead) fault = kernel::DescribeFileReadFault(result);
    return content;
}

}  // namespace

ConfigSnapshot ReadConfiguration() {
    std::string text;
    const char* path = Variable(kConfigFileVariable);
    std::string fileFault;
    if (path) text = ReadFile(path, fileFault) + "\n";
    if (const char* outputs = Variable(kOutputsVariable)) text += outputs;

    ParsedConfig parsed = ParseConfiguration(text);
    const bool useDefaults = parsed.entries.empty() && parsed.issues.empty();
    if (!fileFault.empty())
        ReportOnce(std::string("kestrum virtual output: configuration file '") + path + "' " + fileFault +
                   (useDefaults ? "; using the default outputs"
                                : "; using only the outputs in " + std::string(kOutputsVariable)));
    for (const ConfigIssue& issue : parsed.issues)
        ReportOnce("kestrum virtual output: configuration entry " + std::to_string(issue.entryNumber) + " '" +
                   issue.entryText + "' is left out: " + issue.message);

    ConfigSnapshot snapshot;
    snapshot.options = parsed.options;
    if (useDefaults)
        snapshot.entries = DefaultEntries();
    else
        snapshot.entries = std::move(parsed.entries);
    return snapshot;
}

Settings SettingsFromEnvironment(const GlobalOptions& options) {
    Settings settings;
    if (options.quiet) settings.quiet = *options.quiet;
    if (options.captureDirectory) settings.captureDirectory = *options.captureDirectory;
    if (options.captureFrames) settings.captureFrames = *options.captureFrames;
    if (options.queueDepth) settings.queueDepth = *options.queueDepth;

    if (const char* quiet = Variable(kQuietVariable)) settings.quiet = std::string(quiet) != "0";
    if (const char* capture = Variable(kCaptureVariable)) settings.captureDirectory = capture;
    if (const char* frames = Variable(kCaptureFramesVariable)) {
        char* stop = nullptr;
        const unsigned long value = std::strtoul(frames, &stop, 10);
        if (stop && *stop == '\0' && value <= 0xFFFFFFFFul)
            settings.captureFrames = static_cast<std::uint32_t>(value);
        else
            ReportOnce(std::string("kestrum virtual output: KESTRUM_VIRTUAL_CAPTURE_FRAMES='") + frames +
                       "' is not a frame count; it is not used");
    }
    return settings;
}

}  // namespace kestrum::virtual_output
