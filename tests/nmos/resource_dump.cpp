// Writes every document the node serves for made-up facts, one JSON line
// each: {"schema": <the AMWA schema it must meet>, "path": ..., "body": ...},
// for validate_resources.py. The bodies come from the node's own answers.
#include <cstdio>
#include <string>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/connection_api.h"
#include "outputs/st2110/nmos/node_api.h"

namespace {

using kestrum::st2110::nmos::AnswerRequest;
using kestrum::st2110::nmos::JsonText;
using kestrum::st2110::nmos::NodeFacts;
using kestrum::st2110::nmos::NodeModel;
using kestrum::st2110::nmos::ResourceKind;
using nlohmann::json;

// The line carries the HTTP status beside the schema, so an error answer can be told from a
// document. Callers give the schema with its is-04/ or is-05/ prefix.
void Print(const std::string& schema, const std::string& path, const kestrum::st2110::nmos::ApiResponse& answer) {
    // With exceptions off, a body that is not JSON becomes nlohmann's discarded value instead of
    // throwing here.
    const json body = json::parse(answer.body, nullptr, false);
    // The parsed body goes in as a nested value, not as quoted text, so the reader of the line
    // need not parse it a second time.
    std::printf("%s\n",
                JsonText({{"schema", schema}, {"path", path}, {"status", answer.status}, {"body", body}}).c_str());
}

// Every request here is a GET with an empty body, and the printed path has no method before it,
// unlike the Connection API's lines.
void Emit(const NodeModel& model, const std::string& schema, const std::string& path) {
    Print("is-04/" + schema, path, AnswerRequest({"GET", path, {}}, model, {}));
}

// The Connection API's answers, GET and PATCH, for every sender.
void EmitConnections(const NodeModel& model) {
    using kestrum::st2110::nmos::AnswerConnection;
    // All requests below share this one state, so each PATCH decides what the next answers say and
    // the order of the calls matters. The time is fixed, which keeps the output independent of the
    // clock and stops a scheduled activation from coming due between two requests.
    kestrum::st2110::nmos::ConnectionState state = kestrum::st2110::nmos::InitialConnections(model);
    std::vector<std::string> activated;
    const std::int64_t now = 1'700'000'000'000'000'000;
    // The result of AnswerConnection is dereferenced at once, so only ask for paths that it gives
    // an answer for.
    auto ask = [&](const std::string& schema, const std::string& method, const std::string& path,
                   const std::string& body = {}) {
        Print("is-05/" + schema, method + " " + path, *AnswerConnection({method, path, body}, state, now, activated));
    };
    const std::string base = "/x-nmos/connection/v1.1/";
    ask("connectionapi-base.json", "GET", base);
    ask("connectionapi-single.json", "GET", base + "single/");
    ask("error.json", "GET", base + "single/senders/unknown/staged");
    json bulk = json::array();
    for (const auto& sender : model.Senders()) {
        const std::string path = base + "single/senders/" + sender.id + "/";
        ask("connectionapi-sender.json", "GET", path);
        ask("constraints-schema.json", "GET", path + "constraints");
        ask("transporttype-response-schema.json", "GET", path + "transporttype");
        ask("sender-response-schema.json", "GET", path + "staged");
        ask("sender-response-schema.json", "GET", path + "active");
        // The four PATCH requests build on each other. This one leaves an activation pending one
        // second ahead, which locks the staged parameters, so the next PATCH is answered 423. The
        // null mode then cancels it, and only after that can the immediate activation go through.
        // Swapping them would print an answer that does not meet the schema named for it.
        ask("sender-response-schema.json", "PATCH", path + "staged",
            R"({"master_enable": false, "activation": {"mode": "activate_scheduled_relative",)"
            R"( "requested_time": "1:0"}})");
        ask("error.json", "PATCH", path + "staged", R"({"master_enable": true})");  // 423
        ask("sender-response-schema.json", "PATCH", path + "staged", R"({"activation": {"mode": null}})");
        ask("sender-response-schema.json", "PATCH", path + "staged",
            R"({"receiver_id": null, "activation": {"mode": "activate_immediate"}})");
        // Read a second time because the immediate activation has just changed what is active.
        ask("sender-response-schema.json", "GET", path + "active");
        bulk.push_back({{"id", sender.id}, {"params", {{"master_enable", true}}}});
    }
    // An entry for a made-up id, with empty parameters, joins the senders' own: with three senders
    // the request holds four entries. The bulk answer is thus checked with an unknown sender in it
    // too.
    bulk.push_back({{"id", "00000000-0000-5000-8000-000000000000"}, {"params", json::object()}});
    ask("bulk-response-schema.json", "POST", base + "bulk/senders", JsonText(bulk));
}

// Gives the narrower schema that a source or flow must also meet, or null for kinds that have
// none, which the caller tests for. A resource without a format reads as an empty string and falls
// to the last return of its kind.
const char* SpecificSchema(ResourceKind kind, const json& resource) {
    const std::string format = resource.value("format", "");
    if (kind == ResourceKind::Source) {
        if (format == "urn:x-nmos:format:audio") return "source_audio.json";
        if (format == "urn:x-nmos:format:data") return "source_data.json";
        return "source_generic.json";
    }
    if (kind == ResourceKind::Flow) {
        if (format == "urn:x-nmos:format:audio") return "flow_audio_raw.json";
        // flow.json also admits a generic data flow: ANC must meet its own.
        if (format == "urn:x-nmos:format:data") return "flow_sdianc_data.json";
        return "flow_video_raw.json";
    }
    return nullptr;
}

// Each call builds its own model, so nothing carries over between the two sets of facts. The
// version is the same moment as the Connection API's fixed time: 1700000000 seconds.
void EmitAll(const NodeFacts& facts) {
    const NodeModel model(facts, "1700000000:0");
    const std::string base = "/x-nmos/node/v1.3/";
    Emit(model, "nodeapi-base.json", base);
    Emit(model, "node.json", base + "self");
    Emit(model, "receivers.json", base + "receivers");
    Emit(model, "error.json", base + "senders/unknown");
    const struct {
        ResourceKind kind;
        const char* name;
    } kinds[] = {{ResourceKind::Device, "device"},
                 {ResourceKind::Source, "source"},
                 {ResourceKind::Flow, "flow"},
                 {ResourceKind::Sender, "sender"}};
    // Paths and schema names both derive from the singular name: "flow" gives flows.json for the
    // list and flow.json for each item. Ids come from the model's own list, so each item path
    // names a resource that exists.
    for (const auto& kind : kinds) {
        const std::string plural = std::string(kind.name) + "s";
        Emit(model, plural + ".json", base + plural);
        for (const json& resource : model.List(kind.kind)) {
            const std::string path = base + plural + "/" + resource["id"].get<std::string>();
            Emit(model, std::string(kind.name) + ".json", path);
            // Prints the same path again under the second schema, so an audio source must meet
            // both source.json and source_audio.json.
            if (const char* specific = SpecificSchema(kind.kind, resource)) Emit(model, specific, path);
        }
    }
    EmitConnections(model);
}

}  // namespace

int main() {
    NodeFacts facts = kestrum::st2110::nmos::test::MadeUpFacts();
    EmitAll(facts);
    // On its own clock, on loopback, with no audio channels named.
    facts.ptp.reset();
    facts.interfaces = {{"lo", "00-00-00-00-00-00"}};
    // The bindings change together with the interface list, so that each output still names an
    // interface the node has.
    for (auto& output : facts.outputs) output.interfaceBindings = {"lo"};
    facts.apiHost = "127.0.0.1";
    EmitAll(facts);
    return 0;
}
