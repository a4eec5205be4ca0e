// The node's HTTP listener on 127.0.0.1: CORS and HEAD on the wire, and the
// bounds on what a client may send or hold open.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "made_up_facts.h"
#include "outputs/st2110/nmos/http_server.h"

namespace kestrum::st2110::nmos {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class NmosHttp : public ::testing::Test {
protected:
    void SetUp() override {
        HttpLimits limits;
        limits.maxConnections = 4;
        limits.maxBodyBytes = 1024;
        std::string error;
        ASSERT_EQ(
            server.Start(
                "127.0.0.1", 0, [this](const ApiRequest& r) { return AnswerRequest(r, model, {}); }, limits, error),
            0)
            << error;
        ASSERT_NE(server.Port(), 0);
    }

    std::unique_ptr<tcp::socket> Connect() {
        auto socket = std::make_unique<tcp::socket>(io);
        beast::error_code error;
        socket->connect({asio::ip::make_address("127.0.0.1"), server.Port()}, error);
        EXPECT_FALSE(error) << error.message();
        return socket;
    }

    // One request on a new connection; the status is 0 when no answer came.
    http::response<http::string_body> Ask(http::verb verb, const std::string& target, const std::string& body = {}) {
        auto socket = Connect();
        http::request<http::string_body> request{verb, target, 11};
        request.set(http::field::host, "127.0.0.1");
        request.body() = body;
        request.prepare_payload();
        beast::error_code error;
        http::write(*socket, request, error);
        http::response_parser<http::string_body> parser;
        parser.skip(verb == http::verb::head);
        beast::flat_buffer buffer;
        if (!error) http::read(*socket, buffer, parser, error);
        if (!error) return parser.release();
        http::response<http::string_body> none;
        none.result(0u);
        return none;
    }

    // Raw bytes on a new connection, and whatever comes back until it closes.
    std::string Raw(const std::string& bytes) {
        auto socket = Connect();
        beast::error_code error;
        asio::write(*socket, asio::buffer(bytes), error);
        std::string answer;
        asio::read(*socket, asio::dynamic_buffer(answer), error);
        return answer;
    }

    asio::io_context io;
    NodeModel model{test::MadeUpFacts(), "1700000000:0"};
    HttpServer server;
};

TEST_F(NmosHttp, AnswersGetHeadAndOptionsWithCorsHeaders) {
    const auto get = Ask(http::verb::get, "/x-nmos/node/v1.3/self/");
    EXPECT_EQ(get.result_int(), 200u);
    EXPECT_EQ(get[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(get[http::field::content_type], "application/json");
    EXPECT_EQ(nlohmann::json::parse(get.body()), model.Self());

    const auto head = Ask(http::verb::head, "/x-nmos/node/v1.3/self");
    EXPECT_EQ(head.result_int(), 200u);
    EXPECT_EQ(head[http::field::content_length], std::to_string(get.body().size()));
    EXPECT_EQ(head.body(), "");

    const auto options = Ask(http::verb::options, "/x-nmos/node/v1.3/senders/");
    EXPECT_EQ(options.result_int(), 200u);
    EXPECT_EQ(options[http::field::access_control_allow_methods], "GET, PUT, POST, PATCH, HEAD, OPTIONS, DELETE");
    EXPECT_EQ(options[http::field::access_control_allow_headers], "Content-Type, Accept");

    const auto missing = Ask(http::verb::get, "/x-nmos/node/v1.3/flows/nothing");
    EXPECT_EQ(missing.result_int(), 404u);
    EXPECT_EQ(missing[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(nlohmann::json::parse(missing.body())["code"], 404);
}

TEST_F(NmosHttp, KeepsAConnectionForSeveralRequests) {
    auto socket = Connect();
    beast::flat_buffer buffer;
    for (const char* target : {"/", "/x-nmos/node/v1.3/devices", "/x-nmos/node/v1.3/receivers/"}) {
        http::request<http::empty_body> request{http::verb::get, target, 11};
        request.set(http::field::host, "127.0.0.1");
        beast::error_code error;
        http::write(*socket, request, error);
        ASSERT_FALSE(error) << error.message();
        http::response<http::string_body> response;
        http::read(*socket, buffer, response, error);
        ASSERT_FALSE(error) << target << ": " << error.message();
        EXPECT_EQ(response.result_int(), 200u) << target;
    }
}

TEST_F(NmosHttp, RefusesWhatIsTooLargeOrMalformed) {
    EXPECT_EQ(Ask(http::verb::post, "/x-nmos/node/v1.3/senders", std::string(2000, 'x')).result_int(), 413u);
    EXPECT_EQ(Ask(http::verb::post, "/x-nmos/node/v1.3/senders", "{}").result_int(), 405u);
    EXPECT_NE(Raw("GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(20000, 'a') + "\r\n\r\n").find(" 431 "),
              std::string::npos);
    EXPECT_NE(Raw("NOT HTTP AT ALL\r\n\r\n").find(" 400 "), std::string::npos);
    EXPECT_NE(Raw("GET / HTTP/1.1\r\nContent-Length: -3\r\n\r\n").find(" 400 "), std::string::npos);
    // After all that the listener still answers.
    EXPECT_EQ(Ask(http::verb::get, "/").result_int(), 200u);
}

TEST_F(NmosHttp, BoundsTheConnectionsItHolds) {
    // Four idle connections fill the listener; a fifth is closed at once,
    // and room comes back when one of the four goes.
    std::vector<std::unique_ptr<tcp::socket>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(Connect());
    // Each is accepted in turn: wait until the listener holds them all, by
    // a request on the last one.
    {
        http::request<http::empty_body> request{http::verb::get, "/", 11};
        request.set(http::field::host, "127.0.0.1");
        beast::error_code error;
        http::write(*idle.back(), request, error);
        http::response<http::string_body> response;
        beast::flat_buffer buffer;
        http::read(*idle.back(), buffer, response, error);
        ASSERT_FALSE(error) << error.message();
    }
    EXPECT_EQ(Ask(http::verb::get, "/").result_int(), 0u) << "a fifth connection is refused";
    idle.front()->close();
    idle.erase(idle.begin());
    bool answered = false;
    for (int attempt = 0; attempt < 100 && !answered; ++attempt) {
        answered = Ask(http::verb::get, "/").result_int() == 200u;
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answered) << "room again after a connection closed";
}

TEST(NmosHttpStart, SaysWhyItCannotListen) {
    NodeModel model{test::MadeUpFacts(), "1:0"};
    auto handler = [&](const ApiRequest& r) { return AnswerRequest(r, model, {}); };
    HttpServer first, second, third;
    std::string error;
    ASSERT_EQ(first.Start("127.0.0.1", 0, handler, {}, error), 0) << error;
    EXPECT_EQ(second.Start("127.0.0.1", first.Port(), handler, {}, error), -1);
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
    EXPECT_EQ(third.Start("not an address", 0, handler, {}, error), -1);
    EXPECT_NE(error.find("not an IP address"), std::string::npos) << error;
    first.Stop();
    first.Stop();
}

}  // namespace
}  // namespace kestrum::st2110::nmos
