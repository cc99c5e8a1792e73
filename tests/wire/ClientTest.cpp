/*
 * Tests of the wire Client over real loopback sockets, against two kinds of peer. One is the
 * TestServer running EchoDispatcher. The other is a FakePeer whose thread sends chosen bytes,
 * stays silent or never reads. Each test connects a Client through local() or an explicit
 * Endpoint, makes calls, and checks either the answer or the error text that errorOf captures.
 * Peers are declared before the Client, so the Client is destroyed first. The waitForClose in a
 * peer's behaviour returns on the client's hang-up or after 5 s of quiet, which bounds the join in
 * ~FakePeer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include <pthread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "wire/Client.h"
#include "wire/TestServer.h"

using namespace wire;

namespace {

// Sends back each call's parameters in order, followed by the command name as text, so tests can
// compare values by position; the command TServerMethods1.Fail throws instead, and the tests
// expect that to reach the client as a failed Answer carrying the exception text.
class EchoDispatcher : public Dispatcher {
public:
    Answer dispatch(const Call& c) override {
        if (c.command == "TServerMethods1.Fail") throw std::runtime_error("Kullanıcı bulunamadı");
        Answer a;
        a.values = c.params;
        a.values.push_back(Value::text(c.command));
        return a;
    }
};

Table catalogueTable() {
    Table t;
    // One column per FieldType, so a table parameter exercises every cell encoding; the Text
    // column declares a size of 100.
    t.columns = {{"STOKNO", FieldType::Integer, 0}, {"STOKADI", FieldType::Text, 100}, {"FIYAT", FieldType::Float, 0},
                 {"TARIH", FieldType::DateTime, 0}, {"SEC", FieldType::Boolean, 0},  {"RESIM", FieldType::Blob, 0},
                 {"HAREKET", FieldType::LargeInt, 0}};
    for (int i = 0; i < 500; ++i)
        t.appendRow({std::int64_t{i}, "Parça " + std::to_string(i), i * 1.25, 45000.5 + i, i % 2 == 0,
                     Blob{std::string(static_cast<std::size_t>(i % 7), '\0')}, std::int64_t{1} << 40});
    // An empty initializer adds a final row whose cells are all null.
    t.appendRow({});
    return t;
}

// A hand-written peer: listens on an ephemeral loopback port and runs `behaviour` on the first
// accepted connection.
class FakePeer {
public:
    explicit FakePeer(std::function<void(int)> behaviour) {
        // The address stays zeroed apart from family and host, so binding to port 0 lets the
        // kernel pick a free port; getsockname then reads the chosen port back.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Only the first connection is accepted and handled; `this` is captured, so the object
        // must outlive the thread, which the destructor's join ensures.
        thread_ = std::thread([this, behaviour] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c >= 0) {
                behaviour(c);
                ::close(c);
            }
        });
    }
    // Shutting down the listening socket makes an accept that is still waiting return with an
    // error, so the join does not hang when no client ever connected; the behaviour is then
    // skipped because c < 0.
    ~FakePeer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_;
    std::thread thread_;
};

// Reads whatever the client sent first (so the client does not see a reset).
std::string readSome(int fd) {
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // Waits at most 2 s; a timeout, an error or an orderly close all give an empty string, which
    // callers use as their stop signal.
    if (::poll(&p, 1, 2000) <= 0) return {};
    // A single recv, so the result may hold only part of what the client sent; callers that need
    // more loop.
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// MSG_NOSIGNAL turns a write to a closed connection into an error return instead of SIGPIPE, which
// would end the test process; the result is deliberately discarded.
void sendAll(int fd, const std::string& s) { (void)!::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// Waits until the client hangs up (true) or goes quiet for 5 s (false); what it sent goes to `got`.
bool waitForClose(int fd, std::string* got = nullptr) {
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // Starts at -1 so that a poll timeout or error before any read counts as "no hang-up"; only a
    // recv returning 0 (orderly close or shutdown of the client's sending side) yields true.
    ssize_t n = -1;
    while (::poll(&p, 1, 5000) > 0 && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        if (got) got->append(buf, static_cast<std::size_t>(n));
    return n == 0;
}

// A loopback listener that never accepts by itself: with a backlog of 0 its queue is full after one
// connection, and the kernel drops further attempts until one is accepted. `a` gets its address.
int unacceptingListener(sockaddr_in& a) {
    // Bound to port 0 for an ephemeral port; if bind, listen or getsockname fails, the socket is
    // closed and -1 is returned, which callers assert against.
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 0) != 0 ||
        ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(l);
        return -1;
    }
    return l;
}

Endpoint local(std::uint16_t port, int readTimeoutMs = 5000) {
    // Judging by the timeout messages the tests expect, the third field is the connect timeout
    // (2000 ms here) and the fourth the read timeout, which also bounds sending.
    return Endpoint{"127.0.0.1", port, 2000, readTimeoutMs, {}, {true}};
}

// Only wire::Error is caught; any other exception escapes and fails the test, and a call that
// throws nothing yields the marker "(no error)".
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(Client, EveryValueKindRoundTripsThroughARealSocket) {
    EchoDispatcher d;
    TestServer server(d);
    Client c;
    c.connect(local(server.port()));
    ASSERT_TRUE(c.connected());
    std::string allBytes;
    // Casting 0..1023 to char cycles through all 256 byte values four times.
    for (int i = 0; i < 1024; ++i) allBytes.push_back(static_cast<char>(i));
    Call call{"TServerMethods1.SepetVer2",
              {Value(), Value::int32(-2147483647 - 1), Value::int64(1LL << 62), Value::real(-1.0 / 3.0), Value::boolean(false),
               Value::text("Ağır vasıta ÇİFT ŞANZIMAN"),
               Value::object(nlohmann::ordered_json::parse(R"({"type":"usinif.TSonucBilgisi","id":1,"fields":{"FKULLANICIADI":"x","FCARINO":7}})")),
               Value::object(nullptr), Value::rowSet(catalogueTable()), Value::dataPacket(catalogueTable()),
               Value::stream(allBytes), Value::stream(std::string())}};
    Answer a = c.call(call);
    ASSERT_TRUE(a.ok) << a.error;
    // One more value than was sent, because the echo appends the command name.
    ASSERT_EQ(a.values.size(), call.params.size() + 1);
    for (std::size_t i = 0; i < call.params.size(); ++i) EXPECT_EQ(a.values[i], call.params[i]) << "position " << i;
    // The first member is still "type", so object member order survives the trip, not just the
    // content.
    EXPECT_EQ(a.values[6].asObject().begin().key(), "type");
    EXPECT_TRUE(a.values[7].asObject().is_null()) << "no object stays no object";
    EXPECT_EQ(a.values[10].asStream().size(), 1024u);
    EXPECT_EQ(a.values[11].asStream().size(), 0u);
    EXPECT_EQ(a.values.back().asText(), "TServerMethods1.SepetVer2");
}

// Large answers arrive in many reads, some ending exactly where the read buffer does; every
// size comes back whole, and the connection goes on with the next call.
TEST(Client, LargeAnswersArriveWhole) {
    EchoDispatcher d;
    TestServer server(d);
    Client c;
    c.connect(local(server.port()));
    // The sizes fall just under, exactly on, and well past multiples of 65536, so reads end both
    // inside frames and on their edges.
    for (std::size_t size : {std::size_t{65536 - 100}, std::size_t{65536 * 2}, std::size_t{3 * 1024 * 1024 + 7}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // A byte pattern that varies with position, so a chunk delivered twice or out of place
        // would not compare equal.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
        Answer a = c.call({"TServerMethods1.ResimVer5", {Value::stream(bytes)}});
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.values.at(0).asStream(), bytes);
    }
}

TEST(Client, ServerErrorsAreAnswersAndTheConnectionStaysUsable) {
    EchoDispatcher d;
    TestServer server(d);
    Client c;
    c.connect(local(server.port()));
    Answer bad = c.call({"TServerMethods1.Fail", {}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Kullanıcı bulunamadı");
    Answer good = c.call({"TServerMethods1.BuyukGetir", {Value::text("ID")}});
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.values.at(0).asText(), "ID");
    c.close();
    EXPECT_FALSE(c.connected());
    // A new connection does its own handshake.
    c.connect(local(server.port()));
    EXPECT_TRUE(c.call({"TServerMethods1.X", {}}).ok);
    // A count of 2 proves the second connect opened a new connection rather than reusing the
    // closed one.
    EXPECT_EQ(server.connectionsAccepted(), 2u);
}

TEST(Client, HandshakeTravelsWithTheFirstCallInOneWrite) {
    std::string received;
    {
        FakePeer peer([&](int fd) {
            // Everything the client sends for its first call must arrive without the server
            // saying anything first.
            FrameDecoder dec;
            std::string p;
            std::vector<Message> msgs;
            // The peer only reads and never speaks first. If the client held its call back until
            // it saw the server's hello, readSome would time out after 2 s, the loop would stop
            // with only the hello received, and the comparison below would fail.
            while (msgs.size() < 2) {
                std::string chunk = readSome(fd);
                if (chunk.empty()) break;
                received += chunk;
                dec.feed(chunk);
                while (dec.next(p)) msgs.push_back(decodeMessage(p));
            }
            // Hello and answer go out in one send, after both client messages have arrived.
            sendAll(fd, encodeHelloFrame() + encodeAnswerFrame(Answer{}));
            waitForClose(fd);
        });
        Client c;
        c.connect(local(peer.port()));
        EXPECT_TRUE(c.call({"TServerMethods1.KargoVer", {}}).ok);
    }
    // Compared only after the peer's scope closes, because ~FakePeer joins the thread that writes
    // `received`.
    EXPECT_EQ(received, encodeClientHelloFrame({}) + encodeCallFrame({"TServerMethods1.KargoVer", {}}));
}

TEST(Client, TheLastCallEndsTheSendingSideRightBehindIt) {
    std::string received;
    {
        FakePeer peer([&](int fd) {
            // Answers only once the client's side has ended: a client that still holds its
            // sending side open would wait here until its read timeout.
            if (!waitForClose(fd, &received)) return;  // no end seen: no answer
            Answer seven;
            seven.values = {Value::int32(7)};
            sendAll(fd, encodeHelloFrame() + encodeAnswerFrame(seven));
        });
        Client c;
        // A 3000 ms read timeout bounds the wait if the client never ends its side.
        c.connect(local(peer.port(), 3000));
        Answer a = c.lastCall({"TServerMethods1.AcilisReklamAdet", {}});
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.values.at(0).asInt32(), 7);
        EXPECT_FALSE(c.connected());
        // After lastCall the client is disconnected, so a further call fails at once with this
        // exact text.
        EXPECT_EQ(errorOf([&] { c.call({"TServerMethods1.X", {}}); }), "Not connected to the server");
    }
    EXPECT_EQ(received, encodeClientHelloFrame({}) + encodeCallFrame({"TServerMethods1.AcilisReklamAdet", {}}));

    // Against the server: every call of the connection answered, the last one included.
    EchoDispatcher d;
    TestServer server(d);
    Client c;
    c.connect(local(server.port()));
    EXPECT_TRUE(c.call({"TServerMethods1.A", {}}).ok);
    Answer last = c.lastCall({"TServerMethods1.B", {Value::text("son")}});
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.values.at(0).asText(), "son");
}

TEST(Client, TransportAndProtocolFailuresAreClearErrors) {
    std::uint32_t oversized = kMaxFrameSize + 1;
    // The integer's in-memory bytes are used as a four-byte length prefix that declares one byte
    // more than kMaxFrameSize.
    std::string oversizedPrefix(reinterpret_cast<const char*>(&oversized), 4);
    std::string answer = encodeAnswerFrame(Answer{});
    struct Case {
        const char* name;
        std::string reply;  // what the peer sends after reading the call
        const char* expect;
    };
    // In each case the peer reads the call, sends `reply` and shuts its sending side, so the
    // client sees end of stream straight after the reply. In "truncated frame", for example, the
    // answer is one byte short, so the end arrives mid-frame and the expected text is "closed the
    // connection".
    const Case cases[] = {
        {"wrong protocol", encodeHelloFrame("OTHER-RPC", 1) + answer, "does not speak this protocol"},
        {"wrong version", encodeHelloFrame(kProtocolName, 7) + answer, "version 7"},
        {"abort", encodeAbortFrame("protocol mismatch: nope"), "ended the connection: protocol mismatch: nope"},
        {"answer before handshake", answer, "before the handshake"},
        {"truncated frame", encodeHelloFrame() + answer.substr(0, answer.size() - 1), "closed the connection"},
        {"oversized length", encodeHelloFrame() + oversizedPrefix, "exceeds the limit"},
        {"malformed answer", encodeHelloFrame() + frame(std::string("\x03\x07", 2)), "Invalid data from the server"},
        {"nothing at all", "", "closed the connection"},
    };
    for (const auto& c : cases) {
        // A fresh peer for each case, since FakePeer handles only one connection.
        FakePeer peer([&](int fd) {
            readSome(fd);
            sendAll(fd, c.reply);
            ::shutdown(fd, SHUT_WR);
            waitForClose(fd);
        });
        Client client;
        client.connect(local(peer.port()));
        std::string err = errorOf([&] { client.call({"TServerMethods1.TeslimVer", {}}); });
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.name << ": " << err;
        // Every kind of failure must leave the client disconnected, not half-usable.
        EXPECT_FALSE(client.connected()) << c.name;
    }
}

TEST(Client, PeerThatStopsSendingHitsTheReadTimeout) {
    // The hello and then only 3 bytes of the answer frame, fewer than its 4-byte length prefix, so
    // the client is left waiting mid-frame.
    std::string partial = encodeHelloFrame() + encodeAnswerFrame(Answer{}).substr(0, 3);
    FakePeer peer([&](int fd) {
        readSome(fd);
        sendAll(fd, partial);
        waitForClose(fd);  // silent until the client gives up
    });
    Client c;
    c.connect(local(peer.port(), 300));
    std::string err = errorOf([&] { c.call({"TServerMethods1.SepetVer2", {Value::int32(42)}}); });
    EXPECT_NE(err.find("No answer from the server within 300 ms"), std::string::npos) << err;
    EXPECT_FALSE(c.connected());
}

TEST(Client, PeerThatStopsReadingHitsTheTimeoutWhileSending) {
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    // The shared_future is copied into the lambda; the thread blocks on it without ever reading,
    // until done is set.
    FakePeer peer([finished](int) { finished.wait(); });  // accepts, never reads
    Client c;
    c.connect(local(peer.port(), 300));
    // 48 MiB cannot fit into the kernel's send and receive buffers together, so the client's send
    // blocks and its 300 ms timeout must fire.
    std::string big(48u * 1024u * 1024u, 'x');  // more than both socket buffers hold
    std::string err = errorOf([&] { c.call({"TServerMethods1.ResimVer5", {Value::stream(big)}}); });
    // Set right after the call and before the checks, so the peer thread is released before
    // ~FakePeer joins it even if an expectation fails.
    done.set_value();
    EXPECT_NE(err.find("Sending to the server timed out after 300 ms"), std::string::npos) << err;
    EXPECT_FALSE(c.connected());
}

// A signal handled while the client waits in connect or recv (Qt's child-process handler, a
// profiler's timer) cuts the wait short with EINTR; the call must carry on as if nothing happened.
TEST(Client, SignalsDuringTheWaitsDoNotFailTheCall) {
    struct sigaction quiet {}, previous {};
    // sa_flags stays zero, so SA_RESTART is not set and interrupted connect or poll/recv calls
    // return EINTR rather than being restarted; the previous handler is restored at the end.
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &previous), 0);
    // Signals this thread every 10 ms until stopped.
    struct Pester {
        explicit Pester(std::function<void()> alongside)
            : thread([this, target = ::pthread_self(), alongside] {
                  auto start = std::chrono::steady_clock::now();
                  bool sideDone = false;
                  while (!stop) {
                      ::pthread_kill(target, SIGUSR1);
                      if (!sideDone && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200)) {
                          alongside();
                          sideDone = true;
                      }
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  }
              }) {}
        ~Pester() {
            stop = true;
            thread.join();
        }
        // Declared before `thread`, so `stop` is initialised before the thread starts reading it.
        std::atomic<bool> stop{false};
        std::thread thread;
    };

    {
        SCOPED_TRACE("while connecting: the accept queue is full until 200 ms in");
        sockaddr_in a{};
        int l = unacceptingListener(a);
        ASSERT_GE(l, 0);
        // This first connection fills the backlog-0 queue, so the client's connect stays pending
        // until the pester accepts at about 200 ms, with roughly 20 signals arriving meanwhile.
        int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        int accepted = -1;
        Client c;
        std::string err;
        {
            Pester pester([&] { accepted = ::accept(l, nullptr, nullptr); });  // room for one more
            // The 5000 ms connect timeout leaves ample room beyond the 200 ms stall.
            err = errorOf([&] { c.connect(Endpoint{"127.0.0.1", ntohs(a.sin_port), 5000, 1000, {}, {true}}); });
        }
        EXPECT_EQ(err, "(no error)");
        EXPECT_TRUE(c.connected());
        c.close();
        for (int fd : {accepted, filler, l})
            if (fd >= 0) ::close(fd);
    }
    {
        SCOPED_TRACE("while waiting for the answer: it comes 300 ms after the call");
        FakePeer peer([](int fd) {
            readSome(fd);
            // The 300 ms delay keeps the client waiting for the answer through about 30 signals,
            // well inside its 2000 ms read timeout.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Answer a;
            a.values = {Value::text("geldi")};
            sendAll(fd, encodeHelloFrame() + encodeAnswerFrame(a));
            waitForClose(fd);
        });
        Client c;
        c.connect(local(peer.port(), 2000));
        Answer a;
        std::string err;
        {
            Pester pester([] {});
            err = errorOf([&] { a = c.call({"TServerMethods1.KargoVer", {}}); });
        }
        EXPECT_EQ(err, "(no error)");
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.values.at(0).asText(), "geldi");
    }
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(Client, ConnectFailures) {
    // A port that was just free: nothing listens there.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    std::uint16_t freePort = ntohs(a.sin_port);
    ::close(s);

    Client c;
    std::string refused = errorOf([&] { c.connect(local(freePort)); });
    EXPECT_EQ(refused, "Connection refused (127.0.0.1:" + std::to_string(freePort) + ")");
    EXPECT_FALSE(c.connected());
    // A name under the reserved .invalid domain does not resolve, so the connect fails with
    // "Unknown host".
    const Endpoint nowhere{"no-such-host.invalid", 9090, 2000, 2000, {}, {true}};
    const std::string unknown = errorOf([&] { c.connect(nowhere); });
    EXPECT_NE(unknown.find("Unknown host"), std::string::npos);
    // After failed connects the client counts as not connected, so a call fails immediately.
    EXPECT_NE(errorOf([&] { c.call({"TServerMethods1.X", {}}); }).find("Not connected"), std::string::npos);
}

TEST(Client, ConnectTimesOutWhenTheServerNeverAccepts) {
    // A listener whose accept queue is full drops further connection attempts.
    sockaddr_in a{};
    int l = unacceptingListener(a);
    ASSERT_GE(l, 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so these connects return at once even when the full queue drops them.
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(f);
    }
    Client c;
    // Connect timeout 300 ms and read timeout 1000 ms; the dropped attempt must end with the
    // connect timeout and report host and port.
    Endpoint e{"127.0.0.1", ntohs(a.sin_port), 300, 1000, {}, {true}};
    std::string err = errorOf([&] { c.connect(e); });
    EXPECT_EQ(err, "Connection timed out after 300 ms (127.0.0.1:" + std::to_string(e.port) + ")");
    EXPECT_FALSE(c.connected());
    for (int f : fillers) ::close(f);
    ::close(l);
}

TEST(Client, WrongHandshakeFromAClientGetsAnAbortFromTheServer) {
    EchoDispatcher d;
    TestServer server(d);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(server.port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Version 99 is sent together with a call, to check that the server aborts instead of
    // answering.
    sendAll(fd, encodeHelloFrame(kProtocolName, 99) + encodeCallFrame({"TServerMethods1.X", {}}));
    std::string got;
    // Reads until readSome comes back empty, which happens when the server closes or after 2 s of
    // quiet.
    for (std::string chunk; !(chunk = readSome(fd)).empty();) got += chunk;  // until the server closes
    ::close(fd);
    FrameDecoder dec;
    dec.feed(got);
    std::string p;
    ASSERT_TRUE(dec.next(p));
    Message m = decodeMessage(p);
    ASSERT_EQ(m.type, MessageType::Abort);
    EXPECT_NE(m.abortText.find("version 99"), std::string::npos) << m.abortText;
    // Exactly one frame came back, the abort, and the call that followed the bad hello got no
    // answer.
    EXPECT_FALSE(dec.next(p));
    // The server keeps serving others.
    Client c;
    c.connect(local(server.port()));
    EXPECT_TRUE(c.call({"TServerMethods1.X", {}}).ok);
}
