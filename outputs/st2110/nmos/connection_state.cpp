/*
 * Keeps a staged and an active set of transport parameters per sender, as JSON, and moves the one
 * into the other. Patch validates a request through CheckLeg and CheckActivation, merges it into
 * staged, then activates at once or records a due time. Due carries out what has come due; both
 * ways end in Activate, which resolves "auto" and clears the pending activation. There is no timer
 * here: the caller passes the time in and has to call Due, and NextDueNs says when. There is no
 * lock either, so calls that could overlap need one outside.
 */
#include "outputs/st2110/nmos/connection_state.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <regex>

#include "outputs/st2110/nmos/version_stamp.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

// CheckLeg refuses keys not listed here and treats a listed key without a branch of its own as a
// port, so a new key that is no port needs a branch there.
const char* const kLegKeys[] = {"source_ip", "destination_ip", "source_port", "destination_port", "rtp_enabled"};

json NoActivation() { return {{"mode", nullptr}, {"requested_time", nullptr}, {"activation_time", nullptr}}; }

json Fail(const std::string& error) { return {{"code", 400}, {"error", error}, {"debug", nullptr}}; }

bool IsUuid(const std::string& text) {
    // Lower case only, with a version digit from 1 to 5, so the nil UUID is refused as well.
    static const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(text, uuid);
}

// A destination a sender may send to: a unicast or multicast IPv4 address,
// not the limited broadcast address, not 0.0.0.0, not a class E one.
bool UsableDestination(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    const std::uint32_t host = ntohl(address.s_addr);
    return host != 0 && host < 0xF0000000u;
}

// An empty string when `leg` may be merged into a leg that leaves from
// `sources`; else why not.
std::string CheckLeg(const json& leg, const SenderLegStart& start) {
    const std::vector<std::string>& sources = start.sourceIps;
    if (!leg.is_object()) return "each transport_params entry must be an object";
    // A missing key is no error, since Patch merges the leg over the staged one; an empty object
    // leaves that leg as it was.
    for (const auto& [key, value] : leg.items()) {
        if (std::find(std::begin(kLegKeys), std::end(kLegKeys), key) == std::end(kLegKeys))
            return "'" + key + "' is not a transport parameter of this sender";
        if (key == "rtp_enabled") {
            if (!value.is_boolean()) return "rtp_enabled must be true or false";
        } else if (key == "source_ip") {
            if (!value.is_string()) return "source_ip must be a string";
            const std::string ip = value.get<std::string>();
            // Compared as text with the sender's own list; when that list is empty only "auto"
            // passes.
            if (ip != "auto" && std::find(sources.begin(), sources.end(), ip) == sources.end())
                return "source_ip " + ip + " is not an address of this sender's interface";
        } else if (key == "destination_ip") {
            if (!value.is_string()) return "destination_ip must be a string";
            const std::string ip = value.get<std::string>();
            if (ip != "auto" && !UsableDestination(ip))
                return "destination_ip " + ip + " is no unicast or multicast IPv4 address";
        } else {  // the ports
            if (value.is_string() && value.get<std::string>() == "auto") continue;
            if (!value.is_number_integer()) return key + " must be an integer or \"auto\"";
            // An unsigned value of 2^63 or more turns negative here and so fails the range test.
            const std::int64_t port = value.get<std::int64_t>();
            // Port 0 passes the range test for source_port alone, and must then still equal the
            // starting port. On a sender that starts at 5004, 70000 is reported as out of range
            // and 5006 as a port that cannot move.
            const std::int64_t lowest = key == "source_port" ? 0 : 1;
            if (port < lowest || port > 65535)
                return key + " " + std::to_string(port) + " is outside " + std::to_string(lowest) + " to 65535";
            // The stream's socket stays bound where it was opened.
            if (key == "source_port" && port != start.sourcePort)
                return "source_port stays " + std::to_string(start.sourcePort) + " on this sender";
        }
    }
    return {};
}

// The activation part of a PATCH: an empty string when it is one.
std::string CheckActivation(const json& activation) {
    if (!activation.is_object()) return "activation must be an object";
    for (const auto& [key, value] : activation.items()) {
        (void)value;
        if (key != "mode" && key != "requested_time") return "'" + key + "' is not part of an activation";
    }
    if (!activation.contains("mode")) return "an activation needs a mode";
    const json& mode = activation["mode"];
    // A missing requested_time and an explicit null both become null here, so the tests below
    // treat them alike.
    const json requested = activation.value("requested_time", json());
    // A null mode is a cancel, accepted whatever requested_time holds.
    if (mode.is_null()) return {};
    if (!mode.is_string()) return "the activation mode must be a string or null";
    const std::string name = mode.get<std::string>();
    if (name == "activate_immediate") {
        if (!requested.is_null()) return "an immediate activation takes no requested_time";
        return {};
    }
    if (name != "activate_scheduled_absolute" && name != "activate_scheduled_relative")
        return "unknown activation mode '" + name + "'";
    // Parsed only to test the text; the value is dropped and Patch parses it again.
    std::int64_t ns = 0;
    if (!requested.is_string() || !ParseTaiText(requested.get<std::string>(), ns))
        return "a scheduled activation needs requested_time as <seconds>:<nanoseconds>";
    return {};
}

// The leg with "auto" resolved as the sender resolves it.
json Resolved(const json& leg, const SenderLegStart& start) {
    // Works on a copy, so staged keeps its "auto" and a later activation resolves it afresh. The
    // addresses and source port fall back to the leg's starting values, the destination port to
    // the fixed 5004.
    json active = leg;
    if (active["source_ip"] == "auto") active["source_ip"] = start.sourceIps.empty() ? "" : start.sourceIps[0];
    if (active["destination_ip"] == "auto") active["destination_ip"] = start.destinationIp;
    if (active["source_port"] == "auto") active["source_port"] = start.sourcePort;
    if (active["destination_port"] == "auto") active["destination_port"] = 5004;
    return active;
}

}  // namespace

// The second number counts nanoseconds and is no decimal fraction: "12:5" gives 12,000,000,005. On
// a mismatch `ns` is left untouched.
bool ParseTaiText(const std::string& text, std::int64_t& ns) {
    static const std::regex tai("^[0-9]{1,12}:[0-9]{1,9}$");
    if (!std::regex_match(text, tai)) return false;
    const std::size_t colon = text.find(':');
    std::int64_t seconds = 0, nanos = 0;
    std::from_chars(text.data(), text.data() + colon, seconds);
    std::from_chars(text.data() + colon + 1, text.data() + text.size(), nanos);
    ns = seconds * 1'000'000'000 + nanos;
    return true;
}

void ConnectionState::AddSender(const std::string& id, const std::vector<SenderLegStart>& legs) {
    Sender sender;
    sender.id = id;
    // Kept beside the JSON because CheckLeg, Resolved and Constraints need the starting values
    // after patches have changed staged. The order of the legs is the index used for
    // transport_params throughout.
    sender.legs = legs;
    json params = json::array();
    for (const SenderLegStart& leg : legs) {
        params.push_back({{"source_ip", leg.sourceIps.empty() ? "auto" : leg.sourceIps[0]},
                          {"destination_ip", leg.destinationIp},
                          {"source_port", leg.sourcePort},
                          {"destination_port", leg.destinationPort},
                          {"rtp_enabled", true}});
    }
    // The entry's destination is the initial active state, sending.
    sender.staged = {{"receiver_id", nullptr},
                     {"master_enable", true},
                     {"activation", NoActivation()},
                     {"transport_params", params}};
    sender.active = sender.staged;
    senders_.push_back(std::move(sender));
}

// The pointer leads into senders_, so it holds only until the next AddSender, which may move the
// elements.
ConnectionState::Sender* ConnectionState::Find(const std::string& id) {
    for (Sender& sender : senders_)
        if (sender.id == id) return &sender;
    return nullptr;
}

const ConnectionState::Sender* ConnectionState::Find(const std::string& id) const {
    for (const Sender& sender : senders_)
        if (sender.id == id) return &sender;
    return nullptr;
}

// Runs in two phases, checks and then writes, so nothing may be written to the sender before the
// last refusal. An unknown id is answered first, then faulty content, then a pending activation: a
// malformed body gets 400 even while one is pending.
ConnectionAnswer ConnectionState::Patch(const std::string& id, const std::string& body, std::int64_t nowTaiNs) {
    Sender* sender = Find(id);
    if (!sender) return {404, {{"code", 404}, {"error", "No sender with id " + id}, {"debug", nullptr}}};
    // The false turns parse exceptions off; bad JSON comes back as a discarded value instead.
    const json patch = json::parse(body, nullptr, false);
    if (patch.is_discarded()) return {400, Fail("The body is not JSON")};
    if (!patch.is_object()) return {400, Fail("The body must be a JSON object")};
    for (const auto& [key, value] : patch.items()) {
        if (key == "receiver_id") {
            if (!value.is_null() && !(value.is_string() && IsUuid(value.get<std::string>())))
                return {400, Fail("receiver_id must be a UUID or null")};
        } else if (key == "master_enable") {
            if (!value.is_boolean()) return {400, Fail("master_enable must be true or false")};
        } else if (key == "transport_params") {
            // Every leg needs an entry even when one changes: with two legs, [{}, {"rtp_enabled":
            // false}] alters only the second.
            if (!value.is_array() || value.size() != sender->legs.size())
                return {400, Fail("transport_params must hold " + std::to_string(sender->legs.size()) +
                                  " legs for this sender")};
            for (std::size_t leg = 0; leg < value.size(); ++leg)
                if (std::string why = CheckLeg(value[leg], sender->legs[leg]); !why.empty())
                    return {400, Fail("leg " + std::to_string(leg) + ": " + why)};
        } else if (key == "activation") {
            if (std::string why = CheckActivation(value); !why.empty()) return {400, Fail(why)};
        } else {
            return {400, Fail("'" + key + "' is not part of a sender's staged parameters")};
        }
    }
    // The const lookup of "mode" needs the key to exist, which CheckActivation has ensured. A
    // cancel may carry other parameters too, and they are still staged below.
    const bool cancels = patch.contains("activation") && patch["activation"]["mode"].is_null();
    if (sender->dueNs && !cancels)
        return {423, {{"code", 423}, {"error", "An activation is pending; cancel it first"}, {"debug", nullptr}}};

    // Everything checked: apply.
    if (patch.contains("receiver_id")) sender->staged["receiver_id"] = patch["receiver_id"];
    if (patch.contains("master_enable")) sender->staged["master_enable"] = patch["master_enable"];
    // update overwrites the keys given and keeps the rest: {"destination_port": 6000} leaves the
    // staged destination_ip alone.
    if (patch.contains("transport_params"))
        for (std::size_t leg = 0; leg < sender->legs.size(); ++leg)
            sender->staged["transport_params"][leg].update(patch["transport_params"][leg]);
    if (!patch.contains("activation")) return {200, sender->staged};
    const json& activation = patch["activation"];
    if (cancels) {
        sender->dueNs.reset();
        sender->staged["activation"] = NoActivation();
        return {200, sender->staged};
    }
    const std::string mode = activation["mode"].get<std::string>();
    if (mode == "activate_immediate") {
        Activate(*sender, nowTaiNs);
        // Activate has just cleared the activation in staged, so the answer takes it from active,
        // to show the mode and time carried out.
        json answer = sender->staged;
        answer["activation"] = sender->active["activation"];
        return {200, answer, true};
    }
    std::int64_t requested = 0;
    ParseTaiText(activation["requested_time"].get<std::string>(), requested);
    // With now at 100,000,000,000, a relative "2:500000000" is due at 102,500,000,000. An absolute
    // time is taken as it stands; one already past waits for the next Due call.
    const std::int64_t due = mode == "activate_scheduled_relative" ? nowTaiNs + requested : requested;
    sender->dueNs = due;
    sender->staged["activation"] = {
        {"mode", mode}, {"requested_time", activation["requested_time"]}, {"activation_time", TaiText(due)}};
    return {202, sender->staged};
}

// The one place where active changes after AddSender. The activation must be copied out of staged
// before staged is cleared, or a scheduled one would lose its mode and requested_time.
void ConnectionState::Activate(Sender& sender, std::int64_t atNs) {
    json active = sender.staged;
    for (std::size_t leg = 0; leg < sender.legs.size(); ++leg)
        active["transport_params"][leg] = Resolved(sender.staged["transport_params"][leg], sender.legs[leg]);
    active["activation"] = sender.staged["activation"];
    // Patch does not write an immediate mode to staged, and refuses one while another activation
    // is pending, so null here means immediate.
    if (active["activation"]["mode"].is_null()) active["activation"]["mode"] = "activate_immediate";
    active["activation"]["activation_time"] = TaiText(atNs);
    sender.active = active;
    sender.staged["activation"] = NoActivation();
    sender.dueNs.reset();
}

// The ids come in the order the senders were added, not by due time.
std::vector<std::string> ConnectionState::Due(std::int64_t nowTaiNs) {
    std::vector<std::string> activated;
    for (Sender& sender : senders_) {
        if (!sender.dueNs || *sender.dueNs > nowTaiNs) continue;
        // Stamped with the scheduled time, even when this call comes later. Activate resets dueNs,
        // so each activation is reported once.
        Activate(sender, *sender.dueNs);
        activated.push_back(sender.id);
    }
    return activated;
}

// The earliest due time over all senders, which may already lie in the past until Due is called.
std::optional<std::int64_t> ConnectionState::NextDueNs() const {
    std::optional<std::int64_t> next;
    for (const Sender& sender : senders_)
        if (sender.dueNs && (!next || *sender.dueNs < *next)) next = sender.dueNs;
    return next;
}

std::vector<std::string> ConnectionState::SenderIds() const {
    std::vector<std::string> ids;
    for (const Sender& sender : senders_) ids.push_back(sender.id);
    return ids;
}

std::optional<json> ConnectionState::Staged(const std::string& id) const {
    const Sender* sender = Find(id);
    if (!sender) return std::nullopt;
    return sender->staged;
}

std::optional<json> ConnectionState::Active(const std::string& id) const {
    const Sender* sender = Find(id);
    if (!sender) return std::nullopt;
    return sender->active;
}

// Has to agree with CheckLeg: the source addresses, the single source port and the range 1 to
// 65535 are what it enforces, so change both together.
std::optional<json> ConnectionState::Constraints(const std::string& id) const {
    const Sender* sender = Find(id);
    if (!sender) return std::nullopt;
    json constraints = json::array();
    for (const SenderLegStart& leg : sender->legs) {
        constraints.push_back({{"source_ip", {{"enum", leg.sourceIps}}},
                               {"destination_ip", json::object()},
                               {"source_port", {{"enum", {leg.sourcePort}}}},
                               {"destination_port", {{"minimum", 1}, {"maximum", 65535}}},
                               {"rtp_enabled", json::object()}});
    }
    return constraints;
}

}  // namespace kestrum::st2110::nmos
