#pragma once
// Client side of the remote-call protocol over one TCP connection, in TLS unless configured
// for plain TCP.

#include <cstdint>
#include <memory>
#include <string>

#include "wire/Codec.h"
#include "wire/Tls.h"
#include "wire/Value.h"

namespace wire {

struct Endpoint {
    std::string host;
    std::uint16_t port = 9090;
    int connectTimeoutMs = 15000;
    int readTimeoutMs = 30000;  // longest wait for any single read of the answer
    Credentials credentials;    // sent in the handshake
    tls::ClientSettings tls;    // TLS by default, verified by the system's authorities and the host name
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens a new TCP connection (closing any previous one) and runs the TLS handshake, resuming
    // the last session with the same server where it can. Throws wire::Error with a readable
    // text ("Connection refused (host:port)", ...); a server whose certificate or key is refused
    // throws tls::VerificationError ("Sunucunun kimliği doğrulanamadı (host:port): ...").
    void connect(const Endpoint& e);
    bool connected() const;
    // Sends one call and waits for its answer. The first call on a connection carries the
    // handshake in the same write. Transport and protocol failures throw wire::Error and
    // close the connection; an error raised by the server comes back as Answer{ok=false}.
    Answer call(const Call& c);
    // The connection's last call: the sending side is shut down right behind it, so the server
    // closes as soon as it has answered instead of waiting for this side to close. The
    // connection is closed after the answer; the next call needs a connect().
    Answer lastCall(const Call& c);
    void close();

private:
    Answer exchange(const Call& c, bool last);
    void handshake();
    void sendAll(const std::string& bytes);
    // Receives what has arrived, waiting at most the read time-out; fails on the end of the stream.
    std::size_t receive(char* at, std::size_t room, const char* waitingFor);
    Message readMessage();
    [[noreturn]] void fail(const std::string& text);

    int fd_ = -1;
    Endpoint endpoint_;
    bool helloSent_ = false;
    bool helloReceived_ = false;
    bool noDelay_ = false;  // TCP_NODELAY set: only once a request is longer than one segment
    FrameDecoder decoder_;
    std::unique_ptr<tls::Channel> tls_;
};

}  // namespace wire
