#include "server/NetworkFront.h"

#include "server/CallScope.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include "wire/Codec.h"
#include "wire/ServerSession.h"

namespace server {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kSweepInterval = std::chrono::milliseconds(100);
const char* const kBusy = "Sunucu meşgul, lütfen tekrar deneyin";
const char* const kTlsOnly = "Bu sunucu yalnızca TLS ile bağlantı kabul ediyor";
const char* const kPlainOnly = "Bu sunucu TLS kullanmıyor (düz TCP); istemcinin ayarında tls = off gerekli";

// The start of a TLS client's first message: a handshake record of version 3.1 or 3.3. As a frame
// it would declare more than 66,000 bytes of handshake, which no client sends.
bool looksLikeTls(const char* data, std::size_t n) {
    return n >= 3 && data[0] == 0x16 && data[1] == 0x03 && (data[2] == 0x01 || data[2] == 0x03);
}

// epoll_event.data.ptr of the listening socket and of a worker's wake-up descriptor.
char listenTag, wakeTag;

Clock::time_point after(Clock::time_point t, int ms) { return t + std::chrono::milliseconds(ms); }

}  // namespace

struct Connection;

struct Worker {
    int epfd = -1;
    int wakefd = -1;
    std::thread thread;
    std::unordered_set<Connection*> connections;
    Clock::time_point nextSweep{};
};

// One client connection, owned by the worker that accepted it.
struct Connection {
    Connection(wire::Dispatcher& d, int socket, std::string peerAddress, Clock::time_point now, int handshakeMs)
        : fd(socket), session(d, wire::Limits{}, std::move(peerAddress)), started(now), deadline(after(now, handshakeMs)) {}

    int fd;
    wire::ServerSession session;
    Clock::time_point started;
    Clock::time_point deadline;
    bool registered = false;  // in the worker's epoll set
    bool writing = false;     // waiting for room to send the rest of `out`
    std::string out;
    std::size_t outOff = 0;
    // The frame being received, followed here so that its deadline runs from its first byte
    // and its memory is promised before it is read.
    unsigned char header[4]{};
    int headerGot = 0;
    std::size_t remaining = 0;  // payload bytes of the open frame still to come
    std::size_t reserved = 0;   // promised from the shared budget for the open frame
    Clock::time_point frameStart{};
    bool untracked = false;     // a prefix the session refuses by itself: it aborts
    std::unique_ptr<wire::tls::Channel> tls;
    bool firstBytes = true;        // nothing received yet
    bool closeAfterWrite = false;  // the peer sent its closing alert while an answer was still going out
};

std::string peerAddressText(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        // Every connection's: four numbers without inet_ntop's formatted printing.
        unsigned char b[4];
        std::memcpy(b, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, sizeof b);
        char text[INET_ADDRSTRLEN];
        char* p = text;
        for (int i = 0; i < 4; ++i) {
            if (i) *p++ = '.';
            p = std::to_chars(p, text + sizeof text, b[i]).ptr;
        }
        return std::string(text, p);
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6 &&
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text))
        return text;
    return {};
}

struct NetworkFront::Impl {
    Impl(wire::Dispatcher& d, FrontOptions o) : dispatcher(d), options(std::move(o)) {}

    void run(Worker& w);
    void acceptOne(Worker& w, Clock::time_point now);
    void serve(Worker& w, Connection* c, std::uint32_t events, Clock::time_point now);
    void received(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now);
    void receivedTls(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now);
    void flushTls(Worker& w, Connection* c, Clock::time_point now);
    bool onBytes(Connection* c, const char* data, std::size_t n, Clock::time_point now);
    void process(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now);
    void send(Worker& w, Connection* c, Clock::time_point now);
    void watch(Worker& w, Connection* c, std::uint32_t events);
    void close(Worker& w, Connection* c);
    void sweep(Worker& w, Clock::time_point now);
    bool reserve(std::size_t n);
    void release(std::size_t n) { buffered.fetch_sub(n, std::memory_order_relaxed); }

    wire::Dispatcher& dispatcher;
    FrontOptions options;
    int listenfd = -1;
    std::uint16_t boundPort = 0;
    std::atomic<int> open{0};
    std::atomic<std::size_t> buffered{0};
    std::atomic<bool> stopped{false};
    bool started = false;
    std::vector<std::unique_ptr<Worker>> workers;
};

bool NetworkFront::Impl::reserve(std::size_t n) {
    std::size_t have = buffered.load(std::memory_order_relaxed);
    do {
        if (have + n > options.maxBufferedBytes) return false;
    } while (!buffered.compare_exchange_weak(have, have + n, std::memory_order_relaxed));
    return true;
}

void NetworkFront::Impl::watch(Worker& w, Connection* c, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = c;
    if (::epoll_ctl(w.epfd, c->registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c->fd, &ev) != 0)
        throw std::runtime_error(std::string("epoll_ctl: ") + std::strerror(errno));
    c->registered = true;
}

void NetworkFront::Impl::close(Worker& w, Connection* c) {
    ::close(c->fd);  // also leaves the epoll set
    if (c->reserved) release(c->reserved);
    w.connections.erase(c);
    delete c;
    open.fetch_sub(1, std::memory_order_relaxed);
}

void NetworkFront::Impl::acceptOne(Worker& w, Clock::time_point now) {
    sockaddr_storage peer{};
    socklen_t peerLen = sizeof peer;
    int fd = ::accept4(listenfd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // another worker took it, or the peer is already gone
    if (open.load(std::memory_order_relaxed) >= options.maxConnections) {
        // Refused politely: one abort frame with the reason, then close.
        std::string bye = wire::encodeAbortFrame(kBusy);
        (void)!::send(fd, bye.data(), bye.size(), MSG_NOSIGNAL);
        ::close(fd);
        return;
    }
    auto c = std::make_unique<Connection>(dispatcher, fd, peerAddressText(peer), now, options.handshakeTimeoutMs);
    try {
        if (options.tls) c->tls = std::make_unique<wire::tls::Channel>(*options.tls);
    } catch (...) {
        ::close(fd);
        throw;
    }
    open.fetch_add(1, std::memory_order_relaxed);
    w.connections.insert(c.get());
    // The client sends its handshake (and first call) right after connecting: read at once
    // instead of waiting for another round of epoll.
    serve(w, c.release(), EPOLLIN, now);
}

void NetworkFront::Impl::received(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now) {
    if (c->tls) return receivedTls(w, c, data, n, now);
    if (c->firstBytes && looksLikeTls(data, n)) {
        // Told in a frame: the client shows the reason instead of a broken handshake.
        std::string bye = wire::encodeAbortFrame(kPlainOnly);
        (void)!::send(c->fd, bye.data(), bye.size(), MSG_NOSIGNAL);
        return close(w, c);
    }
    c->firstBytes = false;
    process(w, c, data, n, now);
}

// Sends what the TLS channel has to say (the handshake's flight, an alert) with nothing else.
void NetworkFront::Impl::flushTls(Worker& w, Connection* c, Clock::time_point now) {
    if (!c->tls->hasOutput() || c->writing) return;
    c->out = c->tls->takeOutput();
    c->outOff = 0;
    send(w, c, now);
}

void NetworkFront::Impl::receivedTls(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now) {
    if (c->firstBytes) {
        c->firstBytes = false;
        // A client in plain TCP starts with a frame, not a TLS record: tell it why it is refused.
        if (data[0] != 0x16) {
            std::string bye = wire::encodeAbortFrame(kTlsOnly);
            (void)!::send(c->fd, bye.data(), bye.size(), MSG_NOSIGNAL);
            return close(w, c);
        }
    }
    using Status = wire::tls::Channel::Status;
    std::string plain;
    Status status = Status::NeedInput;
    try {
        c->tls->feed(data, n);
        if (!c->tls->handshakeDone()) {
            status = c->tls->handshake();
            if (status == Status::Closed) return close(w, c);
            if (status == Status::NeedInput) {
                flushTls(w, c, now);
                if (w.connections.count(c) && !c->registered) watch(w, c, EPOLLIN);
                return;
            }
        }
        char buffer[16384];
        for (;;) {
            std::size_t k = c->tls->read(buffer, sizeof buffer, status);
            if (k == 0) break;
            plain.append(buffer, k);
        }
    } catch (const std::exception&) {
        // A failed handshake or a broken record: the alert goes out, then the connection ends.
        std::string alert = c->tls->takeOutput();
        if (!alert.empty()) (void)!::send(c->fd, alert.data(), alert.size(), MSG_NOSIGNAL);
        return close(w, c);
    }
    if (!plain.empty()) process(w, c, plain.data(), plain.size(), now);
    else flushTls(w, c, now);
    if (!w.connections.count(c)) return;  // closed on the way
    if (status == Status::Closed) {
        if (c->writing) c->closeAfterWrite = true;
        else return close(w, c);
    }
    if (!c->registered && !c->writing) watch(w, c, EPOLLIN);
}

// Follows the frame boundaries of the received bytes: deadlines and the memory budget.
// False when the connection must be refused for want of memory.
bool NetworkFront::Impl::onBytes(Connection* c, const char* data, std::size_t n, Clock::time_point now) {
    if (c->untracked) return true;
    std::size_t i = 0;
    while (i < n) {
        if (c->remaining == 0) {
            if (c->headerGot == 0) c->frameStart = now;
            std::size_t take = std::min<std::size_t>(4 - static_cast<std::size_t>(c->headerGot), n - i);
            std::memcpy(c->header + c->headerGot, data + i, take);
            c->headerGot += static_cast<int>(take);
            i += take;
            if (c->headerGot < 4) break;
            std::uint32_t len = static_cast<std::uint32_t>(c->header[0]) | (static_cast<std::uint32_t>(c->header[1]) << 8) |
                                (static_cast<std::uint32_t>(c->header[2]) << 16) |
                                (static_cast<std::uint32_t>(c->header[3]) << 24);
            if (len == 0 || len > wire::kMaxFrameSize) {
                c->untracked = true;  // the session answers with its abort
                return true;
            }
            c->remaining = len;
            // A frame that is complete in this read is never held: nothing to promise.
            if (len > n - i) {
                if (!reserve(len)) return false;
                c->reserved = len;
            }
        }
        std::size_t take = std::min(c->remaining, n - i);
        c->remaining -= take;
        i += take;
        if (c->remaining == 0) {
            c->headerGot = 0;
            if (c->reserved) {
                release(c->reserved);
                c->reserved = 0;
            }
        }
    }
    return true;
}

void NetworkFront::Impl::process(Worker& w, Connection* c, const char* data, std::size_t n, Clock::time_point now) {
    if (!onBytes(c, data, n, now)) {
        std::string bye = wire::encodeAbortFrame(kBusy);
        if (c->tls) {
            c->tls->write(bye);
            bye = c->tls->takeOutput();
        }
        (void)!::send(c->fd, bye.data(), bye.size(), MSG_NOSIGNAL);
        return close(w, c);
    }
    std::string reply;
    {
        // The handshake and the call of a fresh connection arrive together: their reads share
        // one snapshot of the store, let go of before the answer is written.
        CallScope call;
        reply = c->session.feed(std::string_view(data, n));
    }
    if (c->tls && (!reply.empty() || c->tls->hasOutput())) {
        // What the channel still holds (a session ticket) goes first, in the same write.
        std::string sealed = c->tls->takeOutput();
        if (!reply.empty()) {
            c->tls->write(reply);
            c->tls->appendOutput(sealed);
        }
        reply = std::move(sealed);
    }
    // Deadlines are fixed when a phase starts; bytes arriving in between never move them.
    bool midFrame = c->headerGot > 0 || c->remaining > 0;
    if (!c->session.handshakeDone())
        c->deadline = after(c->started, options.handshakeTimeoutMs);
    else if (midFrame)
        c->deadline = after(c->frameStart, options.readTimeoutMs);
    else
        c->deadline = after(now, options.idleTimeoutMs);
    if (!reply.empty()) {
        c->out = std::move(reply);
        c->outOff = 0;
        return send(w, c, now);
    }
    if (c->session.wantsClose()) return close(w, c);
    if (!c->registered) watch(w, c, EPOLLIN);
}

void NetworkFront::Impl::send(Worker& w, Connection* c, Clock::time_point now) {
    while (c->outOff < c->out.size()) {
        ssize_t k = ::send(c->fd, c->out.data() + c->outOff, c->out.size() - c->outOff, MSG_NOSIGNAL);
        if (k > 0) {
            c->outOff += static_cast<std::size_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!c->writing) {
                c->writing = true;
                c->deadline = after(now, options.readTimeoutMs);  // a slow reader gets no more
                watch(w, c, EPOLLOUT);
            }
            return;
        }
        return close(w, c);
    }
    c->out.clear();
    c->out.shrink_to_fit();
    if (c->session.wantsClose() || c->closeAfterWrite) return close(w, c);
    if (c->writing) {
        c->writing = false;
        c->deadline = after(now, options.idleTimeoutMs);
        watch(w, c, EPOLLIN);
    } else if (!c->registered) {
        // A client done with its calls shuts its sending side right behind the last one: its
        // end is mostly in by now, and the connection closes without another round of epoll.
        // Watched before anything read here is served, so this is tried once per connection.
        char buffer[16384];
        ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
        if (n == 0) return close(w, c);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return close(w, c);
        watch(w, c, EPOLLIN);
        if (n > 0) return received(w, c, buffer, static_cast<std::size_t>(n), now);
    }
}

void NetworkFront::Impl::serve(Worker& w, Connection* c, std::uint32_t events, Clock::time_point now) {
    try {
        if (c->writing) {
            if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) send(w, c, now);
            return;
        }
        char buffer[16384];
        ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
        if (n > 0) return received(w, c, buffer, static_cast<std::size_t>(n), now);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!c->registered) watch(w, c, EPOLLIN);
            return;
        }
        // End of stream or a reset. A peer that half-closed after its last call already has
        // its answers: they were sent as each call completed.
        close(w, c);
    } catch (const std::exception& e) {
        // One connection's failure must not end the thread that serves the others.
        std::cerr << "network: " << e.what() << '\n';
        close(w, c);
    }
}

void NetworkFront::Impl::sweep(Worker& w, Clock::time_point now) {
    std::vector<Connection*> due;
    for (Connection* c : w.connections)
        if (now >= c->deadline) due.push_back(c);
    for (Connection* c : due) close(w, c);
}

void NetworkFront::Impl::run(Worker& w) {
    epoll_event events[64];
    w.nextSweep = Clock::now() + kSweepInterval;
    while (!stopped.load(std::memory_order_relaxed)) {
        int timeout = w.connections.empty() ? -1 : static_cast<int>(kSweepInterval.count());
        int n = ::epoll_wait(w.epfd, events, 64, timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::cerr << "network: epoll_wait: " << std::strerror(errno) << '\n';
            return;
        }
        auto now = Clock::now();
        for (int k = 0; k < n; ++k) {
            void* tag = events[k].data.ptr;
            if (tag == &listenTag) {
                try {
                    acceptOne(w, now);
                } catch (const std::exception& e) {
                    std::cerr << "network: " << e.what() << '\n';
                }
            } else if (tag == &wakeTag) {
                std::uint64_t v;
                (void)!::read(w.wakefd, &v, sizeof v);
            } else {
                auto* c = static_cast<Connection*>(tag);
                // A connection closed earlier in this batch is not looked at again.
                if (w.connections.count(c)) serve(w, c, events[k].events, now);
            }
        }
        if (now >= w.nextSweep) {
            sweep(w, now);
            w.nextSweep = now + kSweepInterval;
        }
    }
}

NetworkFront::NetworkFront(wire::Dispatcher& dispatcher, FrontOptions options)
    : impl_(std::make_unique<Impl>(dispatcher, std::move(options))) {}

NetworkFront::~NetworkFront() { stop(); }

void NetworkFront::start() {
    auto& i = *impl_;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* ai = nullptr;
    std::string portText = std::to_string(i.options.port);
    if (int rc = ::getaddrinfo(i.options.host.c_str(), portText.c_str(), &hints, &ai); rc != 0)
        throw std::runtime_error("adres " + i.options.host + " kullanılamıyor: " + ::gai_strerror(rc));
    int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Accepted sockets inherit it: no system call per connection.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        std::string why = std::strerror(errno);
        ::freeaddrinfo(ai);
        ::close(fd);
        throw std::runtime_error("port " + std::to_string(i.options.port) + " kullanılamıyor: " + why);
    }
    ::freeaddrinfo(ai);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    i.boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    i.listenfd = fd;
    for (int t = 0; t < std::max(1, i.options.threads); ++t) {
        auto w = std::make_unique<Worker>();
        w->epfd = ::epoll_create1(EPOLL_CLOEXEC);
        w->wakefd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event ev{};
        // Exclusive: a new connection wakes one idle worker, not all of them.
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.ptr = &listenTag;
        ::epoll_ctl(w->epfd, EPOLL_CTL_ADD, fd, &ev);
        ev.events = EPOLLIN;
        ev.data.ptr = &wakeTag;
        ::epoll_ctl(w->epfd, EPOLL_CTL_ADD, w->wakefd, &ev);
        i.workers.push_back(std::move(w));
    }
    i.started = true;
    for (auto& w : i.workers) {
        Worker* wp = w.get();
        w->thread = std::thread([&i, wp] { i.run(*wp); });
    }
}

void NetworkFront::stop() {
    if (!impl_) return;
    auto& i = *impl_;
    if (i.stopped.exchange(true) || !i.started) return;
    for (auto& w : i.workers) {
        std::uint64_t one = 1;
        (void)!::write(w->wakefd, &one, sizeof one);
    }
    for (auto& w : i.workers)
        if (w->thread.joinable()) w->thread.join();
    for (auto& w : i.workers) {
        while (!w->connections.empty()) i.close(*w, *w->connections.begin());
        ::close(w->epfd);
        ::close(w->wakefd);
    }
    ::close(i.listenfd);
}

std::uint16_t NetworkFront::port() const { return impl_->boundPort; }
int NetworkFront::openConnections() const { return impl_->open.load(); }
std::size_t NetworkFront::bufferedBytes() const { return impl_->buffered.load(); }

}  // namespace server
