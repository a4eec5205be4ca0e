// The library's NMOS node: alive from the first output list's creation to
// the last one's release, one per process. It gathers the facts, builds the
// resources and serves them (node_api.h over http_server.h); an output the
// list opens gives its senders their transport files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/st2110/nmos/connection_state.h"
#include "outputs/st2110/nmos/http_server.h"
#include "outputs/st2110/nmos/node_model.h"
#include "outputs/st2110/nmos/node_settings.h"
#include "outputs/st2110/nmos/registration_state.h"
#include "outputs/st2110/nmos/version_stamp.h"

namespace kestrum::st2110 {

class OutputCore;

namespace nmos {

class Node {
public:
    Node(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The output the list opened for entry `index` (its SDP files).
    void SetOpenedOutput(std::int32_t index, std::weak_ptr<OutputCore> core);
    // "http://host:port" while the node serves, else empty.
    std::string Url() const;

private:
    ApiResponse Answer(const ApiRequest& request);
    std::optional<std::string> TransportFile(const std::string& senderId);
    // With the mutex held: what an activation changes in the IS-04 sender.
    void Activated(const std::vector<std::string>& senderIds);
    // With the mutex held: the sender's active route onto its open output, if any.
    void RouteOutput(const SenderRef& sender);
    // Carries out scheduled activations when they are due, until stopped.
    void ScheduleLoop();
    // Registers with the registry and heartbeats until stopped, then
    // takes the resources out of it.
    void RegistrationLoop();

    mutable std::mutex mutex_;  // the model, connections and outputs, between the caller and the threads
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<NodeModel> model_;
    ConnectionState connections_;
    std::unique_ptr<RegistrationState> registration_;
    std::map<std::int32_t, std::weak_ptr<OutputCore>> outputs_;
    VersionStamps versions_;
    HttpServer server_;
    std::thread scheduler_;
    std::thread registrar_;
};

// The process's node, started for `entries` when none runs; null when the
// options turn it off or it cannot listen (said on stderr).
std::shared_ptr<Node> AcquireNode(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings);
// The running node's URL, or empty.
std::string RunningNodeUrl();

}  // namespace nmos
}  // namespace kestrum::st2110
