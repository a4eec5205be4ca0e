// The library-wide options of the NMOS node ("@nmos..." in the
// configuration, see README.md), read over the defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"

namespace kestrum::st2110::nmos {

inline constexpr std::uint16_t kDefaultNodePort = 3212;

struct NodeSettings {
    bool enabled = true;
    // 0: any free port; unset: kDefaultNodePort when it is free, else any.
    std::optional<std::uint16_t> port;
    std::string registryHost;  // the IS-04 Registration API's host; empty: none
    std::uint16_t registryPort = 80;
    // "http://host:port" of the registry named, or empty.
    std::string RegistryUrl() const {
        return registryHost.empty() ? std::string() : "http://" + registryHost + ":" + std::to_string(registryPort);
    }
    std::string label;  // empty: the host name
    // Where the APIs listen: empty for the streams' interface (127.0.0.1
    // when the entry names none), "any" for every interface, or an address.
    std::string address;
};

std::vector<std::string_view> NodeOptionKeys();

// Empty when the options are usable, else one line that says what is wrong.
std::string ReadNodeSettings(const std::vector<outputs::ExtraItem>& options, NodeSettings& settings);

}  // namespace kestrum::st2110::nmos
