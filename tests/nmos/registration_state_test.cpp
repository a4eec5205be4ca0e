// The node's registration on a made-up clock, against made-up answers: the
// order of requests and registries IS-04 asks for.
#include <gtest/gtest.h>

#include <set>

#include "outputs/st2110/nmos/registration_state.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

constexpr std::int64_t kSecond = 1'000'000'000;

std::vector<RegisteredResource> Resources() {
    return {{"node", {{"id", "n"}}},
            {"device", {{"id", "d"}}},
            {"source", {{"id", "s"}}},
            {"flow", {{"id", "f"}}},
            {"sender", {{"id", "x"}}}};
}

// "METHOD path" of a request, the registry's base cut off, and the type of
// a POSTed resource.
std::string Text(const RegistrationRequest& request) {
    std::string text = request.method + " " + request.url;
    if (!request.body.empty()) text += " " + json::parse(request.body)["type"].get<std::string>();
    return text;
}

class NmosRegistration : public ::testing::Test {
protected:
    // Answers every request due by `untilNs` with `status`, stepping the
    // clock to each wake-up; what was sent, at most `most` requests.
    std::vector<std::string> Run(int status, std::int64_t untilNs, std::size_t most = 50) {
        std::vector<std::string> sent;
        while (sent.size() < most) {
            const std::int64_t at = std::max(now, state.WakeAtNs());
            if (at > untilNs) break;
            now = at;
            const std::optional<RegistrationRequest> request = state.Next(now);
            if (!request) break;
            sent.push_back(Text(*request));
            state.Answered(status, now);
        }
        return sent;
    }

    RegistrationState state{Resources()};
    std::int64_t now = 100 * kSecond;
};

TEST(NmosRegistryOrder, ByPriorityThenAtRandomAmongEquals) {
    const std::vector<RegistryChoice> found = {
        {"http://b", 10}, {"http://dev", 100}, {"http://a1", 0}, {"http://a2", 0}, {"http://c", 50}};
    std::set<std::string> firsts;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        const auto ordered = OrderRegistries(found, seed);
        ASSERT_EQ(ordered.size(), 4u) << "priority 100 is for development";
        firsts.insert(ordered[0].url);
        EXPECT_EQ(ordered[1].url == "http://a1" ? "http://a2" : "http://a1", ordered[0].url);
        EXPECT_EQ(ordered[2].url, "http://b");
        EXPECT_EQ(ordered[3].url, "http://c");
    }
    EXPECT_EQ(firsts.size(), 2u) << "either of the two at priority 0 comes first";
}

TEST_F(NmosRegistration, RegistersInOrderThenHeartbeats) {
    EXPECT_FALSE(state.Next(now)) << "no registry, nothing to send";
    state.SetRegistries({{"http://r1", 0}});
    const std::string base = "http://r1/x-nmos/registration/v1.3";
    EXPECT_EQ(Run(201, now),
              (std::vector<std::string>{"POST " + base + "/resource node", "POST " + base + "/resource device",
                                        "POST " + base + "/resource source", "POST " + base + "/resource flow",
                                        "POST " + base + "/resource sender"}));
    EXPECT_TRUE(state.Registered());
    EXPECT_EQ(state.WakeAtNs(), now + kHeartbeatNs);
    const std::int64_t registered = now;
    EXPECT_EQ(Run(200, registered + 12 * kSecond), std::vector<std::string>(2, "POST " + base + "/health/nodes/n"));
    EXPECT_EQ(now, registered + 10 * kSecond) << "every 5 s";

    // A changed sender goes again before the next heartbeat.
    state.Update({"sender", {{"id", "x"}, {"version", "2:0"}}});
    const auto request = state.Next(now);
    ASSERT_TRUE(request);
    EXPECT_EQ(json::parse(request->body)["data"]["version"], "2:0");
    state.Answered(200, now);

    EXPECT_EQ(state.Unregister().size(), 5u);
    EXPECT_EQ(Text(state.Unregister().front()), "DELETE " + base + "/resource/senders/x");
    EXPECT_EQ(Text(state.Unregister().back()), "DELETE " + base + "/resource/nodes/n");
}

TEST_F(NmosRegistration, RegistersAgainAfterA404Heartbeat) {
    state.SetRegistries({{"http://r1", 0}});
    Run(201, now);
    now = state.WakeAtNs();
    ASSERT_TRUE(state.Next(now));
    state.Answered(404, now);  // the registry restarted and forgot the node
    EXPECT_FALSE(state.Registered());
    const auto again = Run(201, now, 5);
    ASSERT_EQ(again.size(), 5u);
    EXPECT_NE(again[0].find("/resource node"), std::string::npos);
    EXPECT_TRUE(state.Registered());
}

TEST_F(NmosRegistration, FailsOverThenBacksOff) {
    state.SetRegistries({{"http://r1", 0}, {"http://r2", 5}});
    Run(201, now);
    ASSERT_EQ(state.CurrentRegistry(), "http://r1");
    now = state.WakeAtNs();
    ASSERT_TRUE(state.Next(now));
    state.Answered(503, now);
    EXPECT_EQ(state.CurrentRegistry(), "http://r2");
    // The first word with a new registry is a heartbeat; 200: still known.
    auto request = state.Next(now);
    ASSERT_TRUE(request);
    EXPECT_EQ(Text(*request), "POST http://r2/x-nmos/registration/v1.3/health/nodes/n");
    state.Answered(200, now);
    EXPECT_TRUE(state.Registered());

    // Both fail: back to r1 at once, then a round later after 1 s, 2 s, 4 s.
    now = state.WakeAtNs();
    ASSERT_TRUE(state.Next(now));
    state.Answered(0, now);
    EXPECT_EQ(state.CurrentRegistry(), "http://r1");
    EXPECT_EQ(state.WakeAtNs(), now);
    ASSERT_TRUE(state.Next(now));
    state.Answered(500, now);
    EXPECT_EQ(state.WakeAtNs(), now + kSecond);
    for (std::int64_t wait : {2 * kSecond, 4 * kSecond}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            now = state.WakeAtNs();
            EXPECT_FALSE(state.Next(now - 1)) << "nothing before the back-off ends";
            ASSERT_TRUE(state.Next(now));
            state.Answered(502, now);
        }
        EXPECT_EQ(state.WakeAtNs(), now + wait);
    }
    // An answer at last: a 404 means that registry forgot us; register there.
    now = state.WakeAtNs();
    const std::string answering = state.CurrentRegistry();
    ASSERT_TRUE(state.Next(now));
    state.Answered(404, now);
    EXPECT_EQ(Run(201, now, 5).size(), 5u);
    EXPECT_TRUE(state.Registered());
    EXPECT_EQ(state.CurrentRegistry(), answering);
}

}  // namespace
}  // namespace kestrum::st2110::nmos
