/*
 * Serves HTTP by handing each parsed request to the owner's handler and writing back what it
 * returns. Start opens the acceptor and launches one thread, on which accepting, parsing, the
 * handler and writing all run. Accept creates a Session for a new connection; the Session
 * alternates Read and Reply until an error or a request without keep-alive closes it. Stop halts
 * the context, joins the thread and frees the state, in that order.
 */
#include "outputs/st2110/nmos/http_server.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrum::st2110::nmos {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

void AddCors(http::fields& fields) {
    fields.set(http::field::access_control_allow_origin, "*");
    fields.set(http::field::access_control_allow_methods, "GET, PUT, POST, PATCH, HEAD, OPTIONS, DELETE");
    fields.set(http::field::access_control_allow_headers, "Content-Type, Accept");
    fields.set(http::field::access_control_max_age, "3600");
}

}  // namespace

// Sessions and the pending accept refer to this object by address, so it stays in one place on the
// heap, owned by impl_.
struct HttpServer::Impl {
    // Declared before the context: the sessions it still holds when it is
    // destroyed count themselves out here.
    std::atomic<std::size_t> connections{0};
    std::atomic<std::uint16_t> port{0};
    Handler handler;
    HttpLimits limits;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;

    // Kept alive by the shared pointer inside its pending operation; when a handler ends without
    // starting another, the session is destroyed and the count drops.
    class Session : public std::enable_shared_from_this<Session> {
    public:
        Session(Impl& owner, tcp::socket socket) : owner_(owner), stream_(std::move(socket)) { ++owner_.connections; }
        ~Session() { --owner_.connections; }

        void Read() {
            // A parser serves one message, so each request gets a new one. buffer_ stays, since it
            // may already hold the start of the next request.
            parser_.emplace();
            parser_->header_limit(static_cast<std::uint32_t>(owner_.limits.maxHeaderBytes));
            parser_->body_limit(owner_.limits.maxBodyBytes);
            // Set once per request: waiting for it and reading it whole must fit in this time.
            stream_.expires_after(std::chrono::milliseconds(owner_.limits.idleTimeoutMs));
            http::async_read(
                stream_, buffer_, *parser_,
                [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
        }

    private:
        void OnRead(beast::error_code error) {
            // The two limit errors share the category tested below and would otherwise be answered
            // with 400. The connection is not kept, as the rest of the refused request may still
            // be unread.
            if (error == http::error::body_limit)
                return Reply(ErrorResponse(413, "Request body too large"), false, false);
            if (error == http::error::header_limit)
                return Reply(ErrorResponse(431, "Request header too large"), false, false);
            if (error) {
                // A request the parser refused gets a 400; a closed or idle
                // connection is just closed.
                if (error.category() == beast::error_code(http::error::bad_method).category() &&
                    error != http::error::end_of_stream && error != http::error::partial_message)
                    Reply(ErrorResponse(400, "Malformed HTTP request", error.message()), false, false);
                else
                    Close();
                return;
            }
            const auto& request = parser_->get();
            ApiRequest call{std::string(request.method_string()), std::string(request.target()), request.body()};
            // The handler runs on the I/O thread, so a slow one delays the other connections too.
            Reply(owner_.handler(call), request.keep_alive(), request.method() == http::verb::head);
        }

        void Reply(const ApiResponse& answer, bool keepAlive, bool head) {
            auto response = std::make_shared<http::response<http::string_body>>();
            response->result(static_cast<unsigned>(answer.status));
            response->version(11);
            response->set(http::field::server, "Kestrum");
            AddCors(*response);
            if (!answer.allow.empty()) response->set(http::field::allow, answer.allow);
            if (!answer.body.empty() || answer.status != 200)
                response->set(http::field::content_type, answer.contentType);
            response->keep_alive(keepAlive);
            response->body() = answer.body;
            response->prepare_payload();
            if (head) response->body().clear();  // the GET's Content-Length stays
            // Gives the write its own period; the one set by Read has been running since the
            // request was awaited.
            stream_.expires_after(std::chrono::milliseconds(owner_.limits.idleTimeoutMs));
            auto write = [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
                if (error || !keepAlive) return self->Close();
                self->Read();
            };
            // A HEAD answer announces a length but carries no body, so only the header is written,
            // and the split serializer stops there. It refers to the response, which write holds,
            // and must itself live until the write ends.
            if (head) {
                auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*response);
                serializer->split(true);
                http::async_write_header(
                    stream_, *serializer,
                    [write, serializer](beast::error_code error, std::size_t n) { write(error, n); });
            } else {
                http::async_write(stream_, *response, write);
            }
        }

        void Close() {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            stream_.socket().close(ignored);
        }

        Impl& owner_;
        beast::tcp_stream stream_;
        beast::flat_buffer buffer_;
        std::optional<http::request_parser<http::string_body>> parser_;
    };

    void Accept() {
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            // Ends the chain of accepts once the acceptor is cancelled or closed; other errors go
            // on to the next accept.
            if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!error) {
                // With the default of 16, the seventeenth simultaneous connection is closed
                // without an answer.
                if (connections.load() >= limits.maxConnections) {
                    beast::error_code ignored;
                    socket.close(ignored);
                } else {
                    std::make_shared<Session>(*this, std::move(socket))->Read();
                }
            }
            Accept();
        });
    }

    void Run() {
        // The network edge: whatever Asio or Beast throws ends the listener
        // with a line on stderr, never the process.
        try {
            io.run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "kestrum nmos node: the HTTP listener stopped: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "kestrum nmos node: the HTTP listener stopped\n");
        }
    }
};

HttpServer::HttpServer() = default;
HttpServer::~HttpServer() { Stop(); }

// Everything is built in a local Impl and moved to impl_ at the end. A failed call leaves impl_
// empty, so Start can be called again, for instance with another port.
int HttpServer::Start(const std::string& address, std::uint16_t port, Handler handler, const HttpLimits& limits,
                      std::string& error) {
    if (impl_) {
        error = "already listening";
        return -1;
    }
    try {
        auto impl = std::make_unique<Impl>();
        impl->handler = std::move(handler);
        impl->limits = limits;
        beast::error_code code;
        const asio::ip::address ip = asio::ip::make_address(address, code);
        if (code) {
            error = "'" + address + "' is not an IP address";
            return -1;
        }
        const tcp::endpoint endpoint(ip, port);
        impl->acceptor.open(endpoint.protocol(), code);
        // reuse_address has to precede bind. Each step is skipped after a failure, so code still
        // holds the first error.
        if (!code) impl->acceptor.set_option(asio::socket_base::reuse_address(true), code);
        if (!code) impl->acceptor.bind(endpoint, code);
        if (!code) impl->acceptor.listen(asio::socket_base::max_listen_connections, code);
        if (code) {
            error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + code.message();
            return -1;
        }
        // With port 0 the system chose the port; this reads the real one.
        impl->port = impl->acceptor.local_endpoint(code).port();
        // Queued before the thread starts, as io.run() returns at once when it has no work.
        impl->Accept();
        Impl* running = impl.get();
        impl->thread = std::thread([running] { running->Run(); });
        impl_ = std::move(impl);
        return 0;
    } catch (const std::exception& failure) {
        error = std::string("cannot start the HTTP listener: ") + failure.what();
        return -1;
    }
}

void HttpServer::Stop() {
    if (!impl_) return;
    // Stopping the context drops every session it holds without running
    // their handlers.
    impl_->io.stop();
    // The thread must be gone before impl_ is freed, since Run uses it. A handler must not call
    // Stop: the thread would join itself.
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_.reset();
}

std::uint16_t HttpServer::Port() const { return impl_ ? impl_->port.load() : 0; }

}  // namespace kestrum::st2110::nmos
