// The bounded reader in front of the web side, against raw sockets: requests over the limits are
// refused before they are read, slow ones are closed by their deadline, pipelined requests are
// answered in order and a half-closed request is answered.

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "server/WebFront.h"
#include "tests/server/LoopbackSocket.h"

using namespace std::chrono_literals;

namespace {

// Everything the server sends until it closes (or `wait` passes).
std::string readAll(int fd, std::chrono::milliseconds wait = 5000ms) {
    std::string out;
    char buf[8192];
    auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Sends `chunk` over and over until the server stops taking it; returns the bytes that went out.
std::size_t flood(int fd, const std::string& chunk, std::size_t cap) {
    std::size_t sent = 0;
    while (sent < cap) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 2000) <= 0) break;  // the server reads no more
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
        backend.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("x=" + req.get_param_value("x") + ";from=" + req.get_header_value("X-Forwarded-For"),
                            "text/plain");
        });
        backend.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("body=" + req.body, "text/plain");
        });
        ASSERT_TRUE(backend.bind_to_port(sock.c_str(), 80));
        thread = std::thread([this] { backend.listen_after_bind(); });
        server::WebLimits limits;
        limits.requestTimeoutMs = 600;
        limits.idleTimeoutMs = 2000;
        front = std::make_unique<server::WebFront>(sock, limits);
        ASSERT_TRUE(front->start("127.0.0.1", 0));
    }
    void TearDown() override {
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
};

TEST_F(Web, RequestsOverTheLimitsAreRefusedWithoutBeingRead) {
    struct Case {
        const char* what;
        std::string head;   // sent first
        std::string chunk;  // then sent without end
        const char* status;
    };
    std::string chunk(16384, 'a');
    std::vector<Case> cases = {
        {"header line without end", "GET /echo HTTP/1.1\r\nX-Long: ", chunk, "431"},
        {"header lines without end", "GET /echo HTTP/1.1\r\n", [] {
             std::string s;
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
        EXPECT_LT(sent, 16u << 20);
        std::string answer = readAll(fd);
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
    EXPECT_LT(sent, req.size());
    EXPECT_EQ(readAll(fd).substr(0, 12), "HTTP/1.1 408");
    ::close(fd);
}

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
    for (int k = 0; k < 3; ++k) {
        std::string one = "GET /echo?x=" + std::to_string(k) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(::send(fd, one.data(), one.size(), MSG_NOSIGNAL), static_cast<ssize_t>(one.size()));
        std::string got;
        char buf[4096];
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

}  // namespace
