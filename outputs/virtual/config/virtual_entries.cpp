// The virtual output's side of the shared entries and configuration: its
// product name, its default list, and the control API's entry points.
#include "outputs/common/config/output_entry.h"
#include "outputs/common/config/presets.h"
#include "outputs/virtual/config/config_source.h"
#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {
void SetPrimaryName(OutputInfo& info, std::string_view utf8) { outputs::SetPrimaryName(info, utf8); }

void SetSecondaryName(OutputInfo& info, std::string_view utf8) { outputs::SetSecondaryName(info, utf8); }

// Passing the product name here gives presets the same primary name that parsed entries fall back
// on.
std::optional<OutputEntry> Preset(std::string_view name) { return outputs::FindPreset(name, kProductName); }

std::vector<std::string> PresetNames() { return outputs::PresetNames(); }

std::vector<OutputEntry> DefaultEntries() {
    std::vector<OutputEntry> entries;
    // The results are dereferenced unchecked, so these labels must stay names that FindPreset
    // knows.
    entries.push_back(*Preset("1080i50"));
    entries.push_back(*Preset("720p59.94"));
    OutputEntry busy = *Preset("1080i50");
    // The third entry repeats the first one's format with state 0. Both names are set afterwards
    // because a preset arrives already named.
    busy.info.state = 0;
    outputs::SetPrimaryName(busy.info, "Title mixer");
    outputs::SetSecondaryName(busy.info, "");
    entries.push_back(busy);
    return entries;
}

ParsedConfig ParseConfiguration(std::string_view text) {
    // Only the product name is set; the other rules keep their defaults. Unlike ReadConfiguration,
    // this parses the text it is given.
    outputs::ConfigRules rules;
    rules.productName = kProductName;
    return outputs::ParseConfiguration(text, rules);
}

}  // namespace kestrum::virtual_output
