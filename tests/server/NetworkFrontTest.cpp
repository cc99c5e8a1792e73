// The TCP front against raw sockets: deadlines that trickling bytes cannot stretch, the memory
// promised to unfinished frames, and calls sent together or with the sending side closed.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/NetworkFront.h"
#include "wire/Client.h"
#include "wire/Codec.h"
#include "tests/server/LoopbackSocket.h"

using namespace std::chrono_literals;

namespace {

// Answers every call with the length of its first text argument.
class LengthDispatcher : public wire::Dispatcher {
public:
    wire::Answer dispatch(const wire::Call& c) override {
        wire::Answer a;
        a.values = {wire::Value::text(c.command), wire::Value::int32(static_cast<int>(c.params.at(0).asText().size()))};
        return a;
    }
};

// True when the peer has closed (or reset) the connection within `wait`; bytes read are dropped.
bool closedWithin(int fd, std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
    }
}

// Sends `bytes` one at a time, `gap` apart; returns how many went out before the server closed.
std::size_t drip(int fd, const std::string& bytes, std::chrono::milliseconds gap) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (closedWithin(fd, gap)) return k;
        if (::send(fd, bytes.data() + k, 1, MSG_NOSIGNAL) != 1) return k;
    }
    return bytes.size();
}

std::vector<wire::Message> readMessages(int fd, std::size_t count) {
    wire::FrameDecoder decoder;
    std::vector<wire::Message> out;
    std::string payload;
    char buf[65536];
    while (out.size() < count) {
        while (out.size() < count && decoder.next(payload)) out.push_back(wire::decodeMessage(payload));
        if (out.size() == count) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    return out;
}

wire::Call textCall(const std::string& name, std::size_t size) {
    return wire::Call{name, {wire::Value::text(std::string(size, 'a'))}};
}

class Front : public ::testing::Test {
protected:
    void SetUp() override {
        server::FrontOptions o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.handshakeTimeoutMs = 600;
        o.readTimeoutMs = 600;
        o.idleTimeoutMs = 5000;
        o.maxBufferedBytes = 1500 * 1000;
        front = std::make_unique<server::NetworkFront>(dispatcher, o);
        front->start();
    }
    void TearDown() override { front.reset(); }

    bool callWorks() {
        wire::Client c;
        c.connect(wire::Endpoint{"127.0.0.1", front->port(), 2000, 5000, {}, {true}});
        wire::Answer a = c.call(textCall("Calc", 7));
        return a.ok && a.values.at(1).asInt32() == 7;
    }

    LengthDispatcher dispatcher;
    std::unique_ptr<server::NetworkFront> front;
};

TEST_F(Front, TricklingPeersAreClosedByDeadlinesFromTheirStartWhileOthersAreServed) {
    struct Case {
        const char* what;
        std::string before;  // sent at once
        std::string dripped; // one byte every 100 ms: 40 bytes take 4 s, the deadline is 0.6 s
    };
    std::string call = wire::encodeCallFrame(textCall("Slow", 40));
    std::vector<Case> cases = {
        {"handshake", "", wire::encodeHelloFrame() + call},
        {"frame after the handshake", wire::encodeHelloFrame(), call},
        {"frame after an answered call", wire::encodeHelloFrame() + call, call},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = connectTo(front->port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.before.data(), c.before.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.before.size()));
        std::thread other([&] { EXPECT_TRUE(callWorks()); });
        std::size_t sent = drip(fd, c.dripped, 100ms);
        other.join();
        EXPECT_LT(sent, c.dripped.size()) << "the peer was never closed";
        EXPECT_GT(sent, 0u);
        ::close(fd);
    }
    EXPECT_TRUE(callWorks());
}

TEST_F(Front, UnfinishedFramesGetNoMoreMemoryThanTheBudget) {
    // The first frame takes 1 MB of the 1.5 MB budget while it is incomplete.
    std::string big = wire::encodeHelloFrame() + wire::encodeCallFrame(textCall("Big", 1000 * 1000));
    int a = connectTo(front->port());
    ASSERT_EQ(::send(a, big.data(), big.size() - 1, MSG_NOSIGNAL), static_cast<ssize_t>(big.size() - 1));
    for (int k = 0; k < 200 && front->bufferedBytes() == 0; ++k) std::this_thread::sleep_for(5ms);
    EXPECT_GE(front->bufferedBytes(), 1000u * 1000u);

    // A second one announcing as much is refused at its length prefix, with the reason.
    int b = connectTo(front->port());
    std::string prefix = wire::encodeHelloFrame() + wire::encodeCallFrame(textCall("Big", 1000 * 1000)).substr(0, 8);
    ::send(b, prefix.data(), prefix.size(), MSG_NOSIGNAL);
    auto refused = readMessages(b, 2);  // the abort, after the handshake's answer if that came first
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back().type, wire::MessageType::Abort);
    EXPECT_NE(refused.back().abortText.find("me\xC5\x9Fgul"), std::string::npos);
    EXPECT_TRUE(closedWithin(b, 2000ms));
    ::close(b);

    // Small calls still fit, and the first frame, once complete, is answered and gives its share back.
    EXPECT_TRUE(callWorks());
    ASSERT_EQ(::send(a, big.data() + big.size() - 1, 1, MSG_NOSIGNAL), 1);
    auto answered = readMessages(a, 2);
    ASSERT_EQ(answered.size(), 2u);
    ASSERT_EQ(answered[1].type, wire::MessageType::Answer);
    EXPECT_EQ(answered[1].answer.values.at(1).asInt32(), 1000 * 1000);
    EXPECT_EQ(front->bufferedBytes(), 0u);
    ::close(a);
    for (int k = 0; k < 200 && front->openConnections() > 0; ++k) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(front->openConnections(), 0);
}

TEST_F(Front, CallsSentTogetherOrWithTheSendingSideClosedAreAllAnsweredInOrder) {
    for (bool halfClose : {false, true}) {
        SCOPED_TRACE(halfClose ? "half-closed" : "open");
        std::string bytes = wire::encodeHelloFrame();
        for (std::size_t n : {3u, 70000u, 0u, 5u}) bytes += wire::encodeCallFrame(textCall("C" + std::to_string(n), n));
        int fd = connectTo(front->port());
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        if (halfClose) ::shutdown(fd, SHUT_WR);
        auto got = readMessages(fd, 5);
        ASSERT_EQ(got.size(), 5u);
        EXPECT_EQ(got[0].type, wire::MessageType::Hello);
        std::vector<int> lengths;
        for (std::size_t k = 1; k < got.size(); ++k) lengths.push_back(got[k].answer.values.at(1).asInt32());
        EXPECT_EQ(lengths, (std::vector<int>{3, 70000, 0, 5}));
        if (halfClose) {
            EXPECT_TRUE(closedWithin(fd, 2000ms));
        }
        ::close(fd);
    }
}

}  // namespace

// The peer's address as the logs and the back-off keys show it: as inet_ntop writes it.
TEST(PeerAddress, WrittenAsInetNtopWritesIt) {
    auto v4 = [](std::uint32_t hostOrder) {
        sockaddr_storage s{};
        auto& in = reinterpret_cast<sockaddr_in&>(s);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(hostOrder);
        return s;
    };
    auto ntop = [](const sockaddr_storage& s) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* bytes = s.ss_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(s).sin_addr)
                                                   : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(s).sin6_addr);
        EXPECT_NE(inet_ntop(s.ss_family, bytes, text, sizeof text), nullptr);
        return std::string(text);
    };
    EXPECT_EQ(server::peerAddressText(v4(0x7F000001)), "127.0.0.1");
    EXPECT_EQ(server::peerAddressText(v4(0)), "0.0.0.0");
    EXPECT_EQ(server::peerAddressText(v4(0xFFFFFFFF)), "255.255.255.255");
    // Every byte value in every place, and numbers of one, two and three digits side by side.
    for (std::uint32_t b = 0; b < 256; ++b)
        for (std::uint32_t a : {b << 24 | 0x0A09C8u, b << 16 | 0x630000FFu, b << 8 | 0x01640002u, b | 0xC0A80000u}) {
            sockaddr_storage s = v4(a);
            ASSERT_EQ(server::peerAddressText(s), ntop(s)) << a;
        }
    for (const char* text : {"::1", "2001:db8::8a2e:370:7334", "::ffff:10.1.2.3", "fe80::1"}) {
        sockaddr_storage s{};
        auto& in6 = reinterpret_cast<sockaddr_in6&>(s);
        in6.sin6_family = AF_INET6;
        ASSERT_EQ(inet_pton(AF_INET6, text, &in6.sin6_addr), 1);
        EXPECT_EQ(server::peerAddressText(s), ntop(s));
        EXPECT_EQ(server::peerAddressText(s), text);
    }
    sockaddr_storage local{};
    local.ss_family = AF_UNIX;
    EXPECT_EQ(server::peerAddressText(local), "");
}
