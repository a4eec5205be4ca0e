/*
 * Decides which request goes to which registry next, without sending anything itself. The caller
 * takes a request from Next, sends it and reports the status to Answered, which moves the state
 * on: register every resource in order, then heartbeat, with changed resources sent in between.
 * Failures lead through FailOver to the next registry. Times come in as arguments, and wakeNs_
 * holds the moment before which Next stays quiet, unless a change is pending while registered.
 */
#include "outputs/st2110/nmos/registration_state.h"

#include <algorithm>
#include <random>

#include "outputs/st2110/nmos/node_api.h"

namespace kestrum::st2110::nmos {

// Of the priorities 10, 100, 0 and 10, the 100 is dropped, 0 comes first and the two 10s follow in
// random order.
std::vector<RegistryChoice> OrderRegistries(std::vector<RegistryChoice> found, std::uint64_t seed) {
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const RegistryChoice& r) { return r.priority < 0 || r.priority > 99; }),
                found.end());
    std::mt19937_64 random(seed);
    std::shuffle(found.begin(), found.end(), random);
    // The sort must be stable, or it would not have to keep the shuffled order among equal
    // priorities.
    std::stable_sort(found.begin(), found.end(),
                     [](const RegistryChoice& a, const RegistryChoice& b) { return a.priority < b.priority; });
    return found;
}

RegistrationState::RegistrationState(std::vector<RegisteredResource> resources)
    : resources_(std::move(resources)), dirty_(resources_.size(), false) {}

// Keeps to the registry in use when the new list still has it, wherever it now stands, so a
// refreshed list does not interrupt the registration. Otherwise it begins with the first entry.
void RegistrationState::SetRegistries(std::vector<RegistryChoice> ordered) {
    // Copied before the list is replaced, because the lookup below compares against the old URL.
    const std::string current = CurrentRegistry();
    registries_ = std::move(ordered);
    registry_ = 0;
    for (std::size_t i = 0; i < registries_.size(); ++i)
        if (registries_[i].url == current) registry_ = i;
    if (registries_.empty()) {
        step_ = Step::Idle;
        registered_ = false;
    } else if (step_ == Step::Idle || CurrentRegistry() != current) {
        // A node that has registered before first asks with a heartbeat whether this registry
        // already knows it; a 404 then leads to a full registration.
        step_ = everRegistered_ ? Step::Heartbeat : Step::Register;
        nextResource_ = 0;
        registered_ = false;
    }
}

// Matches on type and id together; a resource that is not in the list is ignored. Nothing is sent
// here, Next picks up the dirty flag.
void RegistrationState::Update(const RegisteredResource& resource) {
    for (std::size_t i = 0; i < resources_.size(); ++i) {
        if (resources_[i].type != resource.type || resources_[i].data.value("id", "") != resource.data.value("id", ""))
            continue;
        resources_[i] = resource;
        dirty_[i] = true;
    }
}

std::string RegistrationState::CurrentRegistry() const {
    return registry_ < registries_.size() ? registries_[registry_].url : std::string();
}

std::string RegistrationState::ApiBase() const { return CurrentRegistry() + "/x-nmos/registration/v1.3"; }

std::optional<RegistrationRequest> RegistrationState::Next(std::int64_t nowNs) {
    // Only one request is out at a time: after each request returned, Next gives nothing until
    // Answered has been called.
    if (waiting_ || step_ == Step::Idle || resources_.empty()) return std::nullopt;
    // A change goes out at once; everything else waits for its time.
    if (nowNs < wakeNs_ && !(registered_ && HasChanges())) return std::nullopt;
    auto post = [&](std::size_t index) {
        const RegisteredResource& resource = resources_[index];
        return RegistrationRequest{"POST", ApiBase() + "/resource",
                                   JsonText({{"type", resource.type}, {"data", resource.data}})};
    };
    if (step_ == Step::Register) {
        waiting_ = true;
        return post(nextResource_);
    }
    // Registered (or checking a new registry): changed resources first,
    // then the heartbeat when it is due.
    if (registered_) {
        for (std::size_t i = 0; i < dirty_.size(); ++i) {
            if (!dirty_[i]) continue;
            waiting_ = true;
            // Updates and heartbeats share the same step, so this index is how Answered tells them
            // apart.
            updating_ = i;
            return post(i);
        }
    }
    waiting_ = true;
    // The first resource has to be the node, since its id names the heartbeat's path.
    return RegistrationRequest{"POST", ApiBase() + "/health/nodes/" + resources_[0].data.value("id", ""), {}};
}

// With two registries, the first failure switches to the other at once. A second in a row switches
// back but waits for the backoff, which then doubles up to its limit. With a single registry every
// failure waits.
void RegistrationState::FailOver(std::int64_t nowNs) {
    registered_ = false;
    updating_.reset();
    ++failuresInRow_;
    registry_ = registries_.empty() ? 0 : (registry_ + 1) % registries_.size();
    step_ = everRegistered_ ? Step::Heartbeat : Step::Register;
    nextResource_ = 0;
    if (failuresInRow_ >= registries_.size()) {
        // Every registry failed: wait longer each round.
        wakeNs_ = nowNs + backoffNs_;
        backoffNs_ = std::min(backoffNs_ * 2, kLongestBackoffNs);
        failuresInRow_ = 0;
    } else {
        wakeNs_ = nowNs;
    }
}

void RegistrationState::Answered(int status, std::int64_t nowNs) {
    if (!waiting_) return;
    waiting_ = false;
    // Status 0 is treated like a server error: the registry is left for the next one.
    if (status == 0 || status >= 500) return FailOver(nowNs);
    failuresInRow_ = 0;
    backoffNs_ = kFirstBackoffNs;
    if (updating_) {
        dirty_[*updating_] = false;
        updating_.reset();
        if (status == 404) {  // the registry forgot the node
            step_ = Step::Register;
            nextResource_ = 0;
            registered_ = false;
        }
        // A wake time still ahead is kept, so frequent updates do not put off the heartbeat.
        wakeNs_ = std::max(wakeNs_, nowNs);
        return;
    }
    if (step_ == Step::Register) {
        // 200/201, or a refusal that registering it again will not mend:
        // on with the next resource.
        if (++nextResource_ < resources_.size()) {
            wakeNs_ = nowNs;
            return;
        }
        std::fill(dirty_.begin(), dirty_.end(), false);
        registered_ = everRegistered_ = true;
        step_ = Step::Heartbeat;
        wakeNs_ = nowNs + kHeartbeatNs;
        return;
    }
    // A heartbeat.
    if (status == 404) {
        step_ = Step::Register;
        nextResource_ = 0;
        registered_ = false;
        wakeNs_ = nowNs;
        return;
    }
    // Any other status below 500 counts as registered. After a change of registry this means that
    // the resources are not posted again.
    registered_ = true;
    wakeNs_ = nowNs + kHeartbeatNs;
}

std::vector<RegistrationRequest> RegistrationState::Unregister() const {
    std::vector<RegistrationRequest> requests;
    if (!registered_) return requests;
    // Runs backwards so that the node, the first resource, is deleted last. The path takes the
    // plural of the type: "sender" becomes "/resource/senders/" and the id.
    for (std::size_t i = resources_.size(); i-- > 0;) {
        const RegisteredResource& resource = resources_[i];
        requests.push_back(
            {"DELETE", ApiBase() + "/resource/" + resource.type + "s/" + resource.data.value("id", ""), {}});
    }
    return requests;
}

}  // namespace kestrum::st2110::nmos
