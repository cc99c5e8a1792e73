// TLS on the remote-call port with certificates made here: the real client against the real front
// (verification by pin and by a test authority, refusals with their messages, resumption, time-outs),
// and the korvel-server program's TLS options.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/NetworkFront.h"
#include "tests/server/LoopbackSocket.h"
#include "tests/server/ServerProcess.h"
#include "wire/Client.h"
#include "wire/Codec.h"
#include "wire/Tls.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wire::tls::Certificate;
using wire::tls::CertificateRequest;

namespace {

// Answers every call with the length of its first text argument.
class LengthDispatcher : public wire::Dispatcher {
public:
    // Unlike the plain-front tests, the answer holds only the length, at index 0, which callError
    // reads. c.params.at(0) throws when a call has no arguments.
    wire::Answer dispatch(const wire::Call& c) override {
        wire::Answer a;
        a.values = {wire::Value::int32(static_cast<int>(c.params.at(0).asText().size()))};
        return a;
    }
};

// The text is `size` copies of 'a', so a correct answer equals `size`.
wire::Call textCall(std::size_t size) { return wire::Call{"TServerMethods1.Calc", {wire::Value::text(std::string(size, 'a'))}}; }

struct TempDir {
    // mkdtemp replaces the XXXXXX and creates a directory unique to this object. The destructor
    // removes it with everything in it.
    TempDir() {
        char pattern[] = "/tmp/korvel-tls-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    // Writes the file only when `text` is non-empty. Otherwise it just returns the path, which
    // need not exist.
    std::string file(const std::string& name, const std::string& text = {}) const {
        const std::string p = path + "/" + name;
        if (!text.empty()) std::ofstream(p) << text;
        return p;
    }
    std::string path;
};

// What the tests make: a test authority, leaves it signed, and self-signed ones.
struct Pki {
    // The authority certificate is written to ca.pem so that client settings can name it as their
    // trusted authority file.
    Pki() {
        CertificateRequest ca;
        ca.hostName = "Korvel Test Authority";
        ca.authority = true;
        authority = wire::tls::makeCertificate(ca);
        caFile = dir.file("ca.pem", authority.certPem);
    }
    // By default a leaf is valid from one day ago to 30 days ahead. leaf("localhost", -30, -1)
    // therefore expired yesterday, and (2, 30) starts in two days. With signedByAuthority false
    // the issuer fields stay empty and the certificate is self-signed.
    Certificate leaf(const std::string& host, int fromDays = -1, int toDays = 30, bool signedByAuthority = true) const {
        CertificateRequest s;
        s.hostName = host;
        s.validFromDays = fromDays;
        s.validToDays = toDays;
        if (signedByAuthority) {
            s.issuerCertPem = authority.certPem;
            s.issuerKeyPem = authority.keyPem;
        }
        return wire::tls::makeCertificate(s);
    }
    // The server side of `c`: its files and a context.
    std::shared_ptr<wire::tls::ServerContext> context(const Certificate& c, const std::string& name) const {
        // Writes name.crt and name.key into the suite's directory. Distinct names keep one case's
        // files from replacing another's.
        return std::make_shared<wire::tls::ServerContext>(dir.file(name + ".crt", c.certPem), dir.file(name + ".key", c.keyPem));
    }
    TempDir dir;
    Certificate authority;
    std::string caFile;
};

class TlsFront {
public:
    // Keeps its own reference to the context so the handshake counters can be read after the front
    // has taken it.
    explicit TlsFront(std::shared_ptr<wire::tls::ServerContext> tls, int handshakeMs = 2000) : tls_(tls) {
        server::FrontOptions o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.handshakeTimeoutMs = handshakeMs;
        o.tls = std::move(tls);
        front_ = std::make_unique<server::NetworkFront>(dispatcher_, o);
        front_->start();
    }
    std::uint16_t port() const { return front_->port(); }
    // full() and resumed() read the context's counters, which start at zero for every new context.
    std::uint64_t full() const { return tls_->fullHandshakes.load(); }
    std::uint64_t resumed() const { return tls_->resumedHandshakes.load(); }

private:
    LengthDispatcher dispatcher_;
    std::shared_ptr<wire::tls::ServerContext> tls_;
    std::unique_ptr<server::NetworkFront> front_;
};

// Credentials stay at their default, since these fronts use LengthDispatcher.
wire::Endpoint endpoint(const std::string& host, std::uint16_t port, wire::tls::ClientSettings tls, int readMs = 3000) {
    wire::Endpoint e;
    e.host = host;
    e.port = port;
    e.connectTimeoutMs = 2000;
    e.readTimeoutMs = readMs;
    e.tls = std::move(tls);
    return e;
}

// The error text of a connection and one call, or "" when the call was answered rightly.
std::string callError(const wire::Endpoint& e, std::size_t size = 7) {
    // Makes a new Client and a single lastCall. Only wire::Error is turned into text; any other
    // exception escapes to the test.
    try {
        wire::Client c;
        c.connect(e);
        wire::Answer a = c.lastCall(textCall(size));
        if (!a.ok) return "server error: " + a.error;
        return a.values.at(0).asInt32() == static_cast<int>(size) ? "" : "wrong answer";
    } catch (const wire::Error& ex) {
        return ex.what();
    }
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Tls : public ::testing::Test {
protected:
    // Each test starts with no cached client sessions, so its first connection always needs a full
    // handshake.
    void SetUp() override { wire::tls::forgetSessions(); }
    static inline Pki* pki = nullptr;
    // Certificate making is done once for the suite. Every test shares the same authority and
    // directory.
    static void SetUpTestSuite() { pki = new Pki; }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
};

TEST_F(Tls, TheClientVerifiesTheServerByPinOrAuthorityAndNamesTheHostWhenItCannot) {
    const Certificate selfSigned = pki->leaf("korvel.example", -1, 365, false);
    const Certificate forLocalhost = pki->leaf("localhost");
    const Certificate forAddress = pki->leaf("127.0.0.1");
    const Certificate expired = pki->leaf("localhost", -30, -1);
    const Certificate notYetValid = pki->leaf("localhost", 2, 30);
    const Certificate expiredSelf = pki->leaf("korvel.example", -30, -1, false);
    const Certificate otherName = pki->leaf("other.example");
    // The pin of a second self-signed certificate for the same name, which the served certificate
    // does not have.
    const std::string wrongPin = pki->leaf("korvel.example", -1, 365, false).pin;
    const std::string refused = "Sunucunun kimliği doğrulanamadı (";
    struct Case {
        const char* what;
        const Certificate* served;
        std::string host;
        // Client settings are written as {plain, pin, authority file}. {} here means no pin and no
        // authority.
        wire::tls::ClientSettings client;
        std::string error;  // "" : the call is answered
    };
    const std::vector<Case> cases = {
        {"pinned self-signed key", &selfSigned, "127.0.0.1", {false, selfSigned.pin, ""}, ""},
        {"pin ignores the name", &otherName, "127.0.0.1", {false, otherName.pin, ""}, ""},
        {"test authority, host name", &forLocalhost, "localhost", {false, "", pki->caFile}, ""},
        {"test authority, address", &forAddress, "127.0.0.1", {false, "", pki->caFile}, ""},
        {"wrong pin", &selfSigned, "127.0.0.1", {false, wrongPin, ""}, "is not the configured " + wrongPin},
        {"expired, by authority", &expired, "localhost", {false, "", pki->caFile}, "certificate has expired"},
        {"not yet valid", &notYetValid, "localhost", {false, "", pki->caFile}, "certificate is not yet valid"},
        {"expired, by pin", &expiredSelf, "127.0.0.1", {false, expiredSelf.pin, ""}, "certificate has expired"},
        {"other host name", &otherName, "localhost", {false, "", pki->caFile}, "hostname mismatch"},
        {"other address", &forLocalhost, "127.0.0.1", {false, "", pki->caFile}, "IP address mismatch"},
        {"self-signed without pin", &selfSigned, "127.0.0.1", {}, "self-signed certificate"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new front and context per case, so the handshake counters checked below start at zero.
        TlsFront front(pki->context(*c.served, "case" + std::to_string(n++)));
        const std::string err = callError(endpoint(c.host, front.port(), c.client));
        if (c.error.empty()) {
            EXPECT_EQ(err, "");
        } else {
            // Every refusal starts with the same prefix naming host:port, followed by the specific
            // reason.
            EXPECT_TRUE(contains(err, refused + c.host + ":" + std::to_string(front.port()) + "): ")) << err;
            EXPECT_TRUE(contains(err, c.error)) << err;
            // Refused before anything was sent on: no handshake completed on the server.
            EXPECT_EQ(front.full() + front.resumed(), 0u);
        }
    }
}

TEST_F(Tls, MalformedPinsAndAuthorityFilesAreRefusedBeforeConnecting) {
    // Every case fails on the client before a connection is made, so the server never completes a
    // handshake (checked at the end).
    TlsFront front(pki->context(pki->leaf("localhost"), "srv"));
    struct Case {
        wire::tls::ClientSettings client;
        std::string error;
    };
    // Cases: a pin too short for sha256, a 44-character pin with a sha1 prefix, and an authority
    // file that was never written.
    const std::vector<Case> cases = {
        {{false, "sha256//abc", ""}, "is not of the form sha256//BASE64"},
        {{false, "sha1//" + std::string(44, 'A'), ""}, "is not of the form sha256//BASE64"},
        {{false, "", pki->dir.path + "/missing.pem"}, "missing.pem: the trusted authority file cannot be read"},
    };
    for (const Case& c : cases) {
        const std::string err = callError(endpoint("localhost", front.port(), c.client));
        EXPECT_TRUE(contains(err, "Sunucuyla TLS bağlantısı kurulamadı (localhost:")) << err;
        EXPECT_TRUE(contains(err, c.error)) << err;
    }
    EXPECT_EQ(front.full(), 0u);
}

TEST_F(Tls, FreshConnectionsResumeTheLastSessionAndFallBackToAFullHandshake) {
    const Certificate cert = pki->leaf("localhost");
    TlsFront front(pki->context(cert, "srv"));
    const wire::Endpoint e = endpoint("localhost", front.port(), {false, "", pki->caFile});
    // Each callError uses a new Client: the first connection makes a full handshake and the next
    // three resume its session.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(callError(e), "") << i;
    EXPECT_EQ(front.full(), 1u);
    EXPECT_EQ(front.resumed(), 3u);
    // A connection its owner closes after an answer, without the closing alert, resumes as well
    // and leaves its session for the next one.
    for (int i = 0; i < 2; ++i) {
        wire::Client c;
        c.connect(e);
        ASSERT_TRUE(c.call(textCall(3)).ok);
        c.close();
    }
    EXPECT_EQ(front.full(), 1u);
    // The two connections closed without the closing alert add two resumptions, taking 3 to 5.
    EXPECT_EQ(front.resumed(), 5u);

    // Another setting for the same server is another context: it does not inherit the session.
    ASSERT_EQ(callError(endpoint("127.0.0.1", front.port(), {false, cert.pin, ""})), "");
    EXPECT_EQ(front.full(), 2u);
    EXPECT_EQ(front.resumed(), 5u);

    // A server that restarted has new ticket keys: the stale ticket costs a full handshake, not a failure.
    TlsFront restarted(pki->context(cert, "srv2"));
    const wire::Endpoint again = endpoint("localhost", restarted.port(), {false, "", pki->caFile});
    ASSERT_EQ(callError(again), "");
    ASSERT_EQ(callError(again), "");
    // The first call's stale session falls back to a full handshake, and the second call resumes
    // the new one.
    EXPECT_EQ(restarted.full(), 1u);
    EXPECT_EQ(restarted.resumed(), 1u);
}

TEST_F(Tls, CallsOfEverySizeAndSeveralPerConnectionTravelIntact) {
    TlsFront front(pki->context(pki->leaf("localhost"), "srv"));
    wire::Client c;
    c.connect(endpoint("localhost", front.port(), {false, "", pki->caFile}));
    // The sizes run up to 3 << 20 = 3,145,728 characters, all sent on one connection and each
    // answered with its exact length.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16383}, std::size_t{300000}, std::size_t{3} << 20}) {
        wire::Answer a = c.call(textCall(size));
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.values.at(0).asInt32(), static_cast<int>(size));
    }
    wire::Answer last = c.lastCall(textCall(5));
    EXPECT_EQ(last.values.at(0).asInt32(), 5);
    // lastCall leaves the client disconnected once it has the answer.
    EXPECT_FALSE(c.connected());
}

TEST_F(Tls, PlainAndTlsMeetOnlyWhenBothAreConfiguredAlike) {
    TlsFront tlsFront(pki->context(pki->leaf("localhost"), "srv"));
    LengthDispatcher dispatcher;
    server::FrontOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    server::NetworkFront plainFront(dispatcher, o);
    plainFront.start();

    // {true, "", ""} is a plain client. The TLS front answers it with a refusal text, which
    // arrives as the connection's end.
    const std::string plainToTls = callError(endpoint("127.0.0.1", tlsFront.port(), {true, "", ""}));
    EXPECT_EQ(plainToTls, "The server ended the connection: Bu sunucu yalnızca TLS ile bağlantı kabul ediyor");
    const auto started = std::chrono::steady_clock::now();
    const std::string tlsToPlain = callError(endpoint("127.0.0.1", plainFront.port(), {false, "", pki->caFile}));
    EXPECT_TRUE(contains(tlsToPlain, "Bu sunucu TLS kullanmıyor")) << tlsToPlain;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);  // told at once, not left to a time-out
    // Plain against plain works, so the failures above come from the mismatch and not from the
    // plain front.
    EXPECT_EQ(callError(endpoint("127.0.0.1", plainFront.port(), {true, "", ""})), "");
}

TEST_F(Tls, AStalledHandshakeIsBoundedOnBothSides) {
    // A server that accepts and never answers the client's hello.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    auto started = std::chrono::steady_clock::now();
    // A 300 ms read time-out bounds the handshake wait on the client side.
    const std::string err = callError(endpoint("127.0.0.1", ntohs(a.sin_port), {false, "", pki->caFile}, 300));
    EXPECT_TRUE(contains(err, "No TLS handshake answer from the server within 300 ms (127.0.0.1:")) << err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ::close(listener);

    // A client that stops half-way through its hello is closed at the handshake deadline.
    TlsFront front(pki->context(pki->leaf("localhost"), "srv"), 400);
    int fd = connectTo(front.port());
    ASSERT_GE(fd, 0);
    // These bytes are sent at once and nothing follows, so the server waits on an unfinished
    // hello.
    const char partial[] = {0x16, 0x03, 0x01, 0x01, 0x00, 0x01};
    ASSERT_EQ(::send(fd, partial, sizeof partial, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof partial));
    started = std::chrono::steady_clock::now();
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    // poll reports readiness when the server closes. recv returning 0 or an error then confirms
    // the close, within 2 s.
    ASSERT_EQ(::poll(&p, 1, 3000), 1);
    EXPECT_LE(::recv(fd, buf, sizeof buf, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ::close(fd);
}

TEST(TlsCertificates, PinsAreTheDigestOfThePublicKeyAsTheOpensslToolComputesIt) {
    TempDir dir;
    // Writes korvel-server.crt and korvel-server.key under certs and returns the pin. The key must
    // be readable by its owner only (0600).
    const std::string pin = wire::tls::writeSelfSignedCertificate(dir.path + "/certs", "b2b.korvel.example");
    const std::string crt = dir.path + "/certs/korvel-server.crt", key = dir.path + "/certs/korvel-server.key";
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(wire::tls::pinOfCertificateFile(crt), pin);
    EXPECT_TRUE(wire::tls::wellFormedPin(pin));
    // The recipe the documentation gives, run by the openssl tool where it is installed.
    const std::string recipe = "openssl x509 -in " + crt +
                               " -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | "
                               "openssl base64 2>/dev/null";
    // Skipped when the tool is absent or fails. n - 1 drops the newline that base64 output ends
    // with.
    if (std::FILE* p = ::popen(recipe.c_str(), "r")) {
        char out[128] = {};
        const std::size_t n = std::fread(out, 1, sizeof out - 1, p);
        if (::pclose(p) == 0 && n > 0) {
            EXPECT_EQ("sha256//" + std::string(out, n - 1), pin);
        }
    }
    struct Case {
        std::string pin;
        bool ok;
    };
    // A sha256 digest is 32 bytes, which is 44 base64 characters after the 8-character "sha256//".
    // The bad cases drop one character, use one slash, use capitals, or use characters outside
    // base64.
    for (const Case& c : std::vector<Case>{{pin, true},
                                           {"sha256//" + pin.substr(8, 43), false},
                                           {"sha256/" + pin.substr(8), false},
                                           {"SHA256//" + pin.substr(8), false},
                                           {"sha256//" + std::string(43, '*') + "=", false}})
        EXPECT_EQ(wire::tls::wellFormedPin(c.pin), c.ok) << c.pin;
}

// ------------------------------------------------------------------ the program

TEST(TlsServerProgram, RefusesToStartWithoutTlsOrPlainAndServesTlsWithItsOwnCertificate) {
    TempDir dir;
    const std::string db = dir.path + "/k.db";
    // Neither --tls-cert nor --plain: refused with one sentence. (run() adds nothing to the arguments.)
    EXPECT_EQ(ServerProcess::run({"--db", db, "--port", "0", "--web-port", "0"}), 2);
    EXPECT_NE(ServerProcess::run({"--new-tls-cert", dir.path + "/c"}), 0);  // no --host-name

    std::string pin;
    {
        // The program prints the pin on standard output. Standard error is discarded, and trailing
        // newlines are stripped below.
        const std::string command = ServerProcess::binary() + " --new-tls-cert " + dir.path + "/c --host-name 127.0.0.1 2>/dev/null";
        std::FILE* p = ::popen(command.c_str(), "r");
        ASSERT_TRUE(p);
        char out[128] = {};
        const std::size_t n = std::fread(out, 1, sizeof out - 1, p);
        ASSERT_EQ(::pclose(p), 0);
        pin = std::string(out, n);
        while (!pin.empty() && pin.back() == '\n') pin.pop_back();
    }
    ASSERT_TRUE(wire::tls::wellFormedPin(pin)) << pin;
    ASSERT_EQ(wire::tls::pinOfCertificateFile(dir.path + "/c/korvel-server.crt"), pin);

    ServerProcess srv({"--db", db, "--demo", "--parts", "200", "--computer-id", "PC-TLS", "--port", "0", "--web-port", "0",
                       "--host", "127.0.0.1", "--quiet", "--tls-cert", dir.path + "/c/korvel-server.crt", "--tls-key",
                       dir.path + "/c/korvel-server.key"});
    // This test is outside the Tls fixture, so its SetUp does not run and sessions have to be
    // forgotten here.
    wire::tls::forgetSessions();
    wire::Endpoint e = endpoint("127.0.0.1", srv.port, {false, pin, ""}, 20000);
    e.credentials = {"PC-TLS", "DEMO", "DEMO123"};
    // Three connections with one lastCall each: one full handshake and two resumed ones, which the
    // server logs on a clean stop (exit code 0).
    for (int i = 0; i < 3; ++i) {
        wire::Client c;
        c.connect(e);
        wire::Answer a = c.lastCall(wire::Call{"TServerMethods1.AcilisReklamAdet", {}});
        EXPECT_TRUE(a.ok) << a.error;
    }
    ASSERT_EQ(srv.stop(), 0);
    EXPECT_TRUE(contains(srv.log(), "tls: el sıkışmalar full=1 resumed=2")) << srv.log();
}

}  // namespace
