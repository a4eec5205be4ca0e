/*
 * Routes one HTTP request to a JSON or SDP answer. AnswerRequest settles the method first, then
 * walks the path segment by segment, from the root listings down to NodeApi, which reads resources
 * straight from the model. The transport files are matched on the whole path text instead, and
 * their SDP comes from the caller's lookup. Nothing is kept between requests, but the model must
 * not change while an answer is being built.
 */
#include "outputs/st2110/nmos/node_api.h"

#include <array>
#include <string_view>
#include <vector>

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

constexpr std::string_view kSendersBase = "/x-nmos/connection/v1.1/single/senders/";
constexpr std::string_view kTransportFile = "/transportfile";
constexpr const char* kReadMethods = "GET, HEAD, OPTIONS";

ApiResponse JsonResponse(const json& value) { return {200, "application/json", JsonText(value), {}}; }

ApiResponse Listing(std::initializer_list<const char*> names) {
    json list = json::array();
    for (const char* name : names) list.push_back(name);
    return JsonResponse(list);
}

// Empty segments are dropped: "/x-nmos//node" gives {"x-nmos", "node"}, and "/" gives no parts at
// all.
std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const std::size_t end = path.find('/');
        parts.emplace_back(path.substr(0, end));
        // remove_prefix must not go past the end, so for the last segment, where find gives npos,
        // exactly the rest is removed.
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    }
    return parts;
}

std::optional<ResourceKind> KindNamed(const std::string& name) {
    if (name == "devices") return ResourceKind::Device;
    if (name == "sources") return ResourceKind::Source;
    if (name == "flows") return ResourceKind::Flow;
    if (name == "senders") return ResourceKind::Sender;
    return std::nullopt;
}

// Needs at least three parts, which AnswerRequest ensures. A path that goes deeper than an id
// falls through to the last 404.
ApiResponse NodeApi(const std::vector<std::string>& parts, const NodeModel& model) {
    // parts[0..2] are "x-nmos", "node", "v1.3".
    if (parts.size() == 3) return Listing({"self/", "sources/", "flows/", "devices/", "senders/", "receivers/"});
    const std::string& what = parts[3];
    if (what == "self" && parts.size() == 4) return JsonResponse(model.Self());
    // ResourceKind has no receivers, so the list is a fixed empty array and every id is unknown.
    if (what == "receivers") {
        if (parts.size() == 4) return JsonResponse(json::array());
        if (parts.size() == 5) return ErrorResponse(404, "No receiver with id " + parts[4]);
    }
    if (const std::optional<ResourceKind> kind = KindNamed(what)) {
        if (parts.size() == 4) return JsonResponse(model.List(*kind));
        if (parts.size() == 5) {
            if (const json* resource = model.Find(*kind, parts[4])) return JsonResponse(*resource);
            // Cuts the plural "s" for the message: "flows" becomes "No flow with id ...".
            return ErrorResponse(404, "No " + what.substr(0, what.size() - 1) + " with id " + parts[4]);
        }
    }
    return ErrorResponse(404, "Not found");
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// The default error handler would throw on invalid UTF-8, and the error texts repeat ids and paths
// taken straight from the request.
std::string JsonText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

ApiResponse ErrorResponse(int status, const std::string& error, const std::string& debug) {
    // The debug key stays in the body as null when there is no debug text.
    json body = {{"code", status}, {"error", error}, {"debug", nullptr}};
    if (!debug.empty()) body["debug"] = debug;
    return {status, "application/json", JsonText(body), {}};
}

std::string NormalisedPath(const std::string& target) {
    // "/x-nmos/node/?a=1" becomes "/x-nmos/node"; an empty path, as in "?a=1", ends up as "/".
    std::string path = target.substr(0, target.find_first_of("?#"));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.empty() ? "/" : path;
}

ApiResponse AnswerRequest(const ApiRequest& request, const NodeModel& model, const TransportFileLookup& sdp) {
    const std::string path = NormalisedPath(request.target);
    // Comes before any look at the path, so OPTIONS gets 200 even where a GET would get 404.
    if (request.method == "OPTIONS") {
        return {200, "text/plain", {}, kReadMethods};
    }
    if (request.method != "GET" && request.method != "HEAD") {
        ApiResponse answer = ErrorResponse(405, "Method " + request.method + " is not allowed on " + path);
        answer.allow = kReadMethods;
        return answer;
    }
    const std::vector<std::string> parts = Split(path);
    if (parts.empty()) return Listing({"x-nmos/"});
    if (parts[0] != "x-nmos") return ErrorResponse(404, "Not found");
    if (parts.size() == 1) return Listing({"node/", "connection/"});
    if (parts[1] == "node") {
        if (parts.size() == 2) return Listing({"v1.3/"});
        if (parts[2] == "v1.3") return NodeApi(parts, model);
        return ErrorResponse(404, "This node serves the Node API v1.3 only");
    }
    // The transport files: the rest of the Connection API comes with IS-05.
    if (StartsWith(path, kSendersBase) && path.size() > kSendersBase.size() + kTransportFile.size() &&
        path.compare(path.size() - kTransportFile.size(), kTransportFile.size(), kTransportFile) == 0) {
        // The size check above rules out an empty id and keeps this subtraction from wrapping. The
        // base has 39 characters and the suffix 14, so a path of 55 leaves an id of 2.
        const std::string id =
            path.substr(kSendersBase.size(), path.size() - kSendersBase.size() - kTransportFile.size());
        if (!model.Find(ResourceKind::Sender, id)) return ErrorResponse(404, "No sender with id " + id);
        // Calling an empty std::function would throw, so a missing lookup counts as a sender
        // without a file.
        const std::optional<std::string> text = sdp ? sdp(id) : std::nullopt;
        if (!text) return ErrorResponse(404, "The sender has no transport file while its output is not open");
        return {200, "application/sdp", *text, {}};
    }
    return ErrorResponse(404, "Not found");
}

}  // namespace kestrum::st2110::nmos
