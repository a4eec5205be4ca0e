// Gathers the node's facts from this machine and the configuration: the host
// name, each entry's streams as its SDP files will state them, the streams'
// interfaces and their MACs, and the PTP clock ptp4l reports. Thin I/O
// around the pure model.
#pragma once

#include <string>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/st2110/nmos/node_facts.h"
#include "outputs/st2110/nmos/node_settings.h"

namespace kestrum::st2110::nmos {

// The node's facts without its API address and port, which the listener
// decides (apiHost and apiPort stay empty).
NodeFacts GatherFacts(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings);

// The address the node listens on: the one named, every interface for
// "any", the first entry's streams' interface's address, else 127.0.0.1.
std::string ListenAddress(const std::vector<outputs::OutputEntry>& entries, const NodeSettings& settings);

}  // namespace kestrum::st2110::nmos
