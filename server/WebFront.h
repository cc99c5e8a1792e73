#pragma once
// A bounded HTTP/1.1 reader in front of the web side's HTTP library. It alone faces the network:
// it reads each request within fixed limits (head size and line count, body size, a deadline
// from the request's first byte), refuses what is over them before reading it, and hands only
// complete requests to the library over a private local socket, one at a time per client
// connection, so pipelined requests are answered in order and a half-closed request is answered.
// With a certificate it speaks TLS 1.3 only and marks every answer with Strict-Transport-Security;
// a second front may instead answer every request with a redirect to the HTTPS port.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace server {

class WebPeer;

struct WebLimits {
    std::size_t maxHeadBytes = 16 * 1024;  // request line and headers together
    int maxHeaderLines = 100;
    std::size_t maxBodyBytes = 64 * 1024;
    int requestTimeoutMs = 10000;  // from a request's first byte to its last
    int idleTimeoutMs = 10000;     // a kept-alive connection waiting for its next request
    int maxConnections = 128;
};

class WebFront {
public:
    // `backendPath`: the local (Unix) socket the HTTP library listens on.
    WebFront(std::string backendPath, WebLimits limits = {});
    ~WebFront();

    // Serves HTTPS with the PEM certificate chain and key (TLS 1.3 only); throws, naming the file,
    // when they cannot be used. Before start.
    void useTls(const std::string& certFile, const std::string& keyFile);
    // Hands nothing on: answers every request with 301 to the same host and path over https on
    // `httpsPort`. Before start.
    void redirectToHttps(std::uint16_t httpsPort);

    // Binds host:port (0: any free port); false when it cannot.
    bool start(const std::string& host, std::uint16_t port);
    void stop();
    std::uint16_t port() const { return port_; }

private:
    void acceptLoop();
    void serve(int fd, std::string peer);
    void serveRequests(WebPeer& client, const std::string& peer);

    std::string backend_;
    WebLimits limits_;
    int listenfd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::set<int> clients_;  // open client sockets, shut down on stop
    std::atomic<int> active_{0};
    ssl_ctx_st* tls_ = nullptr;    // set: HTTPS
    std::uint16_t redirectTo_ = 0;  // set: only redirects to https on this port
};

}  // namespace server
