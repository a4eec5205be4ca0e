/*
 * Performs one blocking HTTP/1.1 exchange over a connection made for that call alone. HttpExchange
 * splits the URL, resolves the host and then chains connect, write and read as asynchronous steps,
 * which run on the calling thread inside io.run(). Each step starts the next only on success, so a
 * failure anywhere ends the chain with the status still 0 and the answer empty.
 */
#include "outputs/st2110/nmos/http_client.h"

#include <chrono>
#include <exception>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrum::st2110::nmos {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct UrlParts {
    std::string host, port, target;
};

// After the scheme, reg:8010/x splits into reg, 8010 and /x, while plain reg gives port 80 and
// target /. Another scheme, an empty host or an empty port is refused.
bool SplitUrl(const std::string& url, UrlParts& parts) {
    constexpr std::string_view kScheme = "http://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) return false;
    const std::string rest = url.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    parts.target = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = authority.rfind(':');
    parts.host = authority.substr(0, colon);
    parts.port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    return !parts.host.empty() && !parts.port.empty();
}

}  // namespace

int HttpExchange(const std::string& method, const std::string& url, const std::string& body, int timeoutMs,
                 std::string& answer) {
    answer.clear();
    UrlParts parts;
    if (!SplitUrl(url, parts)) return 0;
    // The network edge: whatever Asio or Beast throws is no answer.
    try {
        asio::io_context io;
        asio::ip::tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        beast::error_code error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        const auto endpoints = resolver.resolve(parts.host, parts.port, error);
        if (error) return 0;
        // An absolute time set once, so connect, write and read share it instead of each getting
        // the full period.
        stream.expires_at(deadline);
        int status = 0;
        stream.async_connect(endpoints, [&](beast::error_code connected, const auto&) {
            if (connected) return;
            // Shared, because the request must outlive the asynchronous write; the handler's copy
            // holds it until then.
            auto request =
                std::make_shared<http::request<http::string_body>>(http::string_to_verb(method), parts.target, 11);
            request->set(http::field::host, parts.host);
            request->set(http::field::user_agent, "Kestrum");
            if (!body.empty()) request->set(http::field::content_type, "application/json");
            request->body() = body;
            // Sets Content-Length from the body, so it comes after the body is assigned.
            request->prepare_payload();
            http::async_write(stream, *request, [&, request](beast::error_code written, std::size_t) {
                if (written) return;
                auto buffer = std::make_shared<beast::flat_buffer>();
                auto response = std::make_shared<http::response<http::string_body>>();
                http::async_read(stream, *buffer, *response,
                                 [&, buffer, response](beast::error_code read, std::size_t) {
                                     if (read) return;
                                     // Reached only with a complete response; a 404 is returned as
                                     // 404, not as a failure.
                                     status = static_cast<int>(response->result_int());
                                     answer = response->body();
                                 });
            });
        });
        // Returns once no step is left. The handlers refer to locals of this function and run only
        // in here.
        io.run();
        beast::error_code ignored;
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        return status;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace kestrum::st2110::nmos
