#include "outputs/st2110/device/registry.h"

#include <optional>

#include "outputs/common/com/library_state.h"
#include "outputs/common/config/config_text.h"
#include "outputs/common/config/presets.h"
#include "outputs/common/rtp/anc_from_line.h"
#include "outputs/st2110/config/stream_plan.h"
#include "outputs/st2110/nmos/nmos_node.h"
#include "outputs/st2110/st2110_device.h"

namespace kestrum::st2110 {
namespace {

constexpr std::string_view kProductName = "ST 2110 output";

outputs::LibraryState<OutputCore>& TheState() {
    // Lives as long as the process: outputs may close during exit.
    static auto* state = new outputs::LibraryState<OutputCore>;
    return *state;
}

outputs::ConfigRules Rules() {
    outputs::ConfigRules rules;
    rules.productName = kProductName;
    rules.itemKeys = StreamItemKeys();
    rules.optionKeys = nmos::NodeOptionKeys();
    return rules;
}

// Without configuration: a 1080i50 sender to 127.0.0.1, on PTP time when
// this machine follows a grandmaster, else on its own clock.
std::vector<outputs::OutputEntry> DefaultEntries() {
    outputs::OutputEntry entry = *outputs::FindPreset("1080i50", kProductName);
    outputs::SetSecondaryName(entry.info, "1080i50 to 127.0.0.1");
    entry.extraItems.push_back({"clock", "ptp-or-local", true});
    return {entry};
}

// The VBI lines a field offers are its vertical ancillary lines, so the line
// a program picks (the keep-alive's: the 17th, or the field's last) goes out
// in the vertical interval, never on a line of the picture.
void KeepVbiLinesInTheVerticalInterval(outputs::OutputEntry& entry) {
    entry.vbiLinesField1 = rtp::VbiLinesOffered(entry.video, 0, entry.vbiLinesField1);
    entry.vbiLinesField2 = rtp::VbiLinesOffered(entry.video, 1, entry.vbiLinesField2);
}

}  // namespace

LibraryConfig CurrentConfig() {
    outputs::ConfigReading reading = outputs::ReadConfiguration(
        TheState().ConfigurationText(),
        {"kestrum st2110 output", "KESTRUM_ST2110_CONFIG", "KESTRUM_ST2110_OUTPUTS", Rules()});
    LibraryConfig config;
    config.entries = reading.useDefaults ? DefaultEntries() : std::move(reading.parsed.entries);
    for (outputs::OutputEntry& entry : config.entries) KeepVbiLinesInTheVerticalInterval(entry);
    const outputs::GlobalOptions& options = reading.parsed.options;
    if (options.quiet) config.settings.quiet = *options.quiet;
    if (options.queueDepth) config.settings.queueDepth = *options.queueDepth;
    if (std::string fault = nmos::ReadNodeSettings(options.extraOptions, config.node);
        !fault.empty()) {
        outputs::ReportOnce("kestrum st2110 output: " + fault + "; the NMOS node is off");
        config.node.enabled = false;
    }
    if (const char* quiet = outputs::NonEmptyVariable("KESTRUM_ST2110_QUIET"))
        config.settings.quiet = std::string(quiet) != "0";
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
std::vector<std::string> OpenedOutput::SdpFiles() const {
    return core_ ? core_->SdpFiles() : std::vector<std::string>{};
}

OpenedOutput LatestOutput() { return OpenedOutput(TheState().LatestOutput()); }

std::string NmosNodeUrl() { return nmos::RunningNodeUrl(); }

void SetConfigurationText(std::optional<std::string> text) { TheState().SetConfigurationText(std::move(text)); }

}  // namespace kestrum::st2110
