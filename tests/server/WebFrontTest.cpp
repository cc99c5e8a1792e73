// The bounded reader in front of the web side, against raw sockets: requests over the limits are
// refused before they are read, slow ones are closed by their deadline, pipelined requests are
// answered in order and a half-closed request is answered. With a certificate it speaks TLS 1.3
// only and marks its answers with HSTS; as a redirect front it sends everything to https.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TestCertificates.h"
#include "server/WebFront.h"
#include "tests/server/LoopbackSocket.h"

using namespace std::chrono_literals;

namespace {

// Everything the server sends until it closes (or `wait` passes).
std::string readAll(int fd, std::chrono::milliseconds wait = 5000ms) {
    // The poll timeout is recomputed from a fixed end time, so the whole read is bounded by `wait`
    // rather than each single read; it stops on timeout, on an error or when the peer closes (recv
    // returns 0).
    std::string out;
    char buf[8192];
    auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // Testing left <= 0 first keeps poll from getting a negative timeout, which would make it
        // wait without end.
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Sends `chunk` over and over until the server stops taking it; returns the bytes that went out.
std::size_t flood(int fd, const std::string& chunk, std::size_t cap) {
    // Sends without blocking and waits up to 2 s for the socket to become writable; if it stays
    // full, the server has stopped reading. EAGAIN retries, any other failure ends the loop, and
    // `cap` bounds the total.
    std::size_t sent = 0;
    while (sent < cap) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) break;  // the server reads no more
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE ending the test
        // process.
        ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            if (n < 0 && errno == EAGAIN) continue;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

class Web : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-webfront-XXXXXX";
        dir = mkdtemp(tmpl);
        sock = (dir / "b.sock").string();
        backend.set_address_family(AF_UNIX);
        backend.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // The echo shows the x parameter and the X-Forwarded-For header, so tests can see what
            // the front forwarded.
            res.set_content("x=" + req.get_param_value("x") + ";from=" + req.get_header_value("X-Forwarded-For"),
                            "text/plain");
        });
        backend.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            res.set_content("body=" + req.body, "text/plain");
        });
        ASSERT_TRUE(backend.bind_to_port(sock.c_str(), 80));
        // The backend listens on its own thread; TearDown stops it and joins the thread.
        thread = std::thread([this] { backend.listen_after_bind(); });
        server::WebLimits limits;
        // The 600 ms request deadline is what the deadline tests rely on.
        limits.requestTimeoutMs = 600;
        limits.idleTimeoutMs = 2000;
        front = std::make_unique<server::WebFront>(sock, limits);
        prepare(*front);
        // Port 0 lets the system pick a free port, read back later through front->port().
        ASSERT_TRUE(front->start("127.0.0.1", 0));
    }
    virtual void prepare(server::WebFront&) {}
    void TearDown() override {
        // The front is destroyed before the backend stops, and the directory holding the socket is
        // removed last.
        front.reset();
        backend.stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::string sock;
    httplib::Server backend;
    std::thread thread;
    std::unique_ptr<server::WebFront> front;
    std::atomic<int> hits{0};
};

TEST_F(Web, RequestsOverTheLimitsAreRefusedWithoutBeingRead) {
    struct Case {
        const char* what;
        std::string head;   // sent first
        std::string chunk;  // then sent without end
        const char* status;
    };
    std::string chunk(16384, 'a');
    // Each case sends a head and then repeats a chunk without end; header overflow must give 431,
    // a chunked body 411 and a declared length over the limit 413.
    std::vector<Case> cases = {
        {"header line without end", "GET /echo HTTP/1.1\r\nX-Long: ", chunk, "431"},
        {"header lines without end", "GET /echo HTTP/1.1\r\n", [] {
             std::string s;
             // 400 short header lines, which flood() then repeats over and over.
             for (int k = 0; k < 400; ++k) s += "X-H" + std::to_string(k) + ": v\r\n";
             return s;
         }(), "431"},
        {"chunked body without end", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         "4000\r\n" + chunk + "\r\n", "411"},
        {"body over the limit", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n", chunk, "413"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = connectTo(front->port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.head.data(), c.head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.head.size()));
        // 64 MB offered: the server takes what fits in the socket buffers and its bound, then stops.
        std::size_t sent = flood(fd, c.chunk, 64u << 20);
        // Of 64 MB offered, less than 16 MB may go out, which shows the front stopped reading.
        EXPECT_LT(sent, 16u << 20);
        std::string answer = readAll(fd);
        // The first 12 characters are "HTTP/1.1 " plus the three-digit status.
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer.substr(0, 80);
        ::close(fd);
    }
}

TEST_F(Web, SlowRequestIsClosedByItsDeadline) {
    int fd = connectTo(front->port());
    std::string req = "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(40, 'p') + "\r\n\r\n";
    std::size_t sent = 0;
    for (; sent < req.size(); ++sent) {  // a byte every 100 ms: 5 s for all, the deadline is 0.6 s
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) break;  // the server answered or closed
        if (::send(fd, req.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
    }
    // The server answered or closed before the whole request was sent.
    EXPECT_LT(sent, req.size());
    EXPECT_EQ(readAll(fd).substr(0, 12), "HTTP/1.1 408");
    ::close(fd);
}

// Three requests in one send, then the write side is shut: all three must still be answered, in
// order. The front adds the peer address to X-Forwarded-For, after any value the client sent.
TEST_F(Web, PipelinedAndHalfClosedRequestsAreAnsweredInOrder) {
    int fd = connectTo(front->port());
    std::string reqs = "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                       "GET /echo?x=3 HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 10.1.2.3\r\n\r\n";
    ASSERT_EQ(::send(fd, reqs.data(), reqs.size(), MSG_NOSIGNAL), static_cast<ssize_t>(reqs.size()));
    ::shutdown(fd, SHUT_WR);
    std::string all = readAll(fd);
    std::size_t a = all.find("x=1;from=127.0.0.1"), b = all.find("body=hello"), c = all.find("x=3;from=10.1.2.3, 127.0.0.1");
    ASSERT_NE(a, std::string::npos) << all;
    ASSERT_NE(b, std::string::npos) << all;
    ASSERT_NE(c, std::string::npos) << all;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    ::close(fd);

    // A kept-alive connection serves one request after another.
    fd = connectTo(front->port());
    // On one kept-alive connection, each request is sent only after the answer to the previous one
    // has arrived.
    for (int k = 0; k < 3; ++k) {
        std::string one = "GET /echo?x=" + std::to_string(k) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(::send(fd, one.data(), one.size(), MSG_NOSIGNAL), static_cast<ssize_t>(one.size()));
        std::string got;
        char buf[4096];
        // Reads until this request's own marker appears, because an answer may arrive in pieces.
        while (got.find("x=" + std::to_string(k) + ";") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            ASSERT_GT(::poll(&p, 1, 5000), 0) << "no answer to request " << k;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            ASSERT_GT(n, 0) << "closed before answering request " << k;
            got.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_NE(got.find("Connection: keep-alive"), std::string::npos);
    }
    ::close(fd);
}


// What a TLS client gets: whether the handshake succeeded, the version it agreed and everything
// the server sent until it closed. The client's verification of the server is tested with the
// client; here it trusts anything.
struct TlsExchange {
    bool handshake = false;
    // Set from SSL_version; stays 0 when the handshake fails.
    int version = 0;
    std::string answer;
};

// maxVersion caps the client's protocol version, with 0 meaning no cap; the 5 s receive timeout
// stops SSL_read from waiting forever, and the request is written once and read until close, error
// or timeout.
TlsExchange overTls(std::uint16_t port, const std::string& request, int maxVersion = 0) {
    TlsExchange out;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (maxVersion) SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
    int fd = connectTo(port);
    if (fd < 0) return out;
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx.get());
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
        out.handshake = true;
        out.version = SSL_version(ssl);
        SSL_write(ssl, request.data(), static_cast<int>(request.size()));
        char buf[8192];
        int n;
        while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) out.answer.append(buf, static_cast<std::size_t>(n));
    }
    // The SSL object is freed before its socket is closed; the context is freed by its unique_ptr.
    SSL_free(ssl);
    ::close(fd);
    return out;
}

// Makes a self-signed certificate in the test directory and turns on TLS before the front starts.
class Https : public Web {
protected:
    void prepare(server::WebFront& f) override {
        cert = testing_support::makeSelfSigned(dir.string(), "web");
        f.useTls(cert.certFile, cert.keyFile);
    }
    testing_support::TestCertificate cert;
};

// The second request asks for Connection: close, so the server ends the connection and the
// client's read loop returns.
TEST_F(Https, AnswersOverTls13WithHsts) {
    // Two requests on one connection: the first kept alive, the second closing it.
    TlsExchange t = overTls(front->port(), "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                                           "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    ASSERT_TRUE(t.handshake);
    EXPECT_EQ(t.version, TLS1_3_VERSION);
    std::size_t first = t.answer.find("x=1;from=127.0.0.1"), second = t.answer.find("body=abc");
    ASSERT_NE(first, std::string::npos) << t.answer;
    ASSERT_NE(second, std::string::npos) << t.answer;
    EXPECT_LT(first, second);
    // Every answer, the front's own refusals too, carries HSTS.
    auto count = [](const std::string& all, const std::string& what) {
        int n = 0;
        // Each search starts one past the previous match, so every occurrence is counted.
        for (std::size_t p = all.find(what); p != std::string::npos; p = all.find(what, p + 1)) ++n;
        return n;
    };
    // Exactly two, one for each answer.
    EXPECT_EQ(count(t.answer, "Strict-Transport-Security: max-age=31536000\r\n"), 2) << t.answer;
    // The front's own 413 refusal of an oversized declared length must also carry HSTS.
    TlsExchange refused = overTls(front->port(), "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n");
    EXPECT_EQ(refused.answer.substr(0, 12), "HTTP/1.1 413") << refused.answer;
    EXPECT_NE(refused.answer.find("Strict-Transport-Security: "), std::string::npos) << refused.answer;
}

TEST_F(Https, OlderTlsAndPlainHttpGetNoAnswer) {
    // A client capped at TLS 1.2 must fail the handshake.
    TlsExchange old = overTls(front->port(), "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\n\r\n", TLS1_2_VERSION);
    EXPECT_FALSE(old.handshake);

    int fd = connectTo(front->port());
    std::string req = "GET /echo?x=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
    std::string answer = readAll(fd);
    // Plain HTTP gets no HTTP reply, and no request reaches the backend.
    EXPECT_EQ(answer.find("HTTP/1.1"), std::string::npos) << answer.substr(0, 80);
    EXPECT_EQ(answer.find("x=1"), std::string::npos);
    ::close(fd);
    EXPECT_EQ(hits.load(), 0);
}

// A client that connects and sends nothing must be closed with no bytes sent.
TEST_F(Https, SilentClientIsClosedByTheHandshakeDeadline) {
    int fd = connectTo(front->port());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(readAll(fd, 5000ms), "");
    // Closed by the 0.6 s deadline, not left until this test's 5 s wait ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4000ms);
    ::close(fd);
}

// Each bad certificate/key pair must make useTls throw a runtime_error naming the file at fault;
// the front is never started, so its socket path is never used.
TEST(WebFrontTls, UnusableCertificateOrKeyIsNamed) {
    char tmpl[] = "/tmp/korvel-webcert-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    auto a = testing_support::makeSelfSigned(dir, "a");
    auto b = testing_support::makeSelfSigned(dir, "b");
    struct Case {
        const char* what;
        std::string cert, key, named;
    } cases[] = {
        {"no certificate file", dir + "/none.crt", a.keyFile, dir + "/none.crt"},
        {"a key as the certificate", a.keyFile, a.keyFile, a.keyFile},
        {"no key file", a.certFile, dir + "/none.key", dir + "/none.key"},
        {"another certificate's key", a.certFile, b.keyFile, b.keyFile},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        server::WebFront f(dir + "/unused.sock");
        try {
            f.useTls(c.cert, c.key);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

class Redirect : public Web {
protected:
    // Every request on this front is redirected to https on port 8443.
    void prepare(server::WebFront& f) override { f.redirectToHttps(8443); }
};

// The Location keeps the Host name, including IPv6 brackets, with port 8443 and the original path
// and query; a missing Host, a Host with a path or two Host headers get 400 with no Location. hits
// stays 0, so nothing is forwarded, not even a posted body.
TEST_F(Redirect, EveryRequestGoesToHttpsAndNothingReachesThePages) {
    struct Case {
        const char* what;
        std::string request;
        std::string status, location;
    } cases[] = {
        {"form page", "GET /formmailgonder.aspx?id=7&carino=0 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", "301",
         "https://127.0.0.1:8443/formmailgonder.aspx?id=7&carino=0"},
        {"card data posted in clear",
         "POST /echo HTTP/1.1\r\nHost: shop.example\r\nContent-Length: 20\r\n\r\nkartno=4111111111111",
         "301", "https://shop.example:8443/echo"},
        {"IPv6 host", "GET /echo?x=1 HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", "301", "https://[::1]:8443/echo?x=1"},
        {"no host", "GET /echo HTTP/1.0\r\n\r\n", "400", ""},
        {"host with a path", "GET /echo HTTP/1.1\r\nHost: evil.example/x?\r\n\r\n", "400", ""},
        {"two hosts", "GET /echo HTTP/1.1\r\nHost: a.example\r\nHost: b.example\r\n\r\n", "400", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = connectTo(front->port());
        ASSERT_EQ(::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.request.size()));
        std::string answer = readAll(fd);
        ::close(fd);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << answer;
        if (!c.location.empty()) EXPECT_NE(answer.find("\r\nLocation: " + c.location + "\r\n"), std::string::npos) << answer;
        else EXPECT_EQ(answer.find("Location:"), std::string::npos) << answer;
    }
    EXPECT_EQ(hits.load(), 0);
}

}  // namespace
