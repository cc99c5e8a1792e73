#pragma once
// TLS for the remote-call port, shared by client and server (no Qt): the contexts, a channel that
// runs OpenSSL over memory buffers (the caller moves the bytes, so its own time-outs and event
// loop stay in charge), certificates and public-key pins.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

#include "wire/Value.h"

namespace wire::tls {

// The peer's certificate or key was refused (as opposed to a handshake that broke down).
class VerificationError : public Error {
public:
    using Error::Error;
};

// How a client checks the server. With none of pin and caFile the system's trusted authorities
// and the host name decide.
struct ClientSettings {
    bool plain = false;      // plain TCP: only when configured explicitly, for a closed in-house network
    std::string pin;         // "sha256//" + base64(SHA-256 of the DER SubjectPublicKeyInfo)
    std::string caFile;      // an extra trusted authority (PEM), beside the system's
};

// "sha256//BASE64" of a certificate given as PEM text; throws wire::Error when it is not one.
std::string pinOfCertificatePem(const std::string& pem);
// The same for a PEM file.
std::string pinOfCertificateFile(const std::string& path);
// True when `pin` has the form "sha256//" + base64 of 32 bytes.
bool wellFormedPin(const std::string& pin);

// What makeCertificate makes: an ECDSA P-256 key and a certificate for it.
struct CertificateRequest {
    std::string hostName;          // subject CN and subjectAltName (DNS, or IP for an address)
    int validFromDays = -1;        // relative to now
    int validToDays = 3650;
    bool authority = false;        // may sign other certificates
    std::string issuerCertPem;     // empty: self-signed
    std::string issuerKeyPem;
};
struct Certificate {
    std::string certPem;
    std::string keyPem;
    std::string pin;
};
Certificate makeCertificate(const CertificateRequest& request);
// Writes DIR/korvel-server.crt and DIR/korvel-server.key (mode 0600) for a self-signed
// certificate naming `hostName`; returns the pin.
std::string writeSelfSignedCertificate(const std::string& dir, const std::string& hostName);

// The server's side: certificate chain and key, TLS 1.3 only, session tickets with keys made
// at random when the context is made (so a ticket resumes on this process only).
class ServerContext {
public:
    // Throws std::runtime_error naming the file when either cannot be used.
    ServerContext(const std::string& certFile, const std::string& keyFile);
    ~ServerContext();
    ServerContext(const ServerContext&) = delete;
    ServerContext& operator=(const ServerContext&) = delete;
    SSL_CTX* native() const { return ctx_; }
    std::string pin() const { return pin_; }

    // Completed handshakes, counted by the channels of this context.
    std::atomic<std::uint64_t> fullHandshakes{0};
    std::atomic<std::uint64_t> resumedHandshakes{0};

private:
    SSL_CTX* ctx_ = nullptr;
    std::string pin_;
};

// A client context for one set of settings, made once per process and kept; it holds the
// session cache (one session per host:port) that lets each fresh connection resume.
class ClientContext;
std::shared_ptr<ClientContext> clientContext(const ClientSettings& settings);
// Forgets every cached session (for tests and benchmarks measuring full handshakes).
void forgetSessions();

// One TLS connection over memory buffers. Bytes received from the peer go in with feed();
// bytes to send come out of takeOutput(), in order, so that several records (the end of the
// handshake and the first call) leave in one write.
class Channel {
public:
    // Client side: name is host:port for the session cache; `host` is checked against the
    // certificate unless a pin is configured.
    Channel(const std::shared_ptr<ClientContext>& context, const std::string& host, std::uint16_t port);
    // Server side.
    explicit Channel(ServerContext& context);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    enum class Status { Done, NeedInput, Closed };

    void feed(const char* data, std::size_t n);
    // Runs the handshake as far as the input allows. Throws wire::Error with OpenSSL's reason
    // (or the pin mismatch) on failure; output (an alert) may still be waiting.
    Status handshake();
    bool handshakeDone() const { return done_; }
    bool resumed() const;
    // Decrypts into [at, at + room); returns bytes written, 0 with `status` NeedInput when more
    // input is needed, or Closed when the peer sent its closing alert.
    std::size_t read(char* at, std::size_t room, Status& status);
    void write(std::string_view plain);
    // The closing alert.
    void shutdown();
    bool hasOutput() const;
    std::string takeOutput();
    // Appends the output to `out` instead.
    void appendOutput(std::string& out);

private:
    [[noreturn]] void failed(const char* what);

    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;   // owned by ssl_
    BIO* out_ = nullptr;  // owned by ssl_
    bool done_ = false;
    bool server_ = false;
    ServerContext* serverContext_ = nullptr;
    std::shared_ptr<ClientContext> clientContext_;
    std::string pin_;
};

}  // namespace wire::tls
