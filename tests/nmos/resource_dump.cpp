// Writes every document the node serves for made-up facts, one JSON line
// each: {"schema": <the AMWA schema it must meet>, "path": ..., "body": ...},
// for validate_resources.py. The bodies come from the node's own answers.
#include <cstdio>
#include <string>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/node_api.h"

namespace {

using kestrum::st2110::nmos::AnswerRequest;
using kestrum::st2110::nmos::JsonText;
using kestrum::st2110::nmos::NodeFacts;
using kestrum::st2110::nmos::NodeModel;
using kestrum::st2110::nmos::ResourceKind;
using nlohmann::json;

void Emit(const NodeModel& model, const std::string& schema, const std::string& path) {
    const auto answer = AnswerRequest({"GET", path, {}}, model, {});
    const json body = json::parse(answer.body, nullptr, false);
    std::printf("%s\n",
                JsonText({{"schema", schema}, {"path", path}, {"status", answer.status}, {"body", body}}).c_str());
}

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
    for (const auto& kind : kinds) {
        const std::string plural = std::string(kind.name) + "s";
        Emit(model, plural + ".json", base + plural);
        for (const json& resource : model.List(kind.kind)) {
            const std::string path = base + plural + "/" + resource["id"].get<std::string>();
            Emit(model, std::string(kind.name) + ".json", path);
            if (const char* specific = SpecificSchema(kind.kind, resource)) Emit(model, specific, path);
        }
    }
}

}  // namespace

int main() {
    NodeFacts facts = kestrum::st2110::nmos::test::MadeUpFacts();
    EmitAll(facts);
    // On its own clock, on loopback, with no audio channels named.
    facts.ptp.reset();
    facts.interfaces = {{"lo", "00-00-00-00-00-00"}};
    for (auto& output : facts.outputs) output.interfaceBindings = {"lo"};
    facts.apiHost = "127.0.0.1";
    EmitAll(facts);
    return 0;
}
