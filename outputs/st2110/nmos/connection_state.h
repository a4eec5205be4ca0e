// The IS-05 v1.1 state of the node's senders: staged and active transport
// parameters (RTP, one leg or two for ST 2022-7), master_enable, and
// immediate or scheduled activations. Pure: a request body and the TAI time
// in, the answer out; a request that cannot be applied as a whole changes
// nothing. What an activation does to the streams is the caller's (Due and
// Patch name the senders activated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrum::st2110::nmos {

struct ConnectionAnswer {
    int status = 200;
    nlohmann::json body;
    bool activated = false;  // the sender's active state changed now
};

// What a sender starts with: the entry's own destination, its active state.
struct SenderLegStart {
    std::string destinationIp;
    std::uint16_t destinationPort = 5004;
    std::vector<std::string> sourceIps;  // this machine's addresses the leg may leave from; the first is the default
    std::uint16_t sourcePort = 5004;
};

class ConnectionState {
public:
    void AddSender(const std::string& id, const std::vector<SenderLegStart>& legs);
    bool Has(const std::string& id) const { return Find(id) != nullptr; }
    std::vector<std::string> SenderIds() const;

    // PATCH of staged: 200 (immediate activation or none), 202 (scheduled),
    // 400 (malformed or not applicable), 404 (no such sender), 423 (an
    // activation is pending and this is no cancel).
    ConnectionAnswer Patch(const std::string& id, const std::string& body, std::int64_t nowTaiNs);
    std::optional<nlohmann::json> Staged(const std::string& id) const;
    std::optional<nlohmann::json> Active(const std::string& id) const;
    std::optional<nlohmann::json> Constraints(const std::string& id) const;

    // Carries out the scheduled activations due by `nowTaiNs`; the senders
    // activated.
    std::vector<std::string> Due(std::int64_t nowTaiNs);
    // When the next scheduled activation is due, if any.
    std::optional<std::int64_t> NextDueNs() const;

private:
    struct Sender {
        std::string id;
        std::vector<SenderLegStart> legs;
        nlohmann::json staged;  // as GET staged answers, activation included
        nlohmann::json active;
        std::optional<std::int64_t> dueNs;
    };
    Sender* Find(const std::string& id);
    const Sender* Find(const std::string& id) const;
    void Activate(Sender& sender, std::int64_t atNs);

    std::vector<Sender> senders_;
};

// Reads a TAI "<seconds>:<nanoseconds>"; false when it is not one.
bool ParseTaiText(const std::string& text, std::int64_t& ns);

}  // namespace kestrum::st2110::nmos
