#pragma once
// A plain HTTP/1.0 GET for small files from a server the game's settings name: bounded in
// size and in time, blocking (call it from a worker). Only "http://" addresses; anything it
// cannot vouch for (another status, an oversized or cut-short body) is a failure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

struct HttpUrl {
    std::string host;  // a name or a literal address, no user part
    int port = 80;
    std::string path = "/";  // begins with "/"
};

struct HttpLimits {
    std::size_t max_bytes = std::size_t{1} << 20;  // largest body accepted
    int timeout_ms = 10000;                        // the whole exchange, connection included
};

struct HttpResult {
    bool ok = false;     // status 200 and the whole body within the limits
    int status = 0;      // the server's status, 0 when none was read
    std::string body;    // empty unless ok
    std::string error;   // why it failed, in French
};

// "http://host[:port][/path]"; none for any other scheme, a user part, or characters that
// could change the request (blanks, control characters, quotes, backslashes).
[[nodiscard]] std::optional<HttpUrl> parse_http_url(std::string_view url);
// Whether `path` may go on a request line as it is.
[[nodiscard]] bool is_safe_http_path(std::string_view path);
[[nodiscard]] HttpResult http_get(const HttpUrl& url, const HttpLimits& limits = {});

}  // namespace engine::io
