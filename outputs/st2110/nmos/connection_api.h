// The IS-05 v1.1 Connection API of the node's senders over ConnectionState:
// the listings, constraints, staged (GET, PATCH), active, transporttype and
// bulk/senders (POST). Pure: request, state and TAI time in, answer out.
// The senders' transport files are node_api.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outputs/st2110/nmos/connection_state.h"
#include "outputs/st2110/nmos/node_api.h"

namespace kestrum::st2110::nmos {

// The state the model's senders start in: the entries' destinations and
// ports, sending.
ConnectionState InitialConnections(const NodeModel& model);

// The answer when `request` is for the Connection API (its transport files
// aside), else nothing. `activated` gets the senders whose active state the
// request changed.
std::optional<ApiResponse> AnswerConnection(const ApiRequest& request, ConnectionState& state, std::int64_t nowTaiNs,
                                            std::vector<std::string>& activated);

}  // namespace kestrum::st2110::nmos
