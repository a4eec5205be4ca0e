/*
 * Routes requests about the node's sender connections and turns the outcome into responses.
 * AnswerConnection splits the path and walks it level by level, answering listings itself and
 * handing reads and patches to ConnectionState; a POST for several senders goes to Bulk, which
 * makes one Patch call per entry. InitialConnections builds that state from the node model
 * beforehand. The ids of senders whose active state changed are appended to `activated`, for the
 * caller to act on.
 */
#include "outputs/st2110/nmos/connection_api.h"

#include <string_view>

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

constexpr std::string_view kBase = "/x-nmos/connection";
constexpr const char* kReadMethods = "GET, HEAD, OPTIONS";

ApiResponse Json(int status, const json& body) { return {status, "application/json", JsonText(body), {}}; }

// Empty segments are dropped, so a trailing or doubled slash changes nothing:
// "/x-nmos/connection/v1.1/" gives three parts. The fixed indexes in AnswerConnection count on
// this.
std::vector<std::string> Parts(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const std::size_t end = path.find('/');
        parts.emplace_back(path.substr(0, end));
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    }
    return parts;
}

ApiResponse NotAllowed(const std::string& method, const std::string& path, const char* allow) {
    ApiResponse answer = ErrorResponse(405, "Method " + method + " is not allowed on " + path);
    answer.allow = allow;
    return answer;
}

ApiResponse Bulk(const std::string& body, ConnectionState& state, std::int64_t nowTaiNs,
                 std::vector<std::string>& activated) {
    const json requests = json::parse(body, nullptr, false);
    if (requests.is_discarded() || !requests.is_array()) return ErrorResponse(400, "The body must be a JSON array");
    // The whole array is checked before the first Patch, so a malformed entry refuses the request
    // with no sender changed. It also lets the second loop index "id" and "params" without
    // looking.
    for (const json& item : requests)
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string() || !item.contains("params") ||
            item.size() != 2)
            return ErrorResponse(400, "Each entry must be {\"id\": ..., \"params\": ...}");
    json results = json::array();
    for (const json& item : requests) {
        const std::string id = item["id"].get<std::string>();
        // Entries are applied in order and stand alone: one refused with 423 neither stops nor
        // undoes the others, and the response stays 200 with each entry's code inside. Patch takes
        // text, hence the params are written back to JSON.
        const ConnectionAnswer answer = state.Patch(id, JsonText(item["params"]), nowTaiNs);
        json result = {{"id", id}, {"code", answer.status}};
        if (answer.status >= 400) {
            result["error"] = answer.body.value("error", "");
            result["debug"] = nullptr;
        }
        if (answer.activated) activated.push_back(id);
        results.push_back(result);
    }
    return Json(200, results);
}

}  // namespace

ConnectionState InitialConnections(const NodeModel& model) {
    ConnectionState state;
    for (const SenderRef& sender : model.Senders()) {
        const OutputFacts& output = model.Facts().outputs[sender.output];
        // Addresses come from the leg but ports from the output, picked by essence, so all legs of
        // a sender share one pair of ports.
        const auto essence = static_cast<std::size_t>(sender.essence);
        std::vector<SenderLegStart> legs;
        for (const LegFacts& leg : output.legs) {
            SenderLegStart start;
            start.destinationIp = leg.destination;
            start.destinationPort = output.ports[essence];
            // With no source address the list stays empty, and AddSender then stages "auto".
            if (!leg.sourceIp.empty()) start.sourceIps.push_back(leg.sourceIp);
            start.sourcePort = output.sourcePorts[essence];
            legs.push_back(start);
        }
        state.AddSender(sender.id, legs);
    }
    return state;
}

std::optional<ApiResponse> AnswerConnection(const ApiRequest& request, ConnectionState& state, std::int64_t nowTaiNs,
                                            std::vector<std::string>& activated) {
    const std::string path = NormalisedPath(request.target);
    // The prefix must end at a slash or at the end of the path, or "/x-nmos/connectionless" would
    // be taken for this API.
    if (path.compare(0, kBase.size(), kBase) != 0 || (path.size() > kBase.size() && path[kBase.size()] != '/'))
        return std::nullopt;
    const std::vector<std::string> parts = Parts(path);  // "x-nmos", "connection", ...
    // Handed back before the version, id or method is looked at, so the caller has to check those
    // for transport files.
    if (parts.size() == 7 && parts[6] == "transportfile") return std::nullopt;
    const std::string& method = request.method;
    // Answered ahead of the path checks, so the methods listed are those of the API as a whole,
    // not of the one resource.
    if (method == "OPTIONS") return ApiResponse{200, "text/plain", {}, "GET, HEAD, OPTIONS, PATCH, POST"};
    const bool read = method == "GET" || method == "HEAD";
    // The prefix test guarantees two parts. Below, each length test has to stay ahead of the index
    // it makes valid, as this one does for parts[2].
    if (parts.size() == 2) return read ? Json(200, json::array({"v1.1/"})) : NotAllowed(method, path, kReadMethods);
    if (parts[2] != "v1.1") return ErrorResponse(404, "This node serves the Connection API v1.1 only");
    if (parts.size() == 3)
        return read ? Json(200, json::array({"bulk/", "single/"})) : NotAllowed(method, path, kReadMethods);
    if (parts[3] == "bulk") {
        if (parts.size() == 4)
            return read ? Json(200, json::array({"senders/", "receivers/"})) : NotAllowed(method, path, kReadMethods);
        if (parts.size() == 5 && parts[4] == "senders") {
            if (method != "POST") return NotAllowed(method, path, "POST, OPTIONS");
            return Bulk(request.body, state, nowTaiNs, activated);
        }
        if (parts.size() == 5 && parts[4] == "receivers") return ErrorResponse(404, "This node has no receivers");
        return ErrorResponse(404, "Not found");
    }
    if (parts[3] != "single") return ErrorResponse(404, "Not found");
    if (parts.size() == 4)
        return read ? Json(200, json::array({"senders/", "receivers/"})) : NotAllowed(method, path, kReadMethods);
    if (parts[4] == "receivers" && parts.size() == 5)
        return read ? Json(200, json::array()) : NotAllowed(method, path, kReadMethods);
    if (parts[4] != "senders") return ErrorResponse(404, "Not found");
    if (parts.size() == 5) {
        if (!read) return NotAllowed(method, path, kReadMethods);
        json ids = json::array();
        for (const std::string& id : state.SenderIds()) ids.push_back(id + "/");
        return Json(200, ids);
    }
    const std::string& id = parts[5];
    // Staged, Active and Constraints return nothing for an unknown id; this test is what allows
    // their results to be dereferenced below.
    if (!state.Has(id)) return ErrorResponse(404, "No sender with id " + id);
    if (parts.size() == 6)
        return read ? Json(200, json::array({"constraints/", "staged/", "active/", "transportfile/", "transporttype/"}))
                    : NotAllowed(method, path, kReadMethods);
    if (parts.size() != 7) return ErrorResponse(404, "Not found");
    const std::string& what = parts[6];
    if (what == "staged") {
        if (method == "PATCH") {
            // Patch's status doubles as the HTTP status. A scheduled activation answers 202 and
            // leaves `activated` alone; its id comes later, from ConnectionState::Due.
            ConnectionAnswer answer = state.Patch(id, request.body, nowTaiNs);
            if (answer.activated) activated.push_back(id);
            return Json(answer.status, answer.body);
        }
        if (!read) return NotAllowed(method, path, "GET, HEAD, OPTIONS, PATCH");
        return Json(200, *state.Staged(id));
    }
    if (!read) return NotAllowed(method, path, kReadMethods);
    if (what == "active") return Json(200, *state.Active(id));
    if (what == "constraints") return Json(200, *state.Constraints(id));
    if (what == "transporttype") return Json(200, "urn:x-nmos:transport:rtp");
    return ErrorResponse(404, "Not found");
}

}  // namespace kestrum::st2110::nmos
