#include "outputs/gstreamer/config/sink_plan.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "outputs/gstreamer/config/item_values.h"

namespace kestrum::gst_output {
namespace {

constexpr std::uint32_t kMaxLead = 16;

// The st2110 sink and its items are gone from this library: an entry that
// still names them is refused at Open, with where those streams come from
// now, rather than played without them.
constexpr std::string_view kFormerSinkKind = "st2110";
constexpr std::string_view kFormerSinkItems[] = {"address", "video-port", "audio-port", "anc-port",
                                                 "source-port", "mtu", "sdp"};

std::string FormerSt2110(const std::string& what) {
    return what + " belonged to the st2110 sink, which this library no longer has; ST 2110 streams come from "
                  "the ST 2110 output library (registration folder comreg-st2110, KESTRUM_ST2110_OUTPUTS)";
}

bool IsFormerSinkItem(std::string_view key) {
    return std::find(std::begin(kFormerSinkItems), std::end(kFormerSinkItems), key) != std::end(kFormerSinkItems);
}

const SinkKindEntry* FindKind(std::string_view name) {
    for (const SinkKindEntry& kind : SinkKinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

const SinkKindEntry* OwnerOf(std::string_view item) {
    for (const SinkKindEntry& kind : SinkKinds())
        if (std::find(kind.items.begin(), kind.items.end(), item) != kind.items.end()) return &kind;
    return nullptr;
}

// "preview, file or pipeline"
std::string KindNames() {
    std::string names;
    const auto& kinds = SinkKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) names += i + 1 == kinds.size() ? " or " : ", ";
        names += kinds[i].name;
    }
    return names;
}

}  // namespace

std::vector<std::string_view> SinkItemKeys() {
    std::vector<std::string_view> keys = {"sink", "lead"};
    for (const SinkKindEntry& kind : SinkKinds()) keys.insert(keys.end(), kind.items.begin(), kind.items.end());
    keys.insert(keys.end(), std::begin(kFormerSinkItems), std::end(kFormerSinkItems));
    return keys;
}

std::vector<std::string_view> LibraryOptionKeys() { return {"clock", "ptp-domain", "ptp-timeout"}; }

std::string ReadSinkPlan(const outputs::OutputEntry& entry, SinkPlan& plan) {
    // One reader per kind that has items here; the chosen kind's is the plan's.
    std::map<const SinkKindEntry*, std::shared_ptr<SinkKind>> readers;
    const SinkKindEntry* chosen = &SinkKinds().front();
    for (const outputs::ExtraItem& item : entry.extraItems) {
        const std::string& key = item.key;
        const std::string& value = item.value;
        if (!item.hasValue) return "'" + key + "' needs a value";
        if (key == "sink") {
            if (value == kFormerSinkKind) return FormerSt2110("'sink=" + value + "'");
            chosen = FindKind(value);
            if (!chosen) return "an unknown sink '" + value + "' (" + KindNames() + ")";
        } else if (IsFormerSinkItem(key)) {
            return FormerSt2110("'" + key + "'");
        } else if (key == "lead") {
            if (!ParseNumber(value, plan.lead) || plan.lead == 0 || plan.lead > kMaxLead) return BadValue(key, value);
        } else if (const SinkKindEntry* owner = OwnerOf(key)) {
            std::shared_ptr<SinkKind>& reader = readers[owner];
            if (!reader) reader = owner->make();
            if (std::string fault = reader->ReadItem(item); !fault.empty()) return fault;
        }
    }
    plan.kindName = std::string(chosen->name);
    plan.sink = readers[chosen];
    if (!plan.sink) plan.sink = chosen->make();
    return plan.sink->Check();
}

}  // namespace kestrum::gst_output
