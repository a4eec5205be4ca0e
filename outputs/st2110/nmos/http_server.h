// The node's HTTP listener on Boost.Beast: one I/O thread, a bounded number
// of connections, bounded request headers and bodies, an idle time-out, CORS
// headers on every answer, HEAD answered as GET without the body. Requests
// go to a handler (node_api.h) on the I/O thread. Errors of the network side
// are return codes and texts; nothing it meets escapes as an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "outputs/st2110/nmos/node_api.h"

namespace kestrum::st2110::nmos {

struct HttpLimits {
    std::size_t maxConnections = 16;  // more are closed at once
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxBodyBytes = 65536;  // larger: 413
    int idleTimeoutMs = 10000;         // a connection that sends nothing this long is closed
};

class HttpServer {
public:
    using Handler = std::function<ApiResponse(const ApiRequest&)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on `address` ("0.0.0.0" for every interface) and `port` (0: any
    // free one) and serves on its own thread. 0 when it listens, else -1 and
    // one line in `error`.
    int Start(const std::string& address, std::uint16_t port, Handler handler, const HttpLimits& limits,
              std::string& error);
    // Closes every connection and ends the thread; idempotent.
    void Stop();

    std::uint16_t Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrum::st2110::nmos
