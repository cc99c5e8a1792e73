#include "wire/Client.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wire {
namespace {

// Bytes that fit in one TCP segment on any path (the segment size every host must accept).
constexpr std::size_t kOneSegment = 536;

std::string where(const Endpoint& e) { return e.host + ":" + std::to_string(e.port); }

// Waits for `events` on fd; returns the events seen, 0 on timeout. Retries on EINTR with the
// time left.
short waitFor(int fd, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        int left = timeoutMs < 0 ? -1
                                 : static_cast<int>(std::max<long long>(
                                       0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        int r = ::poll(&p, 1, left);
        if (r > 0) return p.revents ? p.revents : events;
        if (r == 0) return 0;
        if (errno != EINTR) throw Error(std::string("poll failed: ") + std::strerror(errno));
    }
}

// Bounds the blocking calls of `option` (SO_SNDTIMEO, which also bounds connect, or SO_RCVTIMEO)
// to `ms`; a negative `ms` waits without end, 0 gives up at once as poll would.
void setTimeout(int fd, int option, int ms) {
    timeval tv{};
    if (ms > 0) tv = timeval{ms / 1000, (ms % 1000) * 1000};
    else if (ms == 0) tv.tv_usec = 1;
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Blocking connect bounded by SO_SNDTIMEO: the socket's own time-outs save a poll per call.
// Returns the connected socket or -1 with `err` set.
int connectOne(const addrinfo* ai, int timeoutMs, int& err, bool& timedOut) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    setTimeout(fd, SO_SNDTIMEO, timeoutMs);
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    err = errno;
    if (err == EINTR) {
        // A signal cut the wait short; the connection goes on being made, so wait for its outcome.
        short seen = waitFor(fd, POLLOUT, timeoutMs);
        if (seen && !(seen & (POLLERR | POLLHUP))) return fd;
        int soErr = 0;
        socklen_t len = sizeof soErr;
        if (seen) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        err = !seen ? EINPROGRESS : soErr != 0 ? soErr : ECONNREFUSED;
    }
    if (err == EINPROGRESS) {  // what connect says when SO_SNDTIMEO runs out
        timedOut = true;
        err = ETIMEDOUT;
    }
    ::close(fd);
    return -1;
}

}  // namespace

Client::Client() = default;

Client::~Client() { close(); }

bool Client::connected() const { return fd_ >= 0; }

void Client::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    helloSent_ = false;
    helloReceived_ = false;
    noDelay_ = false;
    decoder_ = FrameDecoder();
    tls_.reset();
}

void Client::fail(const std::string& text) {
    close();
    throw Error(text);
}

void Client::connect(const Endpoint& e) {
    close();
    endpoint_ = e;
    if (e.host.empty()) throw Error("No server host given");
    int err = 0;
    bool timedOut = false;
    int fd = -1;
    // Literal addresses skip the resolver.
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    addrinfo literal{};
    literal.ai_socktype = SOCK_STREAM;
    if (::inet_pton(AF_INET, e.host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(e.port);
        literal.ai_family = AF_INET;
        literal.ai_addr = reinterpret_cast<sockaddr*>(&v4);
        literal.ai_addrlen = sizeof v4;
        fd = connectOne(&literal, e.connectTimeoutMs, err, timedOut);
    } else if (::inet_pton(AF_INET6, e.host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(e.port);
        literal.ai_family = AF_INET6;
        literal.ai_addr = reinterpret_cast<sockaddr*>(&v6);
        literal.ai_addrlen = sizeof v6;
        fd = connectOne(&literal, e.connectTimeoutMs, err, timedOut);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        std::string port = std::to_string(e.port);
        int rc = ::getaddrinfo(e.host.c_str(), port.c_str(), &hints, &list);
        if (rc != 0) throw Error("Unknown host \"" + e.host + "\": " + ::gai_strerror(rc));
        for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) fd = connectOne(ai, e.connectTimeoutMs, err, timedOut);
        ::freeaddrinfo(list);
    }
    if (fd < 0) {
        if (timedOut && err == ETIMEDOUT)
            throw Error("Connection timed out after " + std::to_string(e.connectTimeoutMs) + " ms (" + where(e) + ")");
        throw Error(std::string(std::strerror(err)) + " (" + where(e) + ")");
    }
    setTimeout(fd, SO_RCVTIMEO, e.readTimeoutMs);
    fd_ = fd;
    if (e.tls.plain) return;
    try {
        tls_ = std::make_unique<tls::Channel>(tls::clientContext(e.tls), e.host, e.port);
    } catch (const Error& ex) {
        fail(std::string("Sunucuyla TLS bağlantısı kurulamadı (") + where(e) + "): " + ex.what());
    }
    handshake();
}

// Runs the TLS handshake up to the client's last message, which stays in the channel's output to
// leave with the first call. The whole handshake is bounded by the read time-out.
void Client::handshake() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(endpoint_.readTimeoutMs);
    const std::string failed = "Sunucuyla TLS bağlantısı kurulamadı (" + where(endpoint_) + "): ";
    bool first = true;
    char buffer[16384];
    for (;;) {
        tls::Channel::Status status;
        try {
            status = tls_->handshake();
        } catch (const tls::VerificationError& ex) {
            close();
            throw tls::VerificationError("Sunucunun kimliği doğrulanamadı (" + where(endpoint_) + "): " + ex.what());
        } catch (const Error& ex) {
            fail(failed + ex.what());
        }
        if (status == tls::Channel::Status::Done) return;
        if (status == tls::Channel::Status::Closed) fail(failed + "the server closed the connection");
        if (tls_->hasOutput()) sendAll(tls_->takeOutput());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !waitFor(fd_, POLLIN, static_cast<int>(left)))
            fail("No TLS handshake answer from the server within " + std::to_string(endpoint_.readTimeoutMs) + " ms (" +
                 where(endpoint_) + ")");
        std::size_t n = receive(buffer, sizeof buffer, "during the TLS handshake");
        // Every TLS record starts with its type: a handshake message or an alert. Anything else
        // is the protocol in plain TCP: a busy server's refusal, or a server without TLS.
        if (first && buffer[0] != 0x16 && buffer[0] != 0x15) {
            std::string refusal;
            try {
                FrameDecoder plain;
                plain.feed(std::string_view(buffer, n));
                std::string payload;
                if (plain.next(payload)) {
                    Message m = decodeMessage(payload);
                    if (m.type == MessageType::Abort) refusal = m.abortText;
                }
            } catch (const Error&) {
            }
            if (!refusal.empty()) fail("The server ended the connection: " + refusal);
            fail(failed + "the server does not answer in TLS (is it set up for plain TCP?)");
        }
        first = false;
        tls_->feed(buffer, n);
    }
}

std::size_t Client::receive(char* at, std::size_t room, const char* waitingFor) {
    for (;;) {
        // Blocks for at most the read time-out (SO_RCVTIMEO), which then reports EAGAIN.
        ssize_t n = ::recv(fd_, at, room, 0);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n == 0) fail(std::string("The server closed the connection ") + waitingFor + " (" + where(endpoint_) + ")");
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            fail("No answer from the server within " + std::to_string(endpoint_.readTimeoutMs) + " ms (" + where(endpoint_) + ")");
        fail(std::string("Receiving from the server failed: ") + std::strerror(errno) + " (" + where(endpoint_) + ")");
    }
}

void Client::sendAll(const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // Sends never block on the socket (its send time-out is the connect's); a full buffer is
        // waited for with the read time-out.
        ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            off += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd_, POLLOUT, endpoint_.readTimeoutMs))
                fail("Sending to the server timed out after " + std::to_string(endpoint_.readTimeoutMs) + " ms (" + where(endpoint_) + ")");
            continue;
        }
        fail(std::string("Sending to the server failed: ") + std::strerror(errno) + " (" + where(endpoint_) + ")");
    }
}

Message Client::readMessage() {
    char cipher[16384];
    for (;;) {
        char* at = nullptr;
        std::size_t room = 64 * 1024;
        try {
            // Decoded where it was received: a large answer is not copied on its way.
            std::string_view payload;
            if (decoder_.nextView(payload)) return decodeMessage(payload);
            at = decoder_.room(room);
        } catch (const Error& ex) {
            fail(std::string("Invalid data from the server: ") + ex.what());
        }
        std::size_t n = 0;
        if (tls_) {
            tls::Channel::Status status;
            try {
                n = tls_->read(at, room, status);
            } catch (const Error& ex) {
                fail("TLS: " + std::string(ex.what()) + " (" + where(endpoint_) + ")");
            }
            if (status == tls::Channel::Status::Closed)
                fail("The server closed the connection before answering (" + where(endpoint_) + ")");
            if (n == 0) {
                tls_->feed(cipher, receive(cipher, sizeof cipher, "before answering"));
                continue;
            }
        } else {
            n = receive(at, room, "before answering");
        }
        try {
            decoder_.commit(n);
        } catch (const Error& ex) {
            fail(std::string("Invalid data from the server: ") + ex.what());
        }
    }
}

Answer Client::call(const Call& c) { return exchange(c, false); }

Answer Client::lastCall(const Call& c) {
    Answer a = exchange(c, true);
    close();
    return a;
}

Answer Client::exchange(const Call& c, bool last) {
    if (fd_ < 0) throw Error("Not connected to the server");
    std::string out;
    if (!helloSent_) out = encodeClientHelloFrame(endpoint_.credentials);
    out += encodeCallFrame(c);
    if (tls_) {
        // The end of the handshake, the protocol's hello and the call leave together; after the
        // last call the closing alert too.
        try {
            tls_->write(out);
            if (last) tls_->shutdown();
        } catch (const Error& ex) {
            fail("TLS: " + std::string(ex.what()) + " (" + where(endpoint_) + ")");
        }
        out = tls_->takeOutput();
    }
    // Nagle's algorithm holds back a short segment only while earlier data is unacknowledged, and
    // every request starts with nothing outstanding (the previous answer acknowledged it): a
    // request in one segment goes out at once. A longer one could have its last segment held.
    if (!noDelay_ && out.size() > kOneSegment) {
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        noDelay_ = true;
    }
    sendAll(out);
    helloSent_ = true;
    // Nothing more to send: the server sees the end right behind the call.
    if (last) ::shutdown(fd_, SHUT_WR);
    for (;;) {
        Message m = readMessage();
        switch (m.type) {
        case MessageType::Hello:
            if (helloReceived_) fail("Invalid data from the server: a second handshake");
            try {
                checkHello(m.hello);
            } catch (const Error& ex) {
                fail(std::string("The server does not speak this protocol: ") + ex.what());
            }
            helloReceived_ = true;
            break;
        case MessageType::Abort: fail("The server ended the connection: " + m.abortText);
        case MessageType::Answer:
            if (!helloReceived_) fail("Invalid data from the server: answer before the handshake");
            return std::move(m.answer);
        case MessageType::Call: fail("Invalid data from the server: unexpected call message");
        }
    }
}

}  // namespace wire
