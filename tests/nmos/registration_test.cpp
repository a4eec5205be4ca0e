// Registration of the library's node with a stand-in of the IS-04
// Registration API on 127.0.0.1 (the node's own HTTP listener with a
// handler that answers as a registry does): first registration in order,
// the heartbeat, registration again after the registry forgot the node,
// and DELETE at release.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "outputs/st2110/nmos/http_server.h"
#include "st2110_output/st2110_test_support.h"
#include "support/temp_directory.h"

namespace kestrum::st2110::test {
namespace {

using nlohmann::json;

// Answers POST resource 201, heartbeats 200 (404 while it has forgotten
// the node), DELETE 204, and keeps "METHOD path [type]" of each request.
class StandInRegistry {
public:
    StandInRegistry() {
        std::string error;
        EXPECT_EQ(server_.Start(
                      "127.0.0.1", 0, [this](const nmos::ApiRequest& r) { return Answer(r); }, {}, error),
                  0)
            << error;
    }
    std::uint16_t Port() const { return server_.Port(); }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void Forget() {
        std::lock_guard lock(mutex_);
        forgotten_ = true;
    }
    // Waits (at most `seconds`) until `count` requests came.
    bool WaitFor(std::size_t count, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * KESTRUM_TEST_SLOWDOWN);
        while (std::chrono::steady_clock::now() < end) {
            if (Requests().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    nmos::ApiResponse Answer(const nmos::ApiRequest& request) {
        std::lock_guard lock(mutex_);
        const std::string base = "/x-nmos/registration/v1.3";
        std::string line = request.method + " " + request.target.substr(base.size());
        if (request.method == "POST" && request.target == base + "/resource") {
            const json body = json::parse(request.body, nullptr, false);
            line += " " + body.value("type", std::string("?"));
            requests_.push_back(line);
            if (body.value("type", "") == "node") forgotten_ = false;
            return {201, "application/json", JsonTextOf(body), {}};
        }
        requests_.push_back(line);
        if (request.method == "POST" && request.target.rfind(base + "/health/nodes/", 0) == 0) {
            if (forgotten_) return nmos::ErrorResponse(404, "unknown node");
            return {200, "application/json", R"({"health": "1:0"})", {}};
        }
        if (request.method == "DELETE") return {204, "application/json", {}, {}};
        return nmos::ErrorResponse(404, "not a registry path");
    }
    static std::string JsonTextOf(const json& body) { return nmos::JsonText(body.value("data", json::object())); }

    std::mutex mutex_;
    std::vector<std::string> requests_;
    bool forgotten_ = false;
    nmos::HttpServer server_;
};

TEST(NmosRegistrationInLibrary, RealClockRegistersHeartbeatsReregistersAndDeletes) {
    TempDirectory folder;
    StandInRegistry registry;
    const std::vector<std::string> order = {"POST /resource node",   "POST /resource device", "POST /resource source",
                                            "POST /resource source", "POST /resource source", "POST /resource flow",
                                            "POST /resource flow",   "POST /resource flow",   "POST /resource sender",
                                            "POST /resource sender", "POST /resource sender"};
    {
        OpenedSt2110 opened =
            OpenWith("@nmos-port=0;@nmos-registry=127.0.0.1;@nmos-registry-port=" + std::to_string(registry.Port()) +
                     ";1080p25,clock=local,address=127.0.0.1,video-port=" + std::to_string(FreeUdpPort()) +
                     ",sdp=" + folder.Path());
        ASSERT_EQ(opened.openResult, S_OK);
        ASSERT_TRUE(registry.WaitFor(order.size() + 1, 15)) << "registration and a heartbeat";
        std::vector<std::string> seen = registry.Requests();
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + order.size()), order);
        EXPECT_EQ(seen[order.size()].rfind("POST /health/nodes/", 0), 0u) << seen[order.size()];

        // The registry restarts and forgets the node: the next heartbeat's
        // 404 brings the whole registration again, in order.
        registry.Forget();
        const std::size_t before = registry.Requests().size();
        ASSERT_TRUE(registry.WaitFor(before + 1 + order.size(), 15));
        seen = registry.Requests();
        EXPECT_EQ(seen[before].rfind("POST /health/nodes/", 0), 0u);
        EXPECT_EQ(std::vector<std::string>(seen.begin() + static_cast<long>(before) + 1,
                                           seen.begin() + static_cast<long>(before + 1 + order.size())),
                  order);
    }
    // Released: the resources leave the registry, senders first, the node last.
    const std::vector<std::string> seen = registry.Requests();
    ASSERT_GE(seen.size(), 11u);
    EXPECT_EQ(seen[seen.size() - 11].rfind("DELETE /resource/senders/", 0), 0u) << seen[seen.size() - 11];
    EXPECT_EQ(seen.back().rfind("DELETE /resource/nodes/", 0), 0u) << seen.back();
}

}  // namespace
}  // namespace kestrum::st2110::test
