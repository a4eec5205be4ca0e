// Identifiers of the node's resources: name-based UUIDs (RFC 4122 version 5)
// in Kestrum's own namespace, so the same host, node label and output give the
// same ids after every restart, as IS-04 asks of a node's resources.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::st2110::nmos {

// Lower-case "xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx" of `name`.
std::string NameUuid(std::string_view name);

}  // namespace kestrum::st2110::nmos
