// The node's registration with IS-04 Registration APIs, as a pure state
// machine on a made-up clock: which registry to use (priority, then a
// random pick among equals, fail-over to the next), the resources POSTed in
// order, a heartbeat every 5 s, everything again after a 404, the next
// registry after a 5xx or no answer, exponential back-off once every one
// failed, changed resources POSTed again, DELETE in reverse order at the
// end. The caller sends what Next gives and reports the answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrum::st2110::nmos {

inline constexpr std::int64_t kHeartbeatNs = 5'000'000'000;
inline constexpr std::int64_t kFirstBackoffNs = 1'000'000'000;
inline constexpr std::int64_t kLongestBackoffNs = 60'000'000'000;

struct RegistryChoice {
    std::string url;  // "http://host:port", without the API path
    int priority = 0;
};

// Registries in the order to try: priorities 0 to 99 only (100 and up are
// for development), lowest first; equal priorities in an order `seed` picks.
std::vector<RegistryChoice> OrderRegistries(std::vector<RegistryChoice> found, std::uint64_t seed);

struct RegistrationRequest {
    std::string method;  // "POST" or "DELETE"
    std::string url;     // whole
    std::string body;    // JSON, empty for DELETE
};

// A resource to register: "node", "device", "source", "flow" or "sender".
struct RegisteredResource {
    std::string type;
    nlohmann::json data;
};

class RegistrationState {
public:
    // `resources` in the order IS-04 registers them, the node first.
    explicit RegistrationState(std::vector<RegisteredResource> resources);

    void SetRegistries(std::vector<RegistryChoice> ordered);
    // A resource changed (its version): it is POSTed again.
    void Update(const RegisteredResource& resource);

    // The request to send now, if one is due at `nowNs`.
    std::optional<RegistrationRequest> Next(std::int64_t nowNs);
    // The answer to the request Next gave: an HTTP status, 0 for none (no
    // connection, a time-out).
    void Answered(int status, std::int64_t nowNs);
    // When Next may have something to send.
    std::int64_t WakeAtNs() const { return registered_ && HasChanges() ? 0 : wakeNs_; }

    bool Registered() const { return registered_; }
    // The registry in use, or empty.
    std::string CurrentRegistry() const;
    // The DELETEs that take the resources out of the current registry,
    // senders first, the node last; empty when nothing is registered.
    std::vector<RegistrationRequest> Unregister() const;

private:
    enum class Step { Idle, Register, Heartbeat };
    std::string ApiBase() const;
    bool HasChanges() const { return std::find(dirty_.begin(), dirty_.end(), true) != dirty_.end(); }
    void FailOver(std::int64_t nowNs);

    std::vector<RegisteredResource> resources_;
    std::vector<RegistryChoice> registries_;
    std::vector<bool> dirty_;  // resources to POST again once registered
    std::size_t registry_ = 0;
    std::size_t nextResource_ = 0;
    Step step_ = Step::Idle;
    bool registered_ = false;
    bool everRegistered_ = false;          // the first request to a new registry is then a heartbeat
    bool waiting_ = false;                 // a request is out
    std::optional<std::size_t> updating_;  // the resource being POSTed again
    std::size_t failuresInRow_ = 0;
    std::int64_t backoffNs_ = kFirstBackoffNs;
    std::int64_t wakeNs_ = 0;
};

}  // namespace kestrum::st2110::nmos
