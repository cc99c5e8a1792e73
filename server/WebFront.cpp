/*
 * Accepts TCP connections on one listening socket, optionally with TLS 1.3, and reads each
 * HTTP/1.0 or 1.1 request within byte, line and time limits. Each request is then either answered
 * with a 301 to HTTPS in redirect mode, or rewritten and forwarded over a fresh Unix-domain
 * connection to the backend path, with the backend's answer relayed under a rewritten head. start
 * binds and runs acceptLoop on its own thread, which starts one detached thread per client running
 * serve and then serveRequests. The clients_ set (under mutex_) and the active_ counter let stop
 * wake every connection and wait for them. tls_ and redirectTo_ are read by connection threads
 * without a lock, so they are set before start.
 */
#include "server/WebFront.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace server {

using Clock = std::chrono::steady_clock;

namespace {

// Waits until fd is ready for `events` or the deadline passes: 1 ready, -2 deadline, -1 error.
int waitFor(int fd, short events, Clock::time_point deadline) {
    // The deadline is rechecked on every pass. Each poll waits at most 60000 ms, so the
    // millisecond count fits in an int. A poll that times out before the deadline just loops, and
    // EINTR is retried.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return -2;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r > 0) return 1;
    }
}

// Waits until fd is readable or the deadline passes; then recv. -2: deadline passed.
ssize_t recvBefore(int fd, char* buf, std::size_t size, Clock::time_point deadline) {
    // The -2 and -1 results of waitFor pass through unchanged; otherwise recv's own result is
    // returned, so 0 means the peer closed.
    for (;;) {
        int w = waitFor(fd, POLLIN, deadline);
        if (w != 1) return w;
        ssize_t n = ::recv(fd, buf, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// Used on blocking sockets: the SO_SNDTIMEO set in acceptLoop makes a stalled send fail instead of
// hanging. MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // includes the send timeout
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One retry step of a non-blocking TLS call: waits for what it wants. 1 retry, -2 deadline, -1 failed.
int tlsRetry(SSL* ssl, int fd, int result, Clock::time_point deadline) {
    // SSL_get_error tells which direction TLS is waiting for. Every other outcome, a closed
    // connection included, counts as failed.
    int e = SSL_get_error(ssl, result);
    if (e == SSL_ERROR_WANT_READ) return waitFor(fd, POLLIN, deadline);
    if (e == SSL_ERROR_WANT_WRITE) return waitFor(fd, POLLOUT, deadline);
    return -1;
}

// Empties this thread's whole OpenSSL error queue and joins the messages with "; ". The result is
// empty when nothing was queued.
std::string tlsErrorText() {
    std::string out;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        out += (out.empty() ? "" : "; ") + std::string(buf);
    }
    return out;
}

// 31536000 seconds is 365 days. It is added only to answers sent over TLS.
constexpr const char* kHsts = "Strict-Transport-Security: max-age=31536000\r\n";

// ASCII letters only; other bytes, UTF-8 included, are left as they are.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// Only spaces and tabs are stripped; an all-blank string gives an empty one.
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Splits a comma list and compares trimmed, lowercased items. For example, "Keep-Alive, Close"
// gives "keep-alive" and "close", so a search for "close" matches. `token` must already be
// lowercase. Because the loop runs while p <= size, a trailing empty item is also checked, and the
// loop ends once p passes the end.
bool hasToken(const std::string& value, const char* token) {
    std::string v = lower(value);
    std::size_t p = 0;
    while (p <= v.size()) {
        std::size_t e = v.find(',', p);
        if (e == std::string::npos) e = v.size();
        if (trim(v.substr(p, e - p)) == token) return true;
        p = e + 1;
    }
    return false;
}

}  // namespace

// A client connection, plain or TLS. The TLS socket is non-blocking; every wait has a deadline.
class WebPeer {
public:
    // Owns ssl, which the destructor frees, but not fd, which the connection thread closes.
    // sendTimeoutMs_ is used only on the TLS path.
    WebPeer(int fd, SSL* ssl, int sendTimeoutMs) : fd_(fd), ssl_(ssl), sendTimeoutMs_(sendTimeoutMs) {}
    ~WebPeer() {
        if (ssl_) SSL_free(ssl_);
    }
    WebPeer(const WebPeer&) = delete;
    WebPeer& operator=(const WebPeer&) = delete;

    bool tls() const { return ssl_ != nullptr; }

    // As recvBefore: bytes read, 0 at the end, -1 on an error, -2 when the deadline passed.
    ssize_t recv(char* buf, std::size_t size, Clock::time_point deadline) {
        // Plain connections use a blocking socket guarded by poll. For TLS, the error queue is
        // cleared before each SSL_read so that SSL_get_error judges only that call.
        if (!ssl_) return recvBefore(fd_, buf, size, deadline);
        for (;;) {
            ERR_clear_error();
            // SSL_read takes an int length, so the size is capped at INT_MAX.
            int n = SSL_read(ssl_, buf, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
            if (n > 0) return n;
            // A TLS close is the end of the stream. With SSL_OP_IGNORE_UNEXPECTED_EOF set in
            // useTls, a TCP close without close_notify also ends up here.
            if (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN) return 0;
            int w = tlsRetry(ssl_, fd_, n, deadline);
            if (w != 1) return w;
        }
    }

    bool send(const char* data, std::size_t size) {
        if (!ssl_) return sendAll(fd_, data, size);
        // The deadline is renewed after every successful write. A slow client that keeps taking
        // data is therefore kept, and only a stall of sendTimeoutMs_ fails the send.
        auto deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
        while (size > 0) {
            ERR_clear_error();
            std::size_t written = 0;
            int r = SSL_write_ex(ssl_, data, size, &written);
            if (r == 1) {
                data += written;
                size -= written;
                deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
                continue;
            }
            // tlsRetry waits for whichever direction TLS asks for, since a write may first need to
            // read.
            if (tlsRetry(ssl_, fd_, r, deadline) != 1) return false;
        }
        return true;
    }

    // Sends nothing more: TLS says so first, then the socket's sending half closes.
    void closeWrite() {
        // The result of SSL_shutdown is not awaited. SHUT_WR then lets the peer see the end while
        // the socket stays open for reading, which the drain in refuse relies on.
        if (ssl_) {
            ERR_clear_error();
            SSL_shutdown(ssl_);
        }
        ::shutdown(fd_, SHUT_WR);
    }

private:
    int fd_;
    SSL* ssl_;
    int sendTimeoutMs_;
};

namespace {

// An answer that ends the connection (errors and redirects).
void refuse(WebPeer& client, int status, const char* reason, const char* text, const std::string& extraHead = {}) {
    // extraHead must end in CRLF, as the Location line from redirect does. Connection: close tells
    // the peer that nothing follows.
    std::string body = std::string(text) + "\n";
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extraHead +
                      (client.tls() ? kHsts : "") +
                      "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
    // A failed send is ignored; closeWrite and the drain still run.
    client.send(out.data(), out.size());
    // Let the answer reach the peer before the close: stop sending, then throw away (not keep)
    // what it still sends, for a short while.
    client.closeWrite();
    // Closing a socket with unread input can make TCP reset the connection and lose the answer.
    // The drain therefore reads until EOF, an error, 1 MiB or 500 ms in total, whichever comes
    // first.
    char sink[4096];
    auto until = Clock::now() + std::chrono::milliseconds(500);
    std::size_t dropped = 0;
    while (dropped < 1024 * 1024) {
        ssize_t n = client.recv(sink, sizeof sink, until);
        if (n <= 0) break;
        dropped += static_cast<std::size_t>(n);
    }
}

// Headers stay in the order they arrived, and duplicates are kept.
struct Head {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;  // name as sent, value trimmed
};

// Only ASCII letters, digits, dots and dashes pass.
bool plainHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// 301 to the same host and path over https on `httpsPort`; the request's body is not read.
void redirect(WebPeer& client, const Head& h, std::uint16_t httpsPort) {
    // Every Host header is counted; zero or several of them give a 400.
    std::string host;
    int hosts = 0;
    for (auto& [name, value] : h.headers)
        if (lower(name) == "host") {
            host = value;
            ++hosts;
        }
    // The name without its port: a bracketed IPv6 address or letters, digits, dots and dashes.
    std::string name;
    // A bracketed name is kept only when every character after '[' up to the first ']' is hex, ':'
    // or '.'. For example, "[::1]:8080" gives "[::1]", while "[::1" gives an empty name and a 400.
    // Otherwise the text before the first ':' is used, so "example.com:80" gives "example.com".
    // Any other character empties it, so the Location header never carries control or separator
    // bytes.
    if (!host.empty() && host[0] == '[') {
        std::size_t close = host.find(']');
        if (close != std::string::npos &&
            host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == close)
            name = host.substr(0, close + 1);
    } else {
        name = host.substr(0, host.find(':'));
        for (char c : name)
            if (!plainHostChar(c)) name.clear();
    }
    if (hosts != 1 || name.empty()) return refuse(client, 400, "Bad Request", "Geçersiz Host başlığı");
    // Only the path and query go along, and only when they are printable.
    std::string target = h.target;
    // Targets that do not begin with '/', such as an absolute URL or "*", become "/". Any byte up
    // to and including space, or from DEL up, gives a 400.
    if (target.empty() || target[0] != '/') target = "/";
    for (unsigned char c : target)
        if (c <= 0x20 || c >= 0x7f) return refuse(client, 400, "Bad Request", "Geçersiz istek");
    std::string location = "https://" + name + (httpsPort == 443 ? "" : ":" + std::to_string(httpsPort)) + target;
    refuse(client, 301, "Moved Permanently", "Bu adres yalnızca HTTPS ile açılır", "Location: " + location + "\r\n");
}

}  // namespace

// No socket is made here; start does that.
WebFront::WebFront(std::string backendPath, WebLimits limits) : backend_(std::move(backendPath)), limits_(limits) {}

// stop waits until no connection thread is active, so freeing tls_ afterwards cannot pull it from
// under a handshake.
WebFront::~WebFront() {
    stop();
    if (tls_) SSL_CTX_free(tls_);
}

// The new context is built in full before it replaces tls_, so a throw leaves any earlier context
// in use. fail frees the half-built one and adds the queued OpenSSL reasons to the message.
void WebFront::useTls(const std::string& certFile, const std::string& keyFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) throw std::runtime_error("TLS başlatılamadı: " + tlsErrorText());
    auto fail = [ctx](const std::string& what) {
        std::string reason = tlsErrorText();
        SSL_CTX_free(ctx);
        throw std::runtime_error(what + (reason.empty() ? "" : " (" + reason + ")"));
    };
    // TLS 1.3 only: older clients fail the handshake in serve and are closed.
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    // A peer that closes without saying so just ends its connection.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // Cleared so that fail reports only the errors from loading these files.
    ERR_clear_error();
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1)
        fail(certFile + ": sertifika zinciri okunamadı");
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        fail(keyFile + ": özel anahtar okunamadı");
    if (SSL_CTX_check_private_key(ctx) != 1) fail(keyFile + ": özel anahtar " + certFile + " sertifikasına uymuyor");
    if (tls_) SSL_CTX_free(tls_);
    tls_ = ctx;
}

// Any nonzero port switches serveRequests to redirect mode once a head is parsed; 0 keeps
// forwarding.
void WebFront::redirectToHttps(std::uint16_t httpsPort) { redirectTo_ = httpsPort; }

bool WebFront::start(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* ai = nullptr;
    // Only the first address that getaddrinfo returns is tried. With port 0 the kernel picks one,
    // and getsockname below reads it back into port_.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &ai) != 0) return false;
    int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A socket, bind or listen failure closes the socket and returns false, and no thread is
    // started.
    bool ok = fd >= 0 && ::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    ::freeaddrinfo(ai);
    if (!ok) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listenfd_ = fd;
    // The acceptor runs until accept4 fails because stop shut the listening socket.
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void WebFront::stop() {
    // The exchange lets only the first call act; later calls, the destructor's included, return at
    // once.
    if (stopped_.exchange(true)) return;
    // The steps run in order. Shutting the listening socket wakes accept4, and joining the
    // acceptor means no client is added after that. Shutting every client socket wakes reads
    // blocked in poll or recv. Waiting for active_ to reach 0 follows. The listening descriptor is
    // closed last, once no thread can still use it.
    if (listenfd_ >= 0) ::shutdown(listenfd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    while (active_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (listenfd_ >= 0) ::close(listenfd_);
    listenfd_ = -1;
}

void WebFront::acceptLoop() {
    while (!stopped_) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        int fd = ::accept4(listenfd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // EINTR and ECONNABORTED are retried at once. Running out of descriptors waits 50 ms
            // so the loop does not spin. Any other error ends the loop.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;  // shut down
        }
        // Stays empty for families other than IPv4 and IPv6. This text becomes the last
        // X-Forwarded-For entry.
        char host[INET6_ADDRSTRLEN] = "";
        if (from.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, host, sizeof host);
        else if (from.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, host, sizeof host);
        // For example, 2500 ms gives 2 s and 500000 µs.
        timeval tv{limits_.requestTimeoutMs / 1000, (limits_.requestTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // active_ counts connections being served. The plain-HTTP 503 goes through refuse on this
        // thread, so accepting pauses until that send and its 500 ms drain end.
        if (active_.load() >= limits_.maxConnections) {
            if (!tls_) {  // a TLS client would take the answer for garbage: it is just closed
                WebPeer client(fd, nullptr, limits_.requestTimeoutMs);
                refuse(client, 503, "Service Unavailable", "Sunucu meşgul, lütfen tekrar deneyin");
            }
            ::close(fd);
            continue;
        }
        {
            // Checked under the same mutex that stop uses, so a connection accepted after stop
            // began is closed rather than served.
            std::lock_guard lock(mutex_);
            if (stopped_) {
                ::close(fd);
                return;
            }
            clients_.insert(fd);
        }
        // Raised before the thread starts and lowered only after the close, so stop's wait covers
        // the thread's whole use of fd.
        ++active_;
        // host is a local array, so the thread gets its own string copy.
        std::thread([this, fd, peer = std::string(host)] {
            serve(fd, peer);
            {
                std::lock_guard lock(mutex_);
                clients_.erase(fd);
            }
            ::close(fd);
            --active_;
        }).detach();
    }
}

void WebFront::serve(int fd, std::string peer) {
    if (!tls_) {
        WebPeer client(fd, nullptr, limits_.requestTimeoutMs);
        return serveRequests(client, peer);
    }
    // The handshake within the request deadline; a client that does not speak TLS is closed.
    int flags = ::fcntl(fd, F_GETFL, 0);
    SSL* ssl = SSL_new(tls_);
    if (!ssl || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || SSL_set_fd(ssl, fd) != 1) {
        if (ssl) SSL_free(ssl);
        return;
    }
    // Made before the handshake so ssl is freed on every return below.
    WebPeer client(fd, ssl, limits_.requestTimeoutMs);
    auto deadline = Clock::now() + std::chrono::milliseconds(limits_.requestTimeoutMs);
    // Bytes that are not TLS make SSL_accept fail, and the connection ends without an answer.
    for (;;) {
        ERR_clear_error();
        int r = SSL_accept(ssl);
        if (r == 1) break;
        if (tlsRetry(ssl, fd, r, deadline) != 1) return;
    }
    serveRequests(client, peer);
}

void WebFront::serveRequests(WebPeer& client, const std::string& peer) {
    std::string buf;  // received, not yet handled: never more than one head, one body and one read
    bool eof = false;
    char chunk[16384];
    auto idleUntil = Clock::now() + std::chrono::milliseconds(limits_.idleTimeoutMs);
    for (;;) {
        // The head, within its size and the request's deadline.
        bool started = !buf.empty();
        auto deadline = started ? Clock::now() + std::chrono::milliseconds(limits_.requestTimeoutMs) : idleUntil;
        std::size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            // Checked before each read, so buf can pass maxHeadBytes by at most one 16384-byte
            // read before the refusal.
            if (buf.size() > limits_.maxHeadBytes) return refuse(client, 431, "Request Header Fields Too Large", "İstek başlığı çok büyük");
            // Any partial request left at the peer's end is dropped.
            if (eof) return;  // the peer stopped in the middle of a request, or had nothing more
            ssize_t n = client.recv(chunk, sizeof chunk, deadline);
            if (n == -2) {
                if (started) refuse(client, 408, "Request Timeout", "İstek zamanında tamamlanmadı");
                return;
            }
            if (n < 0) return;
            if (n == 0) {
                eof = true;
                continue;
            }
            if (!started) {
                started = true;
                deadline = Clock::now() + std::chrono::milliseconds(limits_.requestTimeoutMs);
            }
            buf.append(chunk, static_cast<std::size_t>(n));
        }
        // Covers a head whose end arrived in the same read that took it past the limit.
        if (headEnd + 4 > limits_.maxHeadBytes) return refuse(client, 431, "Request Header Fields Too Large", "İstek başlığı çok büyük");

        Head h;
        {
            std::size_t p = 0;
            bool first = true;
            // Lines end at CRLF; the last one ends at headEnd.
            while (p < headEnd) {
                std::size_t e = buf.find("\r\n", p);
                if (e == std::string::npos || e > headEnd) e = headEnd;
                std::string line = buf.substr(p, e - p);
                p = e + 2;
                if (first) {
                    first = false;
                    // The method ends at the first space and the version begins after the last, so
                    // the target is everything between them. A line with one space or none gives a
                    // 400.
                    std::size_t a = line.find(' '), b = line.rfind(' ');
                    if (a == std::string::npos || b == a) return refuse(client, 400, "Bad Request", "Geçersiz istek");
                    h.method = line.substr(0, a);
                    h.target = line.substr(a + 1, b - a - 1);
                    h.version = line.substr(b + 1);
                    if (h.version != "HTTP/1.1" && h.version != "HTTP/1.0")
                        return refuse(client, 505, "HTTP Version Not Supported", "Desteklenmeyen HTTP sürümü");
                    continue;
                }
                // A line without ':' or starting with ':' gives a 400. At most maxHeaderLines
                // header lines are taken.
                std::size_t colon = line.find(':');
                if (colon == std::string::npos || colon == 0) return refuse(client, 400, "Bad Request", "Geçersiz başlık satırı");
                if (static_cast<int>(h.headers.size()) >= limits_.maxHeaderLines)
                    return refuse(client, 431, "Request Header Fields Too Large", "Çok fazla başlık satırı");
                h.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
            }
        }
        long long contentLength = 0;
        bool haveLength = false, closeAfter = h.version == "HTTP/1.0", chunked = false;
        std::string forwardedFor;
        for (auto& [name, value] : h.headers) {
            std::string n = lower(name);
            if (n == "content-length") {
                // Digits only, and at most 18 of them, so std::stoll cannot overflow. Repeated
                // headers must agree in value: "5" and "05" pass, while "5" and "6" give a 400.
                if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
                    return refuse(client, 400, "Bad Request", "Geçersiz Content-Length");
                long long v = std::stoll(value);
                if (haveLength && v != contentLength) return refuse(client, 400, "Bad Request", "Geçersiz Content-Length");
                contentLength = v;
                haveLength = true;
            } else if (n == "transfer-encoding") {
                // Set by any Transfer-Encoding header, whatever its value.
                chunked = true;
            } else if (n == "connection") {
                // HTTP/1.0 closes by default. A keep-alive token undoes that only for 1.0, while
                // close always sets it for 1.1.
                if (hasToken(value, "close")) closeAfter = true;
                if (hasToken(value, "keep-alive") && h.version == "HTTP/1.0") closeAfter = false;
            } else if (n == "x-forwarded-for") {
                // Several X-Forwarded-For headers are joined in order; the peer is appended later.
                forwardedFor = forwardedFor.empty() ? value : forwardedFor + ", " + value;
            }
        }
        // Redirect mode answers right after the head; any body is never read, and refuse ends the
        // connection.
        if (redirectTo_) return redirect(client, h, redirectTo_);
        // Bodies come with their length; a coded (chunked) body could run without end.
        if (chunked) return refuse(client, 411, "Length Required", "İstek gövdesi uzunluğuyla gönderilmeli");
        if (static_cast<unsigned long long>(contentLength) > limits_.maxBodyBytes)
            return refuse(client, 413, "Payload Too Large", "İstek gövdesi çok büyük");

        // need is the byte count of this whole request in buf. For example, headEnd 100 and
        // Content-Length 20 give 124. Reads are capped at what is still missing, and any bytes
        // past need stay for the next request.
        std::size_t need = headEnd + 4 + static_cast<std::size_t>(contentLength);
        while (buf.size() < need) {
            if (eof) return;
            ssize_t n = client.recv(chunk, std::min(sizeof chunk, need - buf.size()), deadline);
            if (n == -2) return refuse(client, 408, "Request Timeout", "İstek zamanında tamamlanmadı");
            if (n < 0) return;
            if (n == 0) {
                eof = true;
                continue;
            }
            buf.append(chunk, static_cast<std::size_t>(n));
        }

        // The request as the library gets it: one per local connection, hop-by-hop headers
        // dropped, the caller's address added.
        std::string req = h.method + " " + h.target + " HTTP/1.1\r\n";
        for (auto& [name, value] : h.headers) {
            std::string n = lower(name);
            if (n == "connection" || n == "keep-alive" || n == "proxy-connection" || n == "te" || n == "upgrade" ||
                n == "x-forwarded-for")
                continue;
            req += name + ": " + value + "\r\n";
        }
        // For example, a forwarded list "A" and peer "B" give "A, B".
        req += "X-Forwarded-For: " + (forwardedFor.empty() ? peer : forwardedFor + ", " + peer) + "\r\n";
        req += "Connection: close\r\n\r\n";
        req.append(buf, headEnd + 4, static_cast<std::size_t>(contentLength));
        // What remains belongs to the next pipelined request, so its head wait starts with the
        // request deadline.
        buf.erase(0, need);

        int b = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path is cut to fit sun_path with room for the terminating zero. A connect failure
        // gives a 502 and ends the client connection.
        std::strncpy(addr.sun_path, backend_.c_str(), sizeof addr.sun_path - 1);
        if (b < 0 || ::connect(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (b >= 0) ::close(b);
            return refuse(client, 502, "Bad Gateway", "Web sunucusu yanıt vermiyor");
        }
        bool keepAlive = !closeAfter;
        bool ok = sendAll(b, req.data(), req.size());
        // The answer's head is rewritten for this connection; its body goes through as it comes.
        std::string resp;
        std::size_t respHead = std::string::npos;
        // One budget for the whole answer, head and body: three request timeouts, so 10000 ms
        // gives 30 s.
        auto answerBy = Clock::now() + std::chrono::milliseconds(limits_.requestTimeoutMs * 3);
        while (ok && respHead == std::string::npos && resp.size() < 64 * 1024) {
            ssize_t n = recvBefore(b, chunk, sizeof chunk, answerBy);
            if (n <= 0) break;
            resp.append(chunk, static_cast<std::size_t>(n));
            respHead = resp.find("\r\n\r\n");
        }
        // No head within 64 KiB or within the time gives a 502, and whatever was read is dropped.
        if (respHead == std::string::npos) {
            ::close(b);
            return refuse(client, 502, "Bad Gateway", "Web sunucusu yanıt vermiyor");
        }
        std::string head;
        bool lengthKnown = false;
        {
            std::size_t p = 0;
            // The status line has no ':', so its lowered whole never matches and it is kept.
            // Connection and Keep-Alive lines are dropped, and all others pass through.
            while (p < respHead) {
                std::size_t e = resp.find("\r\n", p);
                if (e == std::string::npos || e > respHead) e = respHead;
                std::string line = resp.substr(p, e - p);
                p = e + 2;
                std::string n = lower(line.substr(0, line.find(':')));
                if (n == "connection" || n == "keep-alive") continue;
                if (n == "content-length") lengthKnown = true;
                head += line + "\r\n";
            }
        }
        // Without Content-Length the client can find the end of the answer only by the close.
        if (!lengthKnown) keepAlive = false;  // its end is the end of the connection
        if (client.tls()) head += kHsts;
        head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        // First the head, then the body bytes already read with it. The rest follows as it comes,
        // until the backend closes, an error occurs or answerBy passes.
        ok = client.send(head.data(), head.size()) &&
             client.send(resp.data() + respHead + 4, resp.size() - respHead - 4);
        while (ok) {
            ssize_t n = recvBefore(b, chunk, sizeof chunk, answerBy);
            if (n <= 0) break;
            ok = client.send(chunk, static_cast<std::size_t>(n));
        }
        ::close(b);
        // When the connection stays open, the next request gets a fresh idle deadline.
        if (!ok || !keepAlive) return;
        idleUntil = Clock::now() + std::chrono::milliseconds(limits_.idleTimeoutMs);
    }
}

}  // namespace server
