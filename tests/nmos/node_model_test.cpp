// The NMOS node's pure parts: name-based ids, version stamps, the resources
// built from made-up facts and the node's options.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/name_uuid.h"
#include "outputs/st2110/nmos/node_model.h"
#include "outputs/st2110/nmos/node_settings.h"
#include "outputs/st2110/nmos/version_stamp.h"

namespace kestrum::st2110::nmos {
namespace {

using nlohmann::json;

// Checks the parts of the node that turn given input into values, with times passed in as numbers
// or texts rather than read from a clock. MadeUpFacts goes into a NodeModel together with a first
// version text, and the NmosModel tests read the resulting JSON back, following ids from sender to
// flow to source. Version stamps and options are run through tables of inputs and expected
// results. Several tests build a second model from slightly changed facts and compare it with the
// fixture's, to show which facts a value depends on.
TEST(NmosNameUuid, IsAVersionFiveUuidPinnedToKestrumsNamespace) {
    // Computed apart with Python's uuid.uuid5 in the namespace
    // 6b657374-7275-4d2e-8e5a-4e4d4f533034: a changed namespace or hash
    // would move every id a plant has registered.
    EXPECT_EQ(NameUuid("kestrum/host/label/node"), "b22b6f29-c56f-5dd3-ab9c-3392d508ba01");
    EXPECT_NE(NameUuid("kestrum/host/label/node"), NameUuid("kestrum/host/label/device"));
    EXPECT_NE(NameUuid(""), NameUuid(" "));
}

TEST(NmosVersionStamps, AreTaiTextsThatAlwaysMoveOn) {
    // The steps share one VersionStamps and must run in this order. A clock reading later than the
    // last stamp is taken as it is; otherwise the stamp is the last one plus a nanosecond. So the
    // step back to 1699999999 s gives 1700000000:7, one past the :6 before it.
    struct Step {
        std::int64_t clockNs;
        const char* stamp;
    } steps[] = {
        {1'700'000'000'000'000'005, "1700000000:5"},
        {1'700'000'000'000'000'005, "1700000000:6"},          // the clock stood still
        {1'699'999'999'000'000'000, "1700000000:7"},          // the clock stepped back
        {1'700'000'001'999'999'999, "1700000001:999999999"},  // the clock moved on
        {1'700'000'002'000'000'000, "1700000002:0"},
    };
    VersionStamps stamps;
    for (const Step& step : steps) EXPECT_EQ(stamps.Next(step.clockNs), step.stamp) << step.clockNs;
    // Times before zero are held at 0:0, so a stamp never carries a minus sign.
    EXPECT_EQ(TaiText(-5), "0:0");
}

class NmosModel : public ::testing::Test {
protected:
    NodeModel model{test::MadeUpFacts(), "1700000000:0"};

    // Finds a sender by the output's index in the facts and its essence, so that tests need not
    // rely on the order of Senders(). The result refers into the model and is valid as long as
    // that resource stays in place.
    const json& SenderOf(std::size_t output, Essence essence) const {
        for (const SenderRef& sender : model.Senders())
            if (sender.output == output && sender.essence == essence)
                return *model.Find(ResourceKind::Sender, sender.id);
        // Static, because the function returns a reference that must outlive the call. ADD_FAILURE
        // is used since the fatal assertions work only in functions returning void.
        static const json none;
        ADD_FAILURE() << "no sender for output " << output << " " << EssenceName(essence);
        return none;
    }
    // Needs a flow_id that the model knows, as the result of Find is dereferenced at once;
    // SourceOf asks the same of source_id.
    const json& FlowOf(const json& sender) const { return *model.Find(ResourceKind::Flow, sender["flow_id"]); }
    const json& SourceOf(const json& flow) const { return *model.Find(ResourceKind::Source, flow["source_id"]); }
};

TEST_F(NmosModel, HasOneSourceFlowAndSenderPerEssenceOfEachOutput) {
    // Output 0: video, audio, ancillary data; output 1: video only.
    EXPECT_EQ(model.Senders().size(), 4u);
    EXPECT_EQ(model.List(ResourceKind::Source).size(), 4u);
    EXPECT_EQ(model.List(ResourceKind::Flow).size(), 4u);
    ASSERT_EQ(model.List(ResourceKind::Device).size(), 1u);
    const json& device = model.List(ResourceKind::Device)[0];
    EXPECT_EQ(device["node_id"], model.Self()["id"]);
    EXPECT_EQ(device["senders"].size(), 4u);
    // A set drops duplicates, so an id used twice would lower the final count. The 14 are one
    // node, one device and 4 each of sources, flows and senders.
    std::set<std::string> ids = {model.Self()["id"], device["id"]};
    for (ResourceKind kind : {ResourceKind::Source, ResourceKind::Flow, ResourceKind::Sender})
        for (const json& resource : model.List(kind)) {
            ids.insert(resource["id"].get<std::string>());
            EXPECT_EQ(resource["device_id"], device["id"]);
        }
    EXPECT_EQ(ids.size(), 14u) << "every id differs";
}

TEST_F(NmosModel, SaysWhatTheStreamsCarry) {
    const json& video = SenderOf(0, Essence::Video);
    const json& videoFlow = FlowOf(video);
    EXPECT_EQ(video["interface_bindings"], json::array({"eth0", "eth1"})) << "ST 2022-7: both legs";
    EXPECT_EQ(video["st2110_21_sender_type"], "2110TPW");
    EXPECT_EQ(video["subscription"], json({{"receiver_id", nullptr}, {"active", true}}));
    EXPECT_EQ(video["manifest_href"], "http://192.0.2.10:3212/x-nmos/connection/v1.1/single/senders/" +
                                          video["id"].get<std::string>() + "/transportfile");
    EXPECT_EQ(videoFlow["media_type"], "video/raw");
    EXPECT_EQ(videoFlow["interlace_mode"], "interlaced_tff");
    // The rate counts frames and not fields, so 1080i50 gives 25. The facts set no denominator for
    // this output, and the 1 is its default.
    EXPECT_EQ(videoFlow["grain_rate"], json({{"numerator", 25}, {"denominator", 1}}));
    // Chroma has half the width, 1920 / 2 = 960, but the full height. The height is that of the
    // whole frame even though the flow is interlaced.
    EXPECT_EQ(videoFlow["components"][1], json({{"name", "Cb"}, {"width", 960}, {"height", 1080}, {"bit_depth", 10}}));
    // This output is marked onPtp, so its source names the second clock.
    EXPECT_EQ(SourceOf(videoFlow)["clock_name"], "clk1");

    const json& audioFlow = FlowOf(SenderOf(0, Essence::Audio));
    EXPECT_EQ(audioFlow["media_type"], "audio/L24");
    EXPECT_EQ(audioFlow["bit_depth"], 24);
    EXPECT_EQ(audioFlow["sample_rate"]["numerator"], 48000);
    const json& channels = SourceOf(audioFlow)["channels"];
    ASSERT_EQ(channels.size(), 16u);
    // Labels and symbols count from 1, so index 15 is channel 16.
    EXPECT_EQ(channels[15], json({{"label", "Channel 16"}, {"symbol", "U16"}}));

    const json& ancFlow = FlowOf(SenderOf(0, Essence::Ancillary));
    EXPECT_EQ(ancFlow["media_type"], "video/smpte291");
    EXPECT_EQ(ancFlow["DID_SDID"], json::array({{{"DID", "0x41"}, {"SDID", "0x07"}}}));

    const json& progressive = FlowOf(SenderOf(1, Essence::Video));
    EXPECT_EQ(progressive["interlace_mode"], "progressive");
    EXPECT_EQ(progressive["grain_rate"], json({{"numerator", 60000}, {"denominator", 1001}}));
    EXPECT_EQ(progressive["components"][0]["bit_depth"], 8);
    EXPECT_EQ(SourceOf(progressive)["clock_name"], "clk0") << "output 1 plays on its own clock";
    EXPECT_EQ(SenderOf(1, Essence::Video)["st2110_21_sender_type"], "2110TPN");
}

TEST_F(NmosModel, NodeNamesItsClocksAndInterfaces) {
    const json& self = model.Self();
    // The internal clock comes first even when there is PTP, so clk0 means the same thing in both
    // models of this test.
    EXPECT_EQ(self["clocks"][0], json({{"name", "clk0"}, {"ref_type", "internal"}}));
    EXPECT_EQ(self["clocks"][1]["gmid"], "08-00-11-ff-fe-21-e1-b0");
    EXPECT_EQ(self["clocks"][1]["locked"], true);
    EXPECT_EQ(self["interfaces"][1],
              json({{"name", "eth1"}, {"chassis_id", "02-00-00-00-00-02"}, {"port_id", "02-00-00-00-00-02"}}));
    EXPECT_EQ(self["href"], "http://192.0.2.10:3212/");

    // The first output still says onPtp here. With no PTP clock in the facts its source must fall
    // back to clk0, as clk1 would name a clock the node does not list.
    NodeFacts withoutPtp = test::MadeUpFacts();
    withoutPtp.ptp.reset();
    NodeModel internal(withoutPtp, "1:0");
    EXPECT_EQ(internal.Self()["clocks"].size(), 1u);
    for (const json& source : internal.List(ResourceKind::Source)) EXPECT_EQ(source["clock_name"], "clk0");
}

TEST_F(NmosModel, IdsDependOnlyOnHostLabelAndPlace) {
    // Changes what may differ between two runs of the same node: address, port, an output's label
    // and the first version. The ids must survive all of it, or a restart would look like a new
    // node to a registry.
    NodeFacts moved = test::MadeUpFacts();
    moved.apiHost = "198.51.100.7";
    moved.apiPort = 8080;
    moved.outputs[0].label = "renamed";
    NodeModel again(moved, "1800000000:0");
    EXPECT_EQ(again.Self()["id"], model.Self()["id"]);
    // Compares by position, which works because both models have the same outputs in the same
    // order.
    for (std::size_t i = 0; i < model.Senders().size(); ++i) EXPECT_EQ(again.Senders()[i].id, model.Senders()[i].id);

    NodeFacts other = test::MadeUpFacts();
    // The seed is the only fact changed here, so it alone must tell two processes on one host
    // apart.
    other.idSeed = "kestrum/studio-a/second process";
    NodeModel second(other, "1:0");
    EXPECT_NE(second.Self()["id"], model.Self()["id"]);
    EXPECT_NE(second.Senders()[0].id, model.Senders()[0].id);
}

TEST_F(NmosModel, AnActivationStampsTheSenderAlone) {
    const std::string id = model.Senders()[0].id;
    EXPECT_TRUE(model.SetSenderActive(id, false, "1700000001:0"));
    const json& sender = *model.Find(ResourceKind::Sender, id);
    EXPECT_EQ(sender["subscription"]["active"], false);
    EXPECT_EQ(sender["version"], "1700000001:0");
    // The second sender belongs to the same output, yet it must keep its first version: a stamp
    // goes to one sender and not to its neighbours.
    EXPECT_EQ((*model.Find(ResourceKind::Sender, model.Senders()[1].id))["version"], "1700000000:0");
    // An unknown id is reported with false.
    EXPECT_FALSE(model.SetSenderActive("00000000-0000-5000-8000-000000000000", true, "1700000002:0"));
}

TEST(NmosSettings, ReadsTheOptionsOrSaysWhatIsWrong) {
    using Items = std::vector<outputs::ExtraItem>;
    struct Case {
        const char* name;
        // The last field of an item tells whether it came with a value; the "no value" case sets
        // it to false.
        Items items;
        const char* fault;  // a part of the answer; empty: accepted
    } cases[] = {
        {"nothing", {}, ""},
        {"all",
         {{"nmos-port", "0", true},
          {"nmos-registry", "192.0.2.1", true},
          {"nmos-registry-port", "8010", true},
          {"nmos-label", "A", true},
          {"nmos-address", "any", true}},
         ""},
        {"off", {{"nmos", "off", true}}, ""},
        {"on or off", {{"nmos", "maybe", true}}, "on or off"},
        {"port too big", {{"nmos-port", "65536", true}}, "0 to 65535"},
        {"port not a number", {{"nmos-port", "80x", true}}, "0 to 65535"},
        {"no value", {{"nmos-label", "", false}}, "needs a value"},
        {"registry a URL", {{"nmos-registry", "http", true}, {"nmos-registry", "ftp//x", true}}, "host name"},
        {"registry port zero", {{"nmos-registry-port", "0", true}}, "1 to 65535"},
        {"address", {{"nmos-address", "999.1.1.1", true}}, "IPv4"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that nothing read in one case carries over to the next.
        NodeSettings settings;
        const std::string fault = ReadNodeSettings(c.items, settings);
        // Accepted cases need their own branch: searching for an empty text succeeds in any
        // string, so the check below would pass even if a fault were reported.
        if (*c.fault == 0) {
            EXPECT_EQ(fault, "") << c.name;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        }
    }
    // Options after "off" are still read, so the address is set although the node is disabled.
    NodeSettings settings;
    ASSERT_EQ(
        ReadNodeSettings({{"nmos-port", "0", true}, {"nmos", "off", true}, {"nmos-address", "any", true}}, settings),
        "");
    // Port 0 is a value of its own here, distinct from an optional left empty.
    EXPECT_EQ(settings.port, std::optional<std::uint16_t>(0));
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.address, "any");
}

}  // namespace
}  // namespace kestrum::st2110::nmos
