#include "outputs/virtual/config/config_source.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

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

// The file's text, or nothing (reported) when it cannot be read.
std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ReportOnce(std::string("kestrum virtual output: cannot read the configuration file ") + path);
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    if (content.size() > kMaxConfigFileBytes) {
        ReportOnce(std::string("kestrum virtual output: the configuration file ") + path +
                   " is larger than 1 MiB; it is not used");
        return {};
    }
    return content;
}

}  // namespace

ConfigSnapshot ReadConfiguration() {
    std::string text;
    if (const char* path = Variable(kConfigFileVariable)) text = ReadFile(path) + "\n";
    if (const char* outputs = Variable(kOutputsVariable)) text += outputs;

    ParsedConfig parsed = ParseConfiguration(text);
    for (const ConfigIssue& issue : parsed.issues)
        ReportOnce("kestrum virtual output: configuration entry " + std::to_string(issue.entryNumber) + " '" +
                   issue.entryText + "' is left out: " + issue.message);

    ConfigSnapshot snapshot;
    snapshot.options = parsed.options;
    if (parsed.entries.empty() && parsed.issues.empty())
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
