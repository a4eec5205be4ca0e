// The IS-05 staging and activation of the node's senders on a made-up TAI
// clock: what each request does, and that a request that cannot be applied
// changes nothing.
#include <gtest/gtest.h>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/connection_api.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

constexpr std::int64_t kStartNs = 1'700'000'000'000'000'000;

class NmosConnection : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_unique<NodeModel>(test::MadeUpFacts(), "1700000000:0");
        state = InitialConnections(*model);
        twoLegs = model->Senders()[0].id;  // output 0 video
        oneLeg = model->Senders()[3].id;   // output 1 video
    }

    ApiResponse Send(const std::string& method, const std::string& id, const std::string& what,
                     const std::string& body = {}, std::int64_t nowNs = kStartNs) {
        activated.clear();
        return *AnswerConnection({method, "/x-nmos/connection/v1.1/single/senders/" + id + "/" + what, body}, state,
                                 nowNs, activated);
    }
    json Get(const std::string& id, const std::string& what) { return json::parse(Send("GET", id, what).body); }

    std::unique_ptr<NodeModel> model;
    ConnectionState state;
    std::string twoLegs, oneLeg;
    std::vector<std::string> activated;
};

TEST_F(NmosConnection, StartsActiveOnTheEntrysDestination) {
    const json active = Get(twoLegs, "active");
    EXPECT_EQ(active["master_enable"], true);
    ASSERT_EQ(active["transport_params"].size(), 2u);
    EXPECT_EQ(active["transport_params"][0]["destination_ip"], "239.1.1.1");
    EXPECT_EQ(active["transport_params"][1]["destination_ip"], "239.2.1.1");
    EXPECT_EQ(active["transport_params"][1]["source_ip"], "198.51.100.10");
    EXPECT_EQ(active["transport_params"][0]["destination_port"], 5004);
    EXPECT_EQ(Get(model->Senders()[1].id, "active")["transport_params"][0]["destination_port"], 5006) << "audio";
    EXPECT_EQ(Get(twoLegs, "constraints")[1]["source_ip"]["enum"], json::array({"198.51.100.10"}));
    EXPECT_EQ(Get(twoLegs, "transporttype"), "urn:x-nmos:transport:rtp");
    EXPECT_EQ(Get(twoLegs, ""),
              json::array({"constraints/", "staged/", "active/", "transportfile/", "transporttype/"}));
}

TEST_F(NmosConnection, ImmediateActivationMovesBothLegsTogether) {
    const ApiResponse answer = Send("PATCH", twoLegs, "staged", R"({
        "transport_params": [{"destination_ip": "239.9.9.1", "destination_port": 6000},
                             {"destination_ip": "239.9.9.2", "destination_port": 6000}],
        "activation": {"mode": "activate_immediate"}})");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(activated, std::vector<std::string>{twoLegs});
    const json body = json::parse(answer.body);
    EXPECT_EQ(body["activation"]["mode"], "activate_immediate");
    EXPECT_EQ(body["activation"]["activation_time"], "1700000000:0");
    const json active = Get(twoLegs, "active");
    EXPECT_EQ(active["transport_params"][0]["destination_ip"], "239.9.9.1");
    EXPECT_EQ(active["transport_params"][1]["destination_ip"], "239.9.9.2");
    EXPECT_EQ(active["transport_params"][1]["destination_port"], 6000);
    EXPECT_EQ(Get(twoLegs, "staged")["activation"]["mode"], nullptr) << "staged forgets an immediate activation";
}

TEST_F(NmosConnection, AutoIsResolvedAtActivation) {
    ASSERT_EQ(Send("PATCH", oneLeg, "staged", R"({"transport_params": [{"source_ip": "auto",
        "destination_ip": "auto", "destination_port": "auto", "source_port": "auto"}],
        "activation": {"mode": "activate_immediate"}})")
                  .status,
              200);
    const json leg = Get(oneLeg, "active")["transport_params"][0];
    EXPECT_EQ(leg["source_ip"], "192.0.2.10");
    EXPECT_EQ(leg["destination_ip"], "192.0.2.99");
    EXPECT_EQ(leg["destination_port"], 5004);
    EXPECT_TRUE(leg["source_port"].is_number_integer());
    EXPECT_EQ(Get(oneLeg, "staged")["transport_params"][0]["destination_ip"], "auto") << "staged keeps auto";
}

TEST_F(NmosConnection, ScheduledActivationWaitsLocksAndCancels) {
    // Relative: 2.5 s after the request.
    ApiResponse answer = Send("PATCH", oneLeg, "staged", R"({"master_enable": false,
        "activation": {"mode": "activate_scheduled_relative", "requested_time": "2:500000000"}})");
    ASSERT_EQ(answer.status, 202) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["activation"]["activation_time"], "1700000002:500000000");
    EXPECT_EQ(state.NextDueNs(), kStartNs + 2'500'000'000);
    EXPECT_EQ(Send("PATCH", oneLeg, "staged", R"({"master_enable": true})").status, 423);
    EXPECT_TRUE(state.Due(kStartNs + 2'499'999'999).empty());
    EXPECT_EQ(Get(oneLeg, "active")["master_enable"], true) << "not yet";
    EXPECT_EQ(state.Due(kStartNs + 2'500'000'000), std::vector<std::string>{oneLeg});
    const json active = Get(oneLeg, "active");
    EXPECT_EQ(active["master_enable"], false);
    EXPECT_EQ(active["activation"]["mode"], "activate_scheduled_relative");
    EXPECT_EQ(active["activation"]["activation_time"], "1700000002:500000000");
    EXPECT_EQ(Get(oneLeg, "staged")["activation"]["mode"], nullptr);
    EXPECT_FALSE(state.NextDueNs());

    // Absolute, then cancelled with mode null: nothing happens at its time.
    answer = Send("PATCH", oneLeg, "staged", R"({"master_enable": true,
        "activation": {"mode": "activate_scheduled_absolute", "requested_time": "1700000010:0"}})");
    ASSERT_EQ(answer.status, 202);
    ASSERT_EQ(Send("PATCH", oneLeg, "staged", R"({"activation": {"mode": null}})").status, 200);
    EXPECT_TRUE(state.Due(kStartNs + 20'000'000'000).empty());
    EXPECT_EQ(Get(oneLeg, "active")["master_enable"], false);
    EXPECT_EQ(Get(oneLeg, "staged")["activation"],
              json({{"mode", nullptr}, {"requested_time", nullptr}, {"activation_time", nullptr}}));
}

TEST_F(NmosConnection, HostileRequestsGetTheir4xxAndChangeNothing) {
    const std::string unknown = "00000000-0000-5000-8000-000000000000";
    struct Case {
        const char* name;
        std::string method, id, what, body;
        int status;
    } cases[] = {
        {"malformed JSON", "PATCH", twoLegs, "staged", R"({"master_enable": tru)", 400},
        {"not an object", "PATCH", twoLegs, "staged", R"([1, 2])", 400},
        {"master_enable a string", "PATCH", twoLegs, "staged", R"({"master_enable": "false"})", 400},
        {"unknown key", "PATCH", twoLegs, "staged", R"({"master_enable": false, "colour": 1})", 400},
        {"receiver_id no uuid", "PATCH", twoLegs, "staged", R"({"receiver_id": "x"})", 400},
        {"one leg on two", "PATCH", twoLegs, "staged",
         R"({"master_enable": false, "transport_params": [{"destination_ip": "239.3.3.3"}]})", 400},
        {"three legs on two", "PATCH", twoLegs, "staged", R"({"transport_params": [{}, {}, {}]})", 400},
        {"port too big", "PATCH", oneLeg, "staged", R"({"transport_params": [{"destination_port": 65536}]})", 400},
        {"port zero", "PATCH", oneLeg, "staged", R"({"transport_params": [{"destination_port": 0}]})", 400},
        {"port a float", "PATCH", oneLeg, "staged", R"({"transport_params": [{"destination_port": 5004.5}]})", 400},
        {"another source port", "PATCH", oneLeg, "staged", R"({"transport_params": [{"source_port": 7000}]})", 400},
        {"port a word", "PATCH", oneLeg, "staged", R"({"transport_params": [{"source_port": "any"}]})", 400},
        {"broadcast", "PATCH", oneLeg, "staged", R"({"transport_params": [{"destination_ip": "255.255.255.255"}]})",
         400},
        {"not an address", "PATCH", oneLeg, "staged", R"({"transport_params": [{"destination_ip": "239.1.1"}]})", 400},
        {"foreign source", "PATCH", oneLeg, "staged", R"({"transport_params": [{"source_ip": "203.0.113.1"}]})", 400},
        {"unknown parameter", "PATCH", oneLeg, "staged", R"({"transport_params": [{"fec_enabled": true}]})", 400},
        {"rtp_enabled a number", "PATCH", oneLeg, "staged", R"({"transport_params": [{"rtp_enabled": 1}]})", 400},
        {"bad mode", "PATCH", oneLeg, "staged", R"({"activation": {"mode": "now"}})", 400},
        {"scheduled without time", "PATCH", oneLeg, "staged",
         R"({"activation": {"mode": "activate_scheduled_absolute"}})", 400},
        {"bad time", "PATCH", oneLeg, "staged",
         R"({"activation": {"mode": "activate_scheduled_absolute", "requested_time": "1.5"}})", 400},
        {"immediate with time", "PATCH", oneLeg, "staged",
         R"({"activation": {"mode": "activate_immediate", "requested_time": "0:0"}})", 400},
        {"valid, then a bad leg", "PATCH", twoLegs, "staged",
         R"({"master_enable": false, "transport_params": [{"destination_ip": "239.5.5.5"},
            {"destination_port": -1}], "activation": {"mode": "activate_immediate"}})",
         400},
        {"unknown id", "PATCH", unknown, "staged", R"({"master_enable": false})", 404},
        {"unknown id, GET", "GET", unknown, "active", "", 404},
        {"PATCH on active", "PATCH", oneLeg, "active", R"({"master_enable": false})", 405},
        {"POST on staged", "POST", oneLeg, "staged", R"({"master_enable": false})", 405},
    };
    const json stagedBefore[] = {Get(twoLegs, "staged"), Get(oneLeg, "staged")};
    const json activeBefore[] = {Get(twoLegs, "active"), Get(oneLeg, "active")};
    for (const Case& c : cases) {
        const ApiResponse answer = Send(c.method, c.id, c.what, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
        const json error = json::parse(answer.body);
        EXPECT_EQ(error["code"], c.status) << c.name;
        EXPECT_FALSE(error.value("error", "").empty()) << c.name;
        EXPECT_TRUE(activated.empty()) << c.name;
        EXPECT_EQ(Get(twoLegs, "staged"), stagedBefore[0]) << c.name;
        EXPECT_EQ(Get(oneLeg, "staged"), stagedBefore[1]) << c.name;
        EXPECT_EQ(Get(twoLegs, "active"), activeBefore[0]) << c.name;
        EXPECT_EQ(Get(oneLeg, "active"), activeBefore[1]) << c.name;
    }
}

TEST_F(NmosConnection, BulkAppliesEachAndSaysHowEachWent) {
    const std::string body = R"([{"id": ")" + oneLeg +
                             R"(", "params": {"master_enable": false, "activation": {"mode": "activate_immediate"}}},
        {"id": ")" + twoLegs +
                             R"(", "params": {"transport_params": [{}]}}])";
    activated.clear();
    const auto answer =
        AnswerConnection({"POST", "/x-nmos/connection/v1.1/bulk/senders", body}, state, kStartNs, activated);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const json results = json::parse(answer->body);
    EXPECT_EQ(results[0], json({{"id", oneLeg}, {"code", 200}}));
    EXPECT_EQ(results[1]["code"], 400);
    EXPECT_EQ(activated, std::vector<std::string>{oneLeg});
    EXPECT_EQ(Get(oneLeg, "active")["master_enable"], false);
    for (const char* bad : {"{}", "[1]", "[{\"id\": 1, \"params\": {}}]", "not json"}) {
        const auto refused =
            AnswerConnection({"POST", "/x-nmos/connection/v1.1/bulk/senders", bad}, state, kStartNs, activated);
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

TEST_F(NmosConnection, LeavesOtherPathsToTheNodeApi) {
    for (const char* target : {"/x-nmos/node/v1.3/self", "/x-nmos/connectionx", "/"})
        EXPECT_FALSE(AnswerConnection({"GET", target, {}}, state, kStartNs, activated)) << target;
    EXPECT_FALSE(AnswerConnection({"GET", "/x-nmos/connection/v1.1/single/senders/" + oneLeg + "/transportfile", {}},
                                  state, kStartNs, activated));
    const auto senders =
        AnswerConnection({"GET", "/x-nmos/connection/v1.1/single/senders/", {}}, state, kStartNs, activated);
    EXPECT_EQ(json::parse(senders->body).size(), 4u);
}

}  // namespace
}  // namespace kestrum::st2110::nmos
