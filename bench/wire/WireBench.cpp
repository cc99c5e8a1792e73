// Figures for the remote-call protocol:
//  1. one remote call on a fresh connection (connect, handshake, call, close) against a bare TCP
//     connect + 100-byte echo + close, both on loopback against thread-per-connection servers;
//  2. encode/decode time and size of a data packet of 10,000 rows x 35 columns.
// Usage: wire_bench [connections-per-side]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "wire/Client.h"
#include "wire/Codec.h"
#include "wire/TestServer.h"

using namespace wire;
using Clock = std::chrono::steady_clock;

namespace {

// Returns fractional microseconds; dataPacket divides the result by 1000 to report milliseconds.
double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes the vector by value so sorting leaves the caller's sample order alone; for an even count
// it picks the upper middle, e.g. 4 samples give index 2, and an empty vector must never reach it.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nearest-rank style index size*9/10, e.g. 2000 samples give index 1800 and 20 samples give index
// 18, always below size for a non-empty vector.
double percentile90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

// Bare echo server shaped like TestServer: one thread per connection, poll + recv, one write back.
class EchoServer {
public:
    // The address is zero-initialised, so sin_port is 0 and the kernel picks a free loopback port,
    // which getsockname then reads back; the accept thread starts last so fd_ and port_ are
    // already set when run() uses them.
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 128) != 0) std::abort();
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    // Order matters: stop_ is set, then shutting down the listening socket makes a blocked accept4
    // fail so run() returns and can be joined; the loop then waits for the detached connection
    // threads, which capture this, before the socket is closed.
    ~EchoServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        while (active_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }

private:
    // Each accepted connection is served by its own detached thread; active_ is incremented before
    // that thread starts so the destructor never misses one.
    void run() {
        while (!stop_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++active_;
            std::thread([this, c] {
                char buf[64 * 1024];
                // Echoes whatever each recv returns with a single send, and ends when the peer
                // closes (recv returns 0), on any error, or on a short send.
                for (;;) {
                    pollfd p{c, POLLIN, 0};
                    if (::poll(&p, 1, -1) < 0) break;
                    ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    // MSG_NOSIGNAL turns a write to a peer that already closed into an error
                    // return instead of a SIGPIPE that would kill the process.
                    if (::send(c, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
                }
                ::close(c);
                --active_;
            }).detach();
        }
    }
    int fd_;
    std::uint16_t port_;
    // Atomic because the destructor writes it on one thread while run() reads it on the accept
    // thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::atomic<int> active_{0};
};

// Client side of the baseline: TCP_NODELAY matches the server so the 100-byte write is not held
// back, and the read loop gathers all 100 bytes since recv may return fewer; any failure aborts
// the benchmark.
void bareEcho(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    char msg[100];
    std::memset(msg, 'x', sizeof msg);
    if (::send(fd, msg, sizeof msg, MSG_NOSIGNAL) != 100) std::abort();
    char back[100];
    std::size_t got = 0;
    while (got < sizeof back) {
        ssize_t n = ::recv(fd, back + got, sizeof back - got, 0);
        if (n <= 0) std::abort();
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Answers every call with two values, a default Value and the first parameter plus one, so rpcOnce
// can check that 42 comes back as 43.
class CartCountDispatcher : public Dispatcher {
public:
    Answer dispatch(const Call& c) override {
        Answer a;
        a.values = {Value(), Value::int32(c.params.at(0).asInt32() + 1)};
        return a;
    }
};

void freshConnectionCalls(int perSide) {
    EchoServer echo;
    CartCountDispatcher dispatcher;
    TestServer server(dispatcher);
    Endpoint e{"127.0.0.1", server.port(), 15000, 30000, {}, {true}};
    Call call{"TServerMethods1.SepetVer2", {Value::int32(42)}};
    // Only reported in the heading; it adds the sizes of the handshake frame and the call frame
    // the client writes.
    std::size_t callBytes = encodeHelloFrame().size() + encodeCallFrame(call).size();

    // A new Client per call means every sample includes connect, handshake and close, matching the
    // bare path's connect and close.
    auto rpcOnce = [&] {
        Client c;
        c.connect(e);
        Answer a = c.call(call);
        if (!a.ok || a.values.at(1).asInt32() != 43) std::abort();
        c.close();
    };
    // These 200 rounds of each are not recorded.
    for (int i = 0; i < 200; ++i) {  // warm up both paths
        bareEcho(echo.port());
        rpcOnce();
    }
    std::vector<double> bare, rpc;
    // One of each per iteration, the one going first alternating, so that both sides see the
    // same machine load and neither always runs on a freshly woken (or still busy) core.
    for (int i = 0; i < perSide; ++i) {
        if (i % 2 == 0) {
            auto t0 = Clock::now();
            bareEcho(echo.port());
            auto t1 = Clock::now();
            rpcOnce();
            auto t2 = Clock::now();
            // Samples are pushed only after both timestamps are taken, so vector growth is never
            // inside a timed span.
            bare.push_back(micros(t1 - t0));
            rpc.push_back(micros(t2 - t1));
        } else {
            auto t0 = Clock::now();
            rpcOnce();
            auto t1 = Clock::now();
            bareEcho(echo.port());
            auto t2 = Clock::now();
            rpc.push_back(micros(t1 - t0));
            bare.push_back(micros(t2 - t1));
        }
    }
    std::printf("Fresh connection, loopback, %d of each (client sends %zu bytes for handshake + call)\n", perSide, callBytes);
    std::printf("  bare TCP connect + 100-byte echo + close : median %7.1f us   p90 %7.1f us   mean %7.1f us\n", median(bare),
                percentile90(bare), mean(bare));
    std::printf("  connect + handshake + call + close       : median %7.1f us   p90 %7.1f us   mean %7.1f us\n", median(rpc),
                percentile90(rpc), mean(rpc));
    // Median and mean ratios are both printed because a few slow outliers move the mean but not
    // the median.
    std::printf("  ratio (median)                           : %.2fx   (goal: at most 1.25x)\n", median(rpc) / median(bare));
    std::printf("  ratio (mean)                             : %.2fx\n\n", mean(rpc) / mean(bare));
}

// Column types cycle through the 15-entry table by c % 15, so 35 columns repeat it twice plus its
// first five; Text columns get size 60, others 0, and cells are stored row by row, rows*35 in
// total.
Table bigPacket(std::size_t rows) {
    Table t;
    // 35 columns in the mix of a stock list: numbers, prices, codes, names, dates, flags.
    const FieldType types[] = {FieldType::Integer, FieldType::Text,  FieldType::Text,     FieldType::Text,  FieldType::Float,
                               FieldType::Float,   FieldType::Float, FieldType::Float,    FieldType::Float, FieldType::Float,
                               FieldType::Integer, FieldType::Text,  FieldType::DateTime, FieldType::Boolean, FieldType::LargeInt};
    for (int c = 0; c < 35; ++c)
        t.columns.push_back({"KOLON" + std::to_string(c), types[c % 15], types[c % 15] == FieldType::Text ? 60 : 0});
    t.cells.reserve(rows * 35);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 35; ++c) {
            switch (types[c % 15]) {
            case FieldType::Integer: t.cells.emplace_back(std::int64_t(r * 7 + c)); break;
            // Shifting by 33 makes every row past 0 exceed 32 bits, e.g. row 1 gives 8589934592.
            case FieldType::LargeInt: t.cells.emplace_back(std::int64_t(r) << 33); break;
            case FieldType::Float: t.cells.emplace_back(static_cast<double>(r) * 1.37 + c); break;
            case FieldType::DateTime: t.cells.emplace_back(45000.0 + static_cast<double>(r % 900) + 0.5); break;
            case FieldType::Boolean: t.cells.emplace_back(r % 3 == 0); break;
            case FieldType::Text:
                // Columns 2, 17 and 32 carry the long non-ASCII name and are never null; the other
                // text columns (1, 3, 11, 16, 18, 26, 31, 33) are null on every tenth row, where r
                // % 10 == 9.
                if (c % 15 == 2) t.cells.emplace_back("ÖN FREN BALATASI SERAMİK " + std::to_string(r) + " MERCEDES ACTROS");
                else if (r % 10 == 9) t.cells.emplace_back();  // some nulls
                else t.cells.emplace_back("KOD-" + std::to_string(r * 31 + c));
                break;
            // No entry in types reaches this branch.
            default: t.cells.emplace_back(); break;
            }
        }
    }
    return t;
}

// Times three things separately: encoding the whole answer frame, decoding the bare table, and
// unframing plus decoding the full message; each sample is converted to milliseconds.
void dataPacket(int runs) {
    Table t = bigPacket(10000);
    Answer a;
    a.values = {Value(), Value::dataPacket(t)};
    std::vector<double> enc, dec, decMsg;
    std::string frameBytes;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        frameBytes = encodeAnswerFrame(a);
        enc.push_back(micros(Clock::now() - t0) / 1000.0);
    }
    // Encoded once outside the timed loop so only decodeTable is measured.
    std::string tableBytes = encodeTable(t);
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        Table back = decodeTable(tableBytes);
        dec.push_back(micros(Clock::now() - t0) / 1000.0);
        if (back.rowCount() != 10000) std::abort();
    }
    for (int i = 0; i < runs; ++i) {
        // A fresh decoder each run keeps buffered bytes from a previous run out of the
        // measurement.
        FrameDecoder fd;
        std::string payload;
        auto t0 = Clock::now();
        fd.feed(frameBytes);
        fd.next(payload);
        Message m = decodeMessage(payload);
        decMsg.push_back(micros(Clock::now() - t0) / 1000.0);
        // The round-trip check runs after the clock stops and aborts if the decoded table differs
        // from the source.
        if (!(m.answer.values.at(1).asTable() == t)) std::abort();
    }
    std::printf("Data packet 10,000 rows x 35 columns (%d runs)\n", runs);
    std::printf("  encoded size                  : %zu bytes (%.1f MB)\n", frameBytes.size(), frameBytes.size() / 1e6);
    std::printf("  encode answer frame           : median %7.2f ms   best %7.2f ms\n", median(enc), *std::min_element(enc.begin(), enc.end()));
    std::printf("  decode table                  : median %7.2f ms   best %7.2f ms   (goal: under 15 ms)\n", median(dec),
                *std::min_element(dec.begin(), dec.end()));
    std::printf("  frame + decode answer message : median %7.2f ms   best %7.2f ms\n", median(decMsg),
                *std::min_element(decMsg.begin(), decMsg.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0, which the clamp raises to 50, so the statistics
    // never see an empty sample list.
    int perSide = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (perSide < 50) perSide = 50;
    freshConnectionCalls(perSide);
    dataPacket(20);
    return 0;
}
