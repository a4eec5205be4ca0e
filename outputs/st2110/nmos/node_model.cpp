/*
 * Turns the gathered facts into the JSON documents that the Node API hands out. The constructor
 * writes the node and its one device, then AddOutput appends a source, a flow and a sender for
 * each essence of each output and enters the sender in the device. The documents refer to each
 * other by ids derived from the id seed, so equal facts lead to equal references. After
 * construction only SetSenderActive changes anything, and it edits in place. The class does no
 * locking, so its owner must keep readers and that call apart.
 */
#include "outputs/st2110/nmos/node_model.h"

#include <cstdio>

#include "outputs/st2110/nmos/name_uuid.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

constexpr const char* kInternalClock = "clk0";
constexpr const char* kPtpClock = "clk1";
// The keep-alive's SMPTE ST 2010 identifiers (SCTE 104), as the SDP's
// DID_SDID names them.
constexpr unsigned kKeepAliveDid = 0x41;
constexpr unsigned kKeepAliveSdid = 0x07;

// Masks to one byte, so the text is always "0x" and two digits: 7 gives "0x07".
std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// The label doubles as the description. Tags are an explicit empty object because a default json
// value would be written as null.
json Core(const std::string& id, const std::string& version, const std::string& label) {
    return {{"id", id}, {"version", version}, {"label", label}, {"description", label}, {"tags", json::object()}};
}

// Keeps the fraction as two integers, so a rate such as 30000/1001 is stated exactly.
json Rate(std::uint32_t numerator, std::uint32_t denominator) {
    return {{"numerator", numerator}, {"denominator", denominator}};
}

json Components(const OutputFacts& output) {
    // 4:2:2: the colour difference components have half the width.
    json components = json::array();
    // Only the width is halved, the height stays full: 1920x1080 gives Y 1920x1080, and Cb and Cr
    // 960x1080.
    const struct {
        const char* name;
        std::uint32_t width;
    } planes[] = {{"Y", output.width}, {"Cb", output.width / 2}, {"Cr", output.width / 2}};
    for (const auto& plane : planes)
        components.push_back(
            {{"name", plane.name}, {"width", plane.width}, {"height", output.height}, {"bit_depth", output.depth}});
    return components;
}

}  // namespace

// The names are also part of the text that AddOutput derives ids from, so changing one changes the
// ids of that essence's source, flow and sender.
const char* EssenceName(Essence essence) {
    switch (essence) {
        case Essence::Video: return "video";
        case Essence::Audio: return "audio";
        case Essence::Ancillary: return "anc";
    }
    return "video";
}

// The order matters: facts_ is copied before BaseUrl reads it, and deviceId_ and the device
// document must exist before AddOutput uses them. The host and port are written into the links
// here, so both must be final when the model is built.
NodeModel::NodeModel(const NodeFacts& facts, const std::string& version) : facts_(facts) {
    const std::string nodeId = NameUuid(facts_.idSeed + "/node");
    deviceId_ = NameUuid(facts_.idSeed + "/device");

    json clocks = json::array({{{"name", kInternalClock}, {"ref_type", "internal"}}});
    // The PTP clock is listed only when the facts carry one; AddOutput tests the same condition
    // before it names this clock.
    if (facts_.ptp) {
        clocks.push_back({{"name", kPtpClock},
                          {"ref_type", "ptp"},
                          {"traceable", false},
                          {"version", "IEEE1588-2008"},
                          {"gmid", facts_.ptp->gmid},
                          {"locked", facts_.ptp->locked}});
    }
    json interfaces = json::array();
    for (const InterfaceFacts& nic : facts_.interfaces)
        interfaces.push_back({{"name", nic.name}, {"chassis_id", nic.mac}, {"port_id", nic.mac}});
    self_ = Core(nodeId, version, facts_.label);
    self_["href"] = BaseUrl() + "/";
    self_["hostname"] = facts_.hostname;
    self_["caps"] = json::object();
    self_["api"] = {{"versions", {"v1.3"}},
                    {"endpoints", {{{"host", facts_.apiHost}, {"port", facts_.apiPort}, {"protocol", "http"}}}}};
    self_["services"] = json::array();
    self_["clocks"] = clocks;
    self_["interfaces"] = interfaces;

    json device = Core(deviceId_, version, facts_.label);
    device["type"] = "urn:x-nmos:device:generic";
    device["node_id"] = nodeId;
    // Starts empty; AddOutput adds each sender's id.
    device["senders"] = json::array();
    device["receivers"] = json::array();
    device["controls"] =
        json::array({{{"type", "urn:x-nmos:control:sr-ctrl/v1.1"}, {"href", BaseUrl() + "/x-nmos/connection/v1.1/"}}});
    devices_.push_back(device);
    for (std::size_t i = 0; i < facts_.outputs.size(); ++i) AddOutput(i, facts_.outputs[i], version);
}

void NodeModel::AddOutput(std::size_t index, const OutputFacts& output, const std::string& version) {
    // Being on PTP is not enough: without PTP facts the node lists no "clk1", and the source would
    // name a clock that does not exist.
    const std::string clockName = output.onPtp && facts_.ptp ? kPtpClock : kInternalClock;
    // Video is always present. An output with 16 channels and ancillary data gets three essences,
    // and so three sources, three flows and three senders.
    std::vector<Essence> essences = {Essence::Video};
    if (output.channels > 0) essences.push_back(Essence::Audio);
    if (output.hasAnc) essences.push_back(Essence::Ancillary);
    for (Essence essence : essences) {
        // With the seed "host", the first output's video source is named from
        // "host/output0/video/source". The position in the output list is part of the name, so
        // reordering the outputs moves the ids between them.
        const std::string name = facts_.idSeed + "/output" + std::to_string(index) + "/" + EssenceName(essence);
        const std::string sourceId = NameUuid(name + "/source");
        const std::string flowId = NameUuid(name + "/flow");
        const std::string senderId = NameUuid(name + "/sender");
        const std::string label = output.label + " " + EssenceName(essence);

        json source = Core(sourceId, version, label);
        source["caps"] = json::object();
        source["device_id"] = deviceId_;
        source["parents"] = json::array();
        source["clock_name"] = clockName;
        json flow = Core(flowId, version, label);
        flow["source_id"] = sourceId;
        flow["device_id"] = deviceId_;
        flow["parents"] = json::array();
        switch (essence) {
            case Essence::Video:
                source["format"] = flow["format"] = "urn:x-nmos:format:video";
                source["grain_rate"] = flow["grain_rate"] = Rate(output.rateNumerator, output.rateDenominator);
                flow["media_type"] = "video/raw";
                flow["frame_width"] = output.width;
                flow["frame_height"] = output.height;
                // The interlace mode does not change frame_height, which counts the lines of the
                // whole frame, not of a field.
                flow["interlace_mode"] = output.interlaced ? "interlaced_tff" : "progressive";
                // What the SDP's colorimetry and TCS say.
                flow["colorspace"] = "BT709";
                flow["transfer_characteristic"] = "SDR";
                flow["components"] = Components(output);
                break;
            case Essence::Audio: {
                json channels = json::array();
                for (std::uint32_t c = 1; c <= output.channels; ++c) {
                    char symbol[8];
                    // Symbols run from "U01" to "U64" and stay at "U64" for higher channels; the
                    // label still carries the real channel number.
                    std::snprintf(symbol, sizeof symbol, "U%02u", c <= 64 ? c : 64);
                    channels.push_back({{"label", "Channel " + std::to_string(c)}, {"symbol", symbol}});
                }
                source["format"] = flow["format"] = "urn:x-nmos:format:audio";
                source["channels"] = channels;
                flow["media_type"] = "audio/L24";
                // Audio flows state a sample rate where the other two essences state a grain rate.
                // The 24 bits below belong to L24; output.depth describes the video components
                // only.
                flow["sample_rate"] = Rate(output.sampleRate, 1);
                flow["bit_depth"] = 24;
                break;
            }
            case Essence::Ancillary:
                source["format"] = flow["format"] = "urn:x-nmos:format:data";
                source["grain_rate"] = flow["grain_rate"] = Rate(output.rateNumerator, output.rateDenominator);
                flow["media_type"] = "video/smpte291";
                flow["DID_SDID"] = json::array({{{"DID", Hex2(kKeepAliveDid)}, {"SDID", Hex2(kKeepAliveSdid)}}});
                break;
        }

        json sender = Core(senderId, version, label);
        sender["caps"] = json::object();
        sender["flow_id"] = flowId;
        sender["transport"] = "urn:x-nmos:transport:rtp";
        sender["device_id"] = deviceId_;
        // AnswerRequest in node_api.cpp matches this same path text, so the two must change
        // together.
        sender["manifest_href"] = BaseUrl() + "/x-nmos/connection/v1.1/single/senders/" + senderId + "/transportfile";
        sender["interface_bindings"] = output.interfaceBindings;
        // A sender starts out active with no receiver named; SetSenderActive later changes only
        // the active flag.
        sender["subscription"] = {{"receiver_id", nullptr}, {"active", true}};
        if (essence == Essence::Video) sender["st2110_21_sender_type"] = output.senderType;

        // The four lists grow together, so the same position in each belongs to the same essence.
        // SenderRef keeps the output's index to lead back from a sender to facts_.outputs.
        sources_.push_back(std::move(source));
        flows_.push_back(std::move(flow));
        senderDocs_.push_back(std::move(sender));
        senders_.push_back({index, essence, senderId});
        devices_[0]["senders"].push_back(senderId);
    }
}

const std::vector<nlohmann::json>& NodeModel::List(ResourceKind kind) const {
    switch (kind) {
        case ResourceKind::Device: return devices_;
        case ResourceKind::Source: return sources_;
        case ResourceKind::Flow: return flows_;
        case ResourceKind::Sender: return senderDocs_;
    }
    return devices_;
}

// The pointer leads into the model's own list. It stays valid as long as the model does, since the
// lists stop growing after construction, but what it points to can change through SetSenderActive.
const nlohmann::json* NodeModel::Find(ResourceKind kind, const std::string& id) const {
    for (const json& resource : List(kind))
        if (resource["id"] == id) return &resource;
    return nullptr;
}

// Flag and version change together, so a reader can tell from the version that the sender differs.
// The source, flow and device keep their old versions.
bool NodeModel::SetSenderActive(const std::string& id, bool active, const std::string& version) {
    for (json& sender : senderDocs_) {
        if (sender["id"] != id) continue;
        sender["subscription"]["active"] = active;
        sender["version"] = version;
        return true;
    }
    return false;
}

std::string NodeModel::BaseUrl() const { return "http://" + facts_.apiHost + ":" + std::to_string(facts_.apiPort); }

}  // namespace kestrum::st2110::nmos
