#pragma once
// The TCP front of the remote methods: a few worker threads, each with its own epoll set, all
// waiting on one listening socket. A connection is served start to end by the thread that
// accepted it; each connection feeds its bytes through a wire::ServerSession and writes every
// reply in one write. With TLS, the bytes pass through a wire::tls::Channel on their way in and
// out; the handshake shares the connection's handshake deadline.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/socket.h>

#include "wire/Tls.h"
#include "wire/Value.h"

namespace server {

struct FrontOptions {
    std::string host = "0.0.0.0";
    std::uint16_t port = 9090;  // 0: any free port
    // Calls run on the worker that accepted the connection, so a slow call holds up only the
    // connections of its own worker.
    int threads = 4;
    int maxConnections = 256;
    int idleTimeoutMs = 30000;       // no byte between calls
    int handshakeTimeoutMs = 10000;  // from the connection's start to the completed handshake
    int readTimeoutMs = 15000;       // from a frame's first byte to its last; also for writing an answer
    // Memory for frames not yet complete, over all connections: a length prefix that would
    // take more than what is left is refused at once ("Sunucu meşgul"). Each connection is
    // bounded by the protocol's largest frame.
    std::size_t maxBufferedBytes = 256u * 1024u * 1024u;
    // TLS 1.3 on every connection; null: plain TCP (a closed in-house network only).
    std::shared_ptr<wire::tls::ServerContext> tls;
};

// The peer's IP address as text, for the dispatcher's logs and back-off; empty when the address
// is neither IPv4 nor IPv6.
std::string peerAddressText(const sockaddr_storage& a);

class NetworkFront {
public:
    NetworkFront(wire::Dispatcher& dispatcher, FrontOptions options);
    ~NetworkFront();

    // Binds and starts the threads; throws std::runtime_error when the port cannot be bound.
    void start();
    // Stops accepting, closes every connection and joins the threads. Idempotent.
    void stop();
    std::uint16_t port() const;
    int openConnections() const;
    // Bytes promised to unfinished frames right now (for tests and monitoring).
    std::size_t bufferedBytes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
