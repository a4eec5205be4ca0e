#include "outputs/gstreamer/device/registry.h"

#include <gst/gst.h>

#include <mutex>

#include "outputs/gstreamer/config/item_values.h"
#include "outputs/gstreamer/config/sink_plan.h"
#include "outputs/gstreamer/gst_device.h"
#include "outputs/common/com/library_state.h"
#include "outputs/common/config/config_text.h"
#include "outputs/common/config/presets.h"

namespace kestrum::gst_output {
namespace {

constexpr std::string_view kProductName = "GStreamer output";
constexpr std::uint32_t kMaxPtpTimeoutSeconds = 600;

outputs::LibraryState<OutputCore>& TheState() {
    // Lives as long as the process: outputs may close during exit.
    static auto* state = new outputs::LibraryState<OutputCore>;
    return *state;
}

outputs::ConfigRules Rules() {
    outputs::ConfigRules rules;
    rules.productName = kProductName;
    rules.itemKeys = SinkItemKeys();
    rules.optionKeys = LibraryOptionKeys();
    return rules;
}

// Without configuration: a 1080i50 preview window. A file or a pipeline
// tail writes where the entry says, so only an entry makes one.
std::vector<outputs::OutputEntry> DefaultEntries() {
    outputs::OutputEntry preview = *outputs::FindPreset("1080i50", kProductName);
    outputs::SetSecondaryName(preview.info, "1080i50 preview");
    preview.extraItems.push_back({"sink", "preview", true});
    return {preview};
}

void ApplyOptions(const outputs::GlobalOptions& options, LibraryConfig& config) {
    LibrarySettings& settings = config.settings;
    if (options.quiet) settings.quiet = *options.quiet;
    if (options.queueDepth) settings.queueDepth = *options.queueDepth;
    for (const outputs::ExtraItem& option : options.extraOptions) {
        const std::string bad = "a bad value in '@" + option.key + "=" + option.value + "'";
        if (option.key == "clock") {
            if (option.value == "ptp") settings.clock.ptp = true;
            else if (option.value == "system") settings.clock.ptp = false;
            else config.settingsFault = bad + " (system or ptp)";
        } else if (option.key == "ptp-domain") {
            if (!ParseNumber(option.value, settings.clock.ptpDomain) || settings.clock.ptpDomain > 127)
                config.settingsFault = bad;
        } else if (option.key == "ptp-timeout") {
            if (!ParseNumber(option.value, settings.clock.ptpTimeoutSeconds) || settings.clock.ptpTimeoutSeconds == 0 ||
                settings.clock.ptpTimeoutSeconds > kMaxPtpTimeoutSeconds)
                config.settingsFault = bad;
        }
    }
    if (const char* quiet = outputs::NonEmptyVariable("KESTRUM_GST_QUIET")) settings.quiet = std::string(quiet) != "0";
}

}  // namespace

bool InitialiseGstreamer(std::string& fault) {
    static std::once_flag once;
    static bool ready = false;
    static std::string why;
    std::call_once(once, [] {
        GError* error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) why = error ? error->message : "GStreamer could not be initialised";
        if (error) g_error_free(error);
    });
    fault = why;
    return ready;
}

LibraryConfig CurrentConfig() {
    outputs::ConfigReading reading = outputs::ReadConfiguration(
        TheState().ConfigurationText(),
        {"kestrum gstreamer output", "KESTRUM_GST_CONFIG", "KESTRUM_GST_OUTPUTS", Rules()});
    LibraryConfig config;
    config.entries = reading.useDefaults ? DefaultEntries() : std::move(reading.parsed.entries);
    ApplyOptions(reading.parsed.options, config);
    return config;
}

std::uint64_t NextSerial() { return TheState().NextSerial(); }

void RememberOutput(std::shared_ptr<OutputCore> core) { TheState().RememberOutput(std::move(core)); }

// ---- Control API ----------------------------------------------------------------

OpenedOutput::OpenedOutput() = default;
OpenedOutput::OpenedOutput(std::shared_ptr<OutputCore> core) : core_(std::move(core)) {}
OpenedOutput::~OpenedOutput() = default;
OpenedOutput::OpenedOutput(const OpenedOutput&) = default;
OpenedOutput& OpenedOutput::operator=(const OpenedOutput&) = default;

std::uint64_t OpenedOutput::Position() const { return core_ ? core_->Position() : 0; }
bool OpenedOutput::Released() const { return core_ && core_->Released(); }
Statistics OpenedOutput::Stats() const { return core_ ? core_->Stats() : Statistics{}; }
std::string OpenedOutput::Name() const { return core_ ? core_->Name() : std::string(); }

OpenedOutput LatestOutput() { return OpenedOutput(TheState().LatestOutput()); }

void SetConfigurationText(std::optional<std::string> text) { TheState().SetConfigurationText(std::move(text)); }

}  // namespace kestrum::gst_output
