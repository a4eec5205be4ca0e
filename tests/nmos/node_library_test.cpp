// The node inside the ST 2110 output library, loaded by class id as the
// program loads it: alive from the list's creation to its release, its
// senders' transport files the SDP files of the opened output.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "st2110_output/st2110_test_support.h"
#include "support/temp_directory.h"

namespace kestrum::st2110::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

// host and port of "http://host:port".
struct Place {
    std::string host;
    std::uint16_t port = 0;
};

Place PlaceOf(const std::string& url) {
    const std::string rest = url.substr(std::string("http://").size());
    const std::size_t colon = rest.rfind(':');
    return {rest.substr(0, colon), static_cast<std::uint16_t>(std::stoi(rest.substr(colon + 1)))};
}

// A request: the status (0: no connection or no answer) and the body.
std::pair<unsigned, std::string> Ask(const Place& place, http::verb verb, const std::string& target,
                                     const std::string& body = {}) {
    // Each call opens its own connection and blocks until the answer is in. The synchronous calls
    // need no io.run().
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect({asio::ip::make_address(place.host, error), place.port}, error);
    if (error) return {0, {}};
    http::request<http::string_body> request{verb, target, 11};
    request.set(http::field::host, place.host);
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    // Comes after the body is set, because it derives Content-Length from it.
    request.prepare_payload();
    http::write(socket, request, error);
    http::response<http::string_body> response;
    beast::flat_buffer buffer;
    // Reading is skipped when the write failed, so the check below covers both steps and either
    // failure gives status 0.
    if (!error) http::read(socket, buffer, response, error);
    if (error) return {0, {}};
    return {response.result_int(), response.body()};
}

std::pair<unsigned, std::string> Get(const Place& place, const std::string& target) {
    return Ask(place, http::verb::get, target);
}

// Binary mode keeps the SDP's line ends as they are on disk, so that the text can be compared byte
// for byte with an HTTP body.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class NmosNodeInLibrary : public ::testing::Test {
protected:
    // Runs when the test body's local OpenedSt2110 is already gone, so the configuration is reset
    // after the output's release and does not reach the next test.
    void TearDown() override { SetConfigurationText(std::nullopt); }
    // As a fixture member the folder outlives the opened output that has its SDP files there.
    TempDirectory folder_;
};

TEST_F(NmosNodeInLibrary, LivesWithTheListAndServesTheOpenOutputsSdp) {
    // Port 0 leaves the choice of a free port to the system, which is why the test reads the real
    // one back from NmosNodeUrl.
    const std::string entry = "@nmos-port=0;@nmos-label=node test;1080p25,clock=local,address=127.0.0.1,video-port=" +
                              std::to_string(FreeUdpPort()) + ",sdp=" + folder_.Path();
    // Declared outside the block because the last check asks the same address again after the
    // output is released.
    Place place;
    {
        OpenedSt2110 opened = OpenWith(entry);
        ASSERT_EQ(opened.openResult, S_OK);
        const std::string url = NmosNodeUrl();
        ASSERT_FALSE(url.empty());
        place = PlaceOf(url);
        EXPECT_EQ(place.host, "127.0.0.1") << "no interface named: loopback only";

        const auto [selfStatus, selfBody] = Get(place, "/x-nmos/node/v1.3/self");
        ASSERT_EQ(selfStatus, 200u);
        EXPECT_EQ(json::parse(selfBody)["label"], "node test");
        const auto [status, body] = Get(place, "/x-nmos/node/v1.3/senders/");
        ASSERT_EQ(status, 200u);
        const json senders = json::parse(body);
        ASSERT_EQ(senders.size(), 3u) << "video, audio and ancillary data";
        EXPECT_EQ(senders[0]["interface_bindings"], json::array({"lo"}));

        const std::vector<std::string> files = opened.control.SdpFiles();
        ASSERT_EQ(files.size(), 3u);
        // Relies on SdpFiles and the sender list having the same order: file i belongs to sender
        // i.
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string href = senders[i]["manifest_href"];
            // The link is absolute, so the node's own URL is cut off its front to get the request
            // target.
            const auto [fileStatus, sdp] = Get(place, href.substr(url.size()));
            EXPECT_EQ(fileStatus, 200u) << href;
            EXPECT_EQ(sdp, FileText(files[i])) << href;
        }
        // The SDP's reference clock is the node's interface (IS-04's lower
        // case, the SDP's upper) and the source's internal clock.
        const json self = json::parse(selfBody);
        const std::string video = FileText(files[0]);
        const std::size_t mac = video.find("localmac=");
        ASSERT_NE(mac, std::string::npos) << video;
        std::string port = self["interfaces"][0]["port_id"];
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : port) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // "localmac=" is 9 characters long, and the address after it is 17: six pairs of hex
        // digits and five dashes.
        EXPECT_EQ(video.substr(mac + 9, 17), port);
        // The clock is named on the source and not on the sender, so the test follows flow_id and
        // then source_id to reach it.
        const json flow =
            json::parse(Get(place, "/x-nmos/node/v1.3/flows/" + senders[0]["flow_id"].get<std::string>()).second);
        const json source =
            json::parse(Get(place, "/x-nmos/node/v1.3/sources/" + flow["source_id"].get<std::string>()).second);
        EXPECT_EQ(source["clock_name"], "clk0");

        // An IS-05 activation shows in the IS-04 sender: subscription and version.
        const std::string id = senders[0]["id"];
        // The one PATCH both stages and activates the change, and the GETs that follow expect to
        // see it without any waiting.
        const auto [patchStatus, patchBody] =
            Ask(place, http::verb::patch, "/x-nmos/connection/v1.1/single/senders/" + id + "/staged",
                R"({"master_enable": false, "activation": {"mode": "activate_immediate"}})");
        EXPECT_EQ(patchStatus, 200u) << patchBody;
        const json after = json::parse(Get(place, "/x-nmos/node/v1.3/senders/" + id).second);
        EXPECT_EQ(after["subscription"]["active"], false);
        EXPECT_NE(after["version"], senders[0]["version"]);
        const json active = json::parse(Get(place, "/x-nmos/connection/v1.1/single/senders/" + id + "/active").second);
        // Switching the sender off leaves its destination in the active parameters.
        EXPECT_EQ(active["transport_params"][0]["destination_ip"], "127.0.0.1");
    }
    EXPECT_EQ(NmosNodeUrl(), "") << "the node ends with the list";
    // Status 0 means that no connection or no answer was had, so the listener must be gone along
    // with the URL.
    EXPECT_EQ(Get(place, "/").first, 0u);
}

// The Connection API moves the video of a playing output to another port at
// a frame boundary (one RTP stream: the sequence goes on, the old receiver
// gets nothing after the last packet of a picture), then master_enable false
// stops it.
TEST_F(NmosNodeInLibrary, RealClockActivationMovesThenStopsThePackets) {
    // Opening a capture right after its port is picked keeps that port taken while the next free
    // one is sought. Both captures must also listen before the switch, or the first packets sent
    // to the new port would be lost and the sequence check would fail.
    const std::uint16_t first = FreeUdpPort();
    UdpCapture before(first);
    const std::uint16_t second = FreeUdpPort();
    UdpCapture after(second);
    ASSERT_TRUE(before.Valid() && after.Valid());
    OpenedSt2110 opened =
        OpenWith("@nmos-port=0;625i50,pixels=8,clock=local,address=127.0.0.1,video-port=" + std::to_string(first) +
                 ",audio-port=" + std::to_string(FreeUdpPort()) + ",anc-port=" + std::to_string(FreeUdpPort()) +
                 ",sdp=" + folder_.Path());
    ASSERT_EQ(opened.openResult, S_OK);
    const Place place = PlaceOf(NmosNodeUrl());
    std::vector<Datagram> old = before.Receive(100, 5000);
    ASSERT_FALSE(old.empty()) << "black goes out while nothing is fed";
    const json senders = json::parse(Get(place, "/x-nmos/node/v1.3/senders").second);
    const std::string staged =
        "/x-nmos/connection/v1.1/single/senders/" + senders[0]["id"].get<std::string>() + "/staged";

    // Only destination_port is named in the PATCH; the address stays as the entry set it.
    ASSERT_EQ(Ask(place, http::verb::patch, staged,
                  R"({"transport_params": [{"destination_port": )" + std::to_string(second) +
                      R"(}], "activation": {"mode": "activate_immediate"}})")
                  .first,
              200u);
    const std::vector<Datagram> moved = after.Receive(100, 5000);
    ASSERT_FALSE(moved.empty()) << "the new receiver gets the stream";
    // The stream kept running between the first batch and the switch. Adding what has arrived
    // since makes old.back() the last packet the old receiver got, which the checks below depend
    // on.
    for (const Datagram& d : before.Receive(1'000'000, 500)) old.push_back(d);
    ASSERT_FALSE(old.empty());
    // The checks at the seam hold only if neither capture lost a datagram; a lost one would look
    // like a gap in the sequence or a missing end of picture.
    if (before.Drops() == 0 && after.Drops() == 0) {
        EXPECT_TRUE(RtpMarker(old.back())) << "the old receiver's last packet ends a picture";
        // RTP sequence numbers have 16 bits, so the cast lets 65535 be followed by 0.
        EXPECT_EQ(static_cast<std::uint16_t>(RtpSequence(old.back()) + 1), RtpSequence(moved.front()));
        // Packets of one picture share a timestamp, so a different one shows that the move fell
        // between two pictures.
        EXPECT_NE(RtpTimestamp(old.back()), RtpTimestamp(moved.front())) << "the new receiver starts a picture";
    }
    EXPECT_TRUE(before.Receive(1, 300).empty()) << "the old receiver gets nothing more";
    // The file on disk and the transport file say where it went.
    const std::string sdp = FileText(opened.control.SdpFiles()[0]);
    // The spaces around the port make it match as a whole number and not as the start of a longer
    // one.
    EXPECT_NE(sdp.find("m=video " + std::to_string(second) + " "), std::string::npos) << sdp;
    EXPECT_EQ(Get(place, senders[0]["manifest_href"].get<std::string>().substr(NmosNodeUrl().size())).second, sdp);

    ASSERT_EQ(Ask(place, http::verb::patch, staged,
                  R"({"master_enable": false, "activation": {"mode": "activate_immediate"}})")
                  .first,
              200u);
    bool quiet = false;
    // Packets sent during the checks above may still be queued, so the first rounds can return old
    // ones. The loop ends at the first empty round, or gives up after 20, and the last check then
    // asks once more for silence.
    for (int attempt = 0; attempt < 20 && !quiet; ++attempt) quiet = after.Receive(1'000'000, 300).empty();
    EXPECT_TRUE(quiet) << "master_enable false sends nothing";
    EXPECT_TRUE(after.Receive(1, 300).empty());
}

// Switching the node off must not stop the output itself: it still opens with S_OK, and only the
// URL is empty.
TEST_F(NmosNodeInLibrary, OffWhenTheOptionsSaySo) {
    OpenedSt2110 opened =
        OpenWith("@nmos=off;1080p25,clock=local,address=127.0.0.1,video-port=" + std::to_string(FreeUdpPort()) +
                 ",sdp=" + folder_.Path());
    ASSERT_EQ(opened.openResult, S_OK);
    EXPECT_EQ(NmosNodeUrl(), "");
}

}  // namespace
}  // namespace kestrum::st2110::test
