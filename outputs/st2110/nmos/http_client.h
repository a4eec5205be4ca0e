// One HTTP request to a registry on Boost.Beast, bounded in time: the
// registration's thin network side. Errors are return codes; nothing it
// meets escapes as an exception.
#pragma once

#include <string>

namespace kestrum::st2110::nmos {

// Sends `method` to `url` ("http://host:port/path") with a JSON `body` (none
// when empty) and waits at most `timeoutMs` for the whole exchange. The
// answer's status, or 0 when there was none (a bad URL, no connection, a
// time-out); the answer's body goes to `answer`.
int HttpExchange(const std::string& method, const std::string& url, const std::string& body, int timeoutMs,
                 std::string& answer);

}  // namespace kestrum::st2110::nmos
