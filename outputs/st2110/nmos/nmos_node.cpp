/*
 * Runs the node: an HTTP server for its API, a thread that carries out scheduled activations and,
 * if a registry is configured, one that registers the resources and withdraws them at the end.
 * Model, connection state, registration and opened outputs are shared by these threads under
 * mutex_. An activation, immediate or scheduled, passes through Activated, which updates the
 * model, the registration and the output's streams. AcquireNode hands the same node to its callers
 * while one is alive, and the node ends with its last holder.
 */
#include "outputs/st2110/nmos/nmos_node.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/nmos/connection_api.h"
#include "outputs/st2110/nmos/http_client.h"
#include "outputs/st2110/nmos/host_facts.h"

namespace kestrum::st2110::nmos {
namespace {

std::int64_t TaiNowNs() {
    timespec now{};
    clock_gettime(CLOCK_TAI, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The weak pointer lets later callers find the node without keeping it alive.
struct Running {
    std::mutex mutex;
    std::weak_ptr<Node> node;
};

Running& TheRunning() {
    // Lives as long as the process: lists may be released during exit.
    static auto* running = new Running;
    return *running;
}

}  // namespace

// The server starts before the model exists, because the model states the port that was really
// bound; a request answered in between gets a 503 from Answer.
Node::Node(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings) {
    NodeFacts facts = GatherFacts(entries, settings);
    const std::string address = ListenAddress(entries, settings);
    std::string error;
    auto handler = [this](const ApiRequest& request) { return Answer(request); };
    // Without a port named, a second process on this host (or a test run
    // beside another) takes any free port: the registry and DNS-SD say which.
    int started = server_.Start(address, settings.port.value_or(kDefaultNodePort), handler, {}, error);
    if (started != 0 && !settings.port) started = server_.Start(address, 0, handler, {}, error);
    // model_ stays null on this path, so Url() is empty and AcquireNode drops the node.
    if (started != 0) {
        std::fprintf(stderr, "kestrum st2110 nmos node: %s; the node is off\n", error.c_str());
        return;
    }
    facts.apiHost = address == "0.0.0.0" ? facts.hostname : address;
    facts.apiPort = server_.Port();
    std::lock_guard lock(mutex_);
    model_ = std::make_unique<NodeModel>(facts, versions_.Next(TaiNowNs()));
    connections_ = InitialConnections(*model_);
    scheduler_ = std::thread([this] { ScheduleLoop(); });
    if (!settings.registryHost.empty()) {
        // Listed so that what is referred to comes first: node, device, source, flow, sender.
        std::vector<RegisteredResource> resources = {{"node", model_->Self()}};
        const std::pair<ResourceKind, const char*> kinds[] = {{ResourceKind::Device, "device"},
                                                              {ResourceKind::Source, "source"},
                                                              {ResourceKind::Flow, "flow"},
                                                              {ResourceKind::Sender, "sender"}};
        for (const auto& [kind, type] : kinds)
            for (const nlohmann::json& resource : model_->List(kind)) resources.push_back({type, resource});
        registration_ = std::make_unique<RegistrationState>(std::move(resources));
        registration_->SetRegistries({{settings.RegistryUrl(), 0}});
        // RegistrationLoop uses registration_ without a null test, so the thread starts only once
        // it is set.
        registrar_ = std::thread([this] { RegistrationLoop(); });
    }
}

Node::~Node() {
    // Joins the server thread, which may be waiting for mutex_ in Answer; doing this with the
    // mutex held would deadlock.
    server_.Stop();
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a loop that has just tested it cannot miss the wake-up below.
        stopping_ = true;
    }
    wake_.notify_all();
    if (scheduler_.joinable()) scheduler_.join();
    if (registrar_.joinable()) registrar_.join();
}

namespace {

// Registration timing uses the steady clock, which does not jump when the system time is set;
// activations are compared with TAI instead.
std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Within the heartbeat interval, so that a fail-over reaches the next
// registry before the first forgets the node.
constexpr int kRegistryTimeoutMs = 2000;
constexpr int kUnregisterTimeoutMs = 1000;

}  // namespace

void Node::RegistrationLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::optional<RegistrationRequest> request = registration_->Next(SteadyNowNs());
        if (request) {
            // The mutex is released for the exchange, so API requests are answered meanwhile.
            // Activated may therefore call Update on the state before Answered reports the status.
            lock.unlock();
            std::string answer;
            const int status = HttpExchange(request->method, request->url, request->body, kRegistryTimeoutMs, answer);
            lock.lock();
            registration_->Answered(status, SteadyNowNs());
            continue;
        }
        const std::int64_t waitNs =
            std::clamp<std::int64_t>(registration_->WakeAtNs() - SteadyNowNs(), 0, 1'000'000'000);
        wake_.wait_for(lock, std::chrono::nanoseconds(waitNs));
    }
    const std::vector<RegistrationRequest> deletes = registration_->Unregister();
    lock.unlock();
    for (const RegistrationRequest& request : deletes) {
        std::string answer;
        // Stops at the first deletion without an answer, so a dead registry costs one time-out
        // instead of one per resource.
        if (HttpExchange(request.method, request.url, {}, kUnregisterTimeoutMs, answer) == 0) break;
    }
}

void Node::ScheduleLoop() {
    constexpr std::int64_t kLongestWaitNs = 1'000'000'000;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Activated(connections_.Due(TaiNowNs()));
        const std::optional<std::int64_t> next = connections_.NextDueNs();
        // An activation 2.5 s away is reached by waits of about 1, 1 and 0.5 s. Recomputing after
        // each wait follows a TAI clock that is stepped meanwhile, which wait_for alone would not
        // notice.
        const std::int64_t waitNs =
            next ? std::clamp<std::int64_t>(*next - TaiNowNs(), 0, kLongestWaitNs) : kLongestWaitNs;
        wake_.wait_for(lock, std::chrono::nanoseconds(waitNs));
    }
}

// Called with the mutex held, from ScheduleLoop and Answer. The model is updated first, because
// the sender's JSON passed to the registration is read back from it.
void Node::Activated(const std::vector<std::string>& senderIds) {
    for (const std::string& id : senderIds) {
        const std::optional<nlohmann::json> active = connections_.Active(id);
        const bool enabled = active && active->value("master_enable", false);
        model_->SetSenderActive(id, enabled, versions_.Next(TaiNowNs()));
        if (registration_)
            if (const nlohmann::json* sender = model_->Find(ResourceKind::Sender, id))
                registration_->Update({"sender", *sender});
        for (const SenderRef& sender : model_->Senders())
            if (sender.id == id) RouteOutput(sender);
    }
}

void Node::RouteOutput(const SenderRef& sender) {
    const auto found = outputs_.find(static_cast<std::int32_t>(sender.output));
    const std::shared_ptr<OutputCore> core = found == outputs_.end() ? nullptr : found->second.lock();
    const std::optional<nlohmann::json> active = connections_.Active(sender.id);
    // An output that is not open yet is left alone here; SetOpenedOutput routes it when it opens.
    if (!core || core->Released() || !active) return;
    const bool master = active->value("master_enable", false);
    std::vector<UdpStream::Leg> legs;
    for (const nlohmann::json& leg : (*active)["transport_params"]) {
        // A leg is enabled only if both the sender's master_enable and its own rtp_enabled are
        // true; missing fields count as disabled, port 0 or an empty address.
        legs.push_back({leg.value("destination_ip", std::string()),
                        static_cast<std::uint16_t>(leg.value("destination_port", 0)),
                        master && leg.value("rtp_enabled", false)});
    }
    if (!core->Reroute(static_cast<int>(sender.essence), legs))
        std::fprintf(stderr, "kestrum st2110 nmos node: cannot move sender %s\n", sender.id.c_str());
}

void Node::SetOpenedOutput(std::int32_t index, std::weak_ptr<OutputCore> core) {
    std::lock_guard lock(mutex_);
    outputs_[index] = std::move(core);
    // An output opened after an activation plays where the controller said.
    if (model_)
        for (const SenderRef& sender : model_->Senders())
            if (sender.output == static_cast<std::size_t>(index)) RouteOutput(sender);
}

std::string Node::Url() const {
    std::lock_guard lock(mutex_);
    return model_ ? model_->BaseUrl() : std::string();
}

ApiResponse Node::Answer(const ApiRequest& request) {
    std::lock_guard lock(mutex_);
    if (!model_) return ErrorResponse(503, "The node is starting");
    std::vector<std::string> activated;
    if (std::optional<ApiResponse> answer = AnswerConnection(request, connections_, TaiNowNs(), activated)) {
        Activated(activated);
        // A scheduled activation may now be due sooner than the thread waits.
        wake_.notify_all();
        return *answer;
    }
    return AnswerRequest(request, *model_, [this](const std::string& id) { return TransportFile(id); });
}

std::optional<std::string> Node::TransportFile(const std::string& senderId) {
    // Called with the mutex held.
    for (const SenderRef& sender : model_->Senders()) {
        if (sender.id != senderId) continue;
        const auto found = outputs_.find(static_cast<std::int32_t>(sender.output));
        const std::shared_ptr<OutputCore> core = found == outputs_.end() ? nullptr : found->second.lock();
        if (!core || core->Released()) return std::nullopt;
        // The files come in the model's order of essences: video, audio,
        // ancillary data, those the entry has.
        std::size_t at = 0;
        // Counts the entry's senders that come before this one: with video and ancillary data but
        // no audio, the ancillary sender gets 1, the second file.
        for (const SenderRef& other : model_->Senders())
            if (other.output == sender.output && static_cast<int>(other.essence) < static_cast<int>(sender.essence))
                ++at;
        const std::vector<std::string> files = core->SdpFiles();
        if (at >= files.size()) return std::nullopt;
        std::ifstream file(files[at], std::ios::binary);
        if (!file.is_open()) return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    return std::nullopt;
}

std::shared_ptr<Node> AcquireNode(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings) {
    if (!settings.enabled) return nullptr;
    Running& running = TheRunning();
    // Held through construction, so two callers cannot create two nodes at once. While a node
    // lives, later callers get it, and their entries and settings are not used.
    std::lock_guard lock(running.mutex);
    if (std::shared_ptr<Node> node = running.node.lock()) return node;
    auto node = std::make_shared<Node>(entries, settings);
    if (node->Url().empty()) return nullptr;
    running.node = node;
    return node;
}

std::string RunningNodeUrl() {
    Running& running = TheRunning();
    std::lock_guard lock(running.mutex);
    // Holding a shared pointer keeps the node alive while its URL is read.
    const std::shared_ptr<Node> node = running.node.lock();
    return node ? node->Url() : std::string();
}

}  // namespace kestrum::st2110::nmos
