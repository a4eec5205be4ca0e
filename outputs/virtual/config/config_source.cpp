/*
 * Turns the configuration text and the environment into entries and settings. ReadConfiguration
 * takes entries and options from the shared reader, and SettingsFromEnvironment then needs those
 * options. Settings are layered, later ones winning: the defaults, the options that are present,
 * then the non-empty environment variables.
 */
#include "outputs/virtual/config/config_source.h"

#include <cstdlib>
#include <string>

#include "outputs/common/config/config_text.h"

namespace kestrum::virtual_output {
namespace {

constexpr const char* kOutputsVariable = "KESTRUM_VIRTUAL_OUTPUTS";
constexpr const char* kConfigFileVariable = "KESTRUM_VIRTUAL_CONFIG";
constexpr const char* kQuietVariable = "KESTRUM_VIRTUAL_QUIET";
constexpr const char* kCaptureVariable = "KESTRUM_VIRTUAL_CAPTURE";
constexpr const char* kCaptureFramesVariable = "KESTRUM_VIRTUAL_CAPTURE_FRAMES";

}  // namespace

ConfigSnapshot ReadConfiguration() {
    outputs::ConfigPlace place{"kestrum virtual output", kConfigFileVariable, kOutputsVariable, {}};
    place.rules.productName = kProductName;
    outputs::ConfigReading reading = outputs::ReadConfigurationText(place);
    ConfigSnapshot snapshot;
    snapshot.options = reading.parsed.options;
    // The default list replaces the parsed entries and is never added to them; the parsed options
    // are kept either way.
    if (reading.useDefaults)
        snapshot.entries = DefaultEntries();
    else
        snapshot.entries = std::move(reading.parsed.entries);
    return snapshot;
}

Settings SettingsFromEnvironment(const GlobalOptions& options) {
    Settings settings;
    if (options.quiet) settings.quiet = *options.quiet;
    if (options.captureDirectory) settings.captureDirectory = *options.captureDirectory;
    if (options.captureFrames) settings.captureFrames = *options.captureFrames;
    if (options.queueDepth) settings.queueDepth = *options.queueDepth;

    // Only the exact text "0" switches quiet off: "false" or "00" switches it on.
    if (const char* quiet = outputs::NonEmptyVariable(kQuietVariable)) settings.quiet = std::string(quiet) != "0";
    if (const char* capture = outputs::NonEmptyVariable(kCaptureVariable)) settings.captureDirectory = capture;
    if (const char* frames = outputs::NonEmptyVariable(kCaptureFramesVariable)) {
        char* stop = nullptr;
        const unsigned long value = std::strtoul(frames, &stop, 10);
        // The whole text must be read, so "25x" is refused. The upper bound matters where unsigned
        // long has 64 bits: 4294967296 would otherwise be cut to 0. A refused value leaves the
        // earlier setting in place.
        if (stop && *stop == '\0' && value <= 0xFFFFFFFFul)
            settings.captureFrames = static_cast<std::uint32_t>(value);
        else
            outputs::ReportOnce(std::string("kestrum virtual output: KESTRUM_VIRTUAL_CAPTURE_FRAMES='") + frames +
                       "' is not a frame count; it is not used");
    }
    return settings;
}

}  // namespace kestrum::virtual_output
