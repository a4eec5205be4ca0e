// The node's IS-04 resources as JSON, built from NodeFacts: the node, one
// device, and for each output and essence a source, a flow and a sender.
// Pure: facts and a version stamp in, documents out; the HTTP side serves
// them as they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "outputs/st2110/nmos/node_facts.h"

namespace kestrum::st2110::nmos {

enum class ResourceKind { Device, Source, Flow, Sender };

struct SenderRef {
    std::size_t output = 0;
    Essence essence = Essence::Video;
    std::string id;
};

class NodeModel {
public:
    // Every resource takes `version`.
    NodeModel(const NodeFacts& facts, const std::string& version);

    const nlohmann::json& Self() const { return self_; }
    const std::vector<nlohmann::json>& List(ResourceKind kind) const;
    // The resource of `kind` with `id`, or null.
    const nlohmann::json* Find(ResourceKind kind, const std::string& id) const;
    const std::vector<SenderRef>& Senders() const { return senders_; }
    const NodeFacts& Facts() const { return facts_; }

    // A sender's subscription after an activation; the sender takes `version`.
    // False for an unknown id.
    bool SetSenderActive(const std::string& id, bool active, const std::string& version);

    // "http://host:port" of the node's APIs.
    std::string BaseUrl() const;

private:
    void AddOutput(std::size_t index, const OutputFacts& output, const std::string& version);

    NodeFacts facts_;
    std::string deviceId_;
    nlohmann::json self_;
    std::vector<nlohmann::json> devices_, sources_, flows_, senderDocs_;
    std::vector<SenderRef> senders_;
};

const char* EssenceName(Essence essence);  // "video", "audio", "anc"

}  // namespace kestrum::st2110::nmos
