/*
 * Fetches one resource over plain HTTP and returns its body only when the answer has status 200
 * and passes the length checks. A URL is first split into host, port and path; the request then
 * connects, sends and reads in that order on a non-blocking socket. The waits on that socket share
 * one deadline, so a server that trickles bytes cannot extend them by staying active. A refusal at
 * any step leaves a message in the result and `ok` unset.
 */
#include "engine/io/http_get.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstring>

namespace engine::io {

namespace {

// Limit on what may arrive before the blank line that ends the headers. It is tested after a whole
// read is appended, so the buffer can pass it by up to one read.
constexpr std::size_t MAX_HEADER_BYTES = 16 * 1024;

using Clock = std::chrono::steady_clock;

// Refuses spaces, control characters and bytes outside ASCII. A space or line break in the path
// would end the request line early and turn the rest into something else; other characters must
// come percent-encoded, as %20 for a space.
bool path_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    return c != '"' && c != '\\' && c != '<' && c != '>' && c != '#' && c != '`' && c != '{' && c != '}' && c != '|' &&
           c != '^';
}

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Owns the descriptor and closes it on every way out of the request. Copying is disabled because
// two owners would close the same number twice. A negative value stands for no connection and is
// left alone.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

// Whole milliseconds, rounded down, so less than one counts as none. Never negative, since poll
// would take a negative timeout as an endless wait.
int ms_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket is ready for `events`; false once the deadline has passed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    // A signal interrupts poll with EINTR; the remaining time is then computed afresh, so
    // interruptions do not lengthen the wait. poll also returns on an error or a hang-up, which
    // the caller's next socket call reports.
    for (;;) {
        const int left = ms_left(deadline);
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

int connect_to(const HttpUrl& url, Clock::time_point deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(url.port);
    if (::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        error = "adresse introuvable " + url.host;
        return -1;
    }
    int fd = -1;
    // Tries the addresses of the host in turn, IPv4 or IPv6, until one connects. They share the
    // deadline, so a slow one leaves less time for the next.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        int soerr = errno;
        if (soerr == EINPROGRESS && wait_for(fd, POLLOUT, deadline)) {
            // Being writable only means that the attempt has ended. SO_ERROR tells how: 0 for
            // connected, otherwise the reason for the failure.
            socklen_t len = sizeof(soerr);
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) == 0 && soerr == 0) break;
        }
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) error = "connexion impossible à " + url.host + ":" + port;
    return fd;
}

// send may take only part of the data, so what was accepted is cut from the front and the rest
// goes round again. MSG_NOSIGNAL makes a closed connection an error here instead of a signal that
// would end the process.
bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        if (!wait_for(fd, POLLOUT, deadline)) return false;
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Head {
    int status = 0;
    // Empty when the server announced no length; the end of the connection then marks the end of
    // the body.
    std::optional<std::size_t> length;
    bool chunked = false;
};

// Expects the text before the blank line, without it. Gives nullopt on a malformed status line or
// length; header lines without a colon are skipped.
std::optional<Head> parse_head(std::string_view head) {
    Head h;
    const size_t eol = head.find("\r\n");
    const std::string_view status_line = head.substr(0, eol);
    if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12) return std::nullopt;
    // In "HTTP/1.1 200 OK" the code starts at index 9, after eight characters and a space. The
    // size test above guarantees that its three characters exist.
    const std::string code(status_line.substr(9, 3));
    for (const char c : code) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    h.status = std::stoi(code);
    size_t at = eol == std::string_view::npos ? head.size() : eol + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Header names are compared in lower case, as HTTP ignores their case.
        const std::string name = lower(line.substr(0, colon));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (name == "content-length") {
            // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit size. A sign
            // or any other non-digit is refused below.
            if (value.empty() || value.size() > 18) return std::nullopt;
            std::size_t n = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') return std::nullopt;
                n = n * 10 + static_cast<std::size_t>(c - '0');
            }
            h.length = n;
        } else if (name == "transfer-encoding" && lower(value) != "identity") {
            h.chunked = true;
        }
    }
    return h;
}

}  // namespace

bool is_safe_http_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    for (const char c : path) {
        if (!path_char(c)) return false;
    }
    return true;
}

std::optional<HttpUrl> parse_http_url(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    const size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    HttpUrl out;
    out.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    std::string_view host = authority;
    std::string_view port;
    bool has_port = false;
    if (!authority.empty() && authority.front() == '[') {
        // A literal IPv6 address.
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets are dropped here and put back by http_get for the Host header. They are
        // needed in the URL because the address itself contains colons.
        host = authority.substr(1, close - 1);
        for (const char c : host) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
        }
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            has_port = true;
        }
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            has_port = true;
        }
        for (const char c : host) {
            if (!host_char(c)) return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    out.host = std::string(host);
    if (has_port) {
        // Five digits at most keep the number within an int; the range test then refuses values
        // such as 70000. A colon with no port after it is refused too.
        if (port.empty() || port.size() > 5) return std::nullopt;
        int p = 0;
        for (const char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return std::nullopt;
        out.port = p;
    }
    if (!is_safe_http_path(out.path)) return std::nullopt;
    return out;
}

HttpResult http_get(const HttpUrl& url, const HttpLimits& limits) {
    HttpResult result;
    // The structure can be filled without parse_http_url, so the path is checked again before it
    // goes into the request.
    if (!is_safe_http_path(url.path) || url.host.empty()) {
        result.error = "adresse refusée";
        return result;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.timeout_ms);
    const Socket sock(connect_to(url, deadline, result.error));
    if (sock.fd() < 0) return result;
    const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    // HTTP/1.0 with "Connection: close" asks for a plain body that ends with the connection, which
    // is the only form read below.
    const std::string request = "GET " + url.path + " HTTP/1.0\r\nHost: " + host + ":" + std::to_string(url.port) +
                                "\r\nAccept: image/png\r\nConnection: close\r\n\r\n";
    if (!send_all(sock.fd(), request, deadline)) {
        result.error = "envoi de la requête impossible ou trop lent";
        return result;
    }
    std::string data;
    std::optional<Head> head;
    std::size_t body_start = 0;
    char buffer[16384];
    for (;;) {
        if (!wait_for(sock.fd(), POLLIN, deadline)) {
            result.error = "serveur trop lent";
            return result;
        }
        const ssize_t n = ::recv(sock.fd(), buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) {
            result.error = "lecture interrompue";
            return result;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (!head) {
            // The blank line can be split between two reads, so the search covers all the data
            // received so far, not just the last block.
            const size_t end = data.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (data.size() > MAX_HEADER_BYTES) {
                    result.error = "en-têtes trop longs";
                    return result;
                }
                continue;
            }
            head = parse_head(std::string_view(data).substr(0, end));
            if (!head) {
                result.error = "réponse illisible";
                return result;
            }
            result.status = head->status;
            // Skips the four characters of the blank line; body bytes that came in the same read
            // are already in `data`.
            body_start = end + 4;
            if (head->status != 200) {
                result.error = "statut " + std::to_string(head->status);
                return result;
            }
            if (head->chunked) {
                result.error = "réponse en morceaux refusée";
                return result;
            }
            // An announced length over the limit ends the request before more of the body is read.
            // The check further down covers answers that announce none.
            if (head->length && *head->length > limits.max_bytes) {
                result.error = "réponse trop grosse";
                return result;
            }
        }
        const std::size_t body = data.size() - body_start;
        if (body > limits.max_bytes) {
            result.error = "réponse trop grosse";
            return result;
        }
        // With a known length there is no need to wait for the server to close the connection.
        if (head->length && body >= *head->length) break;
    }
    if (!head) {
        result.error = "réponse incomplète";
        return result;
    }
    std::string body = data.substr(body_start);
    // A connection closed after 60 of 100 announced bytes is reported as truncated. The last read
    // can also bring bytes beyond the length, and that answer is refused as well.
    if (head->length && body.size() != *head->length) {
        result.error = body.size() < *head->length ? "réponse tronquée" : "réponse plus longue qu'annoncée";
        return result;
    }
    result.ok = true;
    result.body = std::move(body);
    return result;
}

}  // namespace engine::io
