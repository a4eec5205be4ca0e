// The node's HTTP answers as a pure function: a request (method, target,
// body) and the resources in, the status, content type and body out. It
// serves the IS-04 Node API v1.3 (self, devices, sources, flows, senders,
// receivers) and the senders' transport files, with IS-04's errors
// ({code, error, debug}); the network side (http_server.h) adds the CORS
// headers and answers HEAD as GET without the body.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "outputs/st2110/nmos/node_model.h"

namespace kestrum::st2110::nmos {

struct ApiRequest {
    std::string method;  // "GET", "HEAD", "OPTIONS", ...
    std::string target;  // path and query, as the request line has it
    std::string body;
};

struct ApiResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string allow;  // the Allow header of a 405 or an OPTIONS answer
};

// The SDP text of a sender, or nothing while the sender has none (its
// output is not open).
using TransportFileLookup = std::function<std::optional<std::string>(const std::string& senderId)>;

ApiResponse AnswerRequest(const ApiRequest& request, const NodeModel& model, const TransportFileLookup& sdp);

// {code, error, debug} as IS-04 and IS-05 write errors.
ApiResponse ErrorResponse(int status, const std::string& error, const std::string& debug = {});

// The path of `target` without its query and without trailing slashes
// ("/" stays "/").
std::string NormalisedPath(const std::string& target);

// Writes JSON as text; text that is not UTF-8 is replaced, never refused.
std::string JsonText(const nlohmann::json& value);

}  // namespace kestrum::st2110::nmos
