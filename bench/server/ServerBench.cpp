// Server benchmarks, figures printed:
//  - server time of catalogue searches (3 and 6 characters) on a large demo database, from the
//    call to the encoded answer frame (search, prices, table and encoding), median and p95;
//  - remote calls per second with a fresh connection per call, beside a bare TCP
//    connect-echo-close loop measured in the same run.
//
// Usage: korvel_server_bench [database] [parts] [network threads]
//   The database is generated with `parts` demo parts (default 1,000,000) when it is missing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/DemoData.h"
#include "server/Methods.h"
#include "server/NetworkFront.h"
#include "server/SqliteStorage.h"
#include "records/Records.h"
#include "server/Auth.h"
#include "wire/Client.h"
#include "wire/Codec.h"

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    double median, p95, mean;
    std::size_t rows;
};

Stats stats(std::vector<double> v, std::size_t rows) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], sum / static_cast<double>(v.size()),
            rows};
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Stats searchTimes(server::ServerMethods& m, const wire::Peer& peer, const wire::Value& session,
                  const std::vector<std::string>& queries, int rounds, std::vector<double>* cpu = nullptr) {
    std::vector<double> times;
    std::size_t rows = 0;
    for (int r = 0; r < rounds; ++r)
        for (auto& q : queries) {
            double c0 = threadCpuMs();
            auto t0 = Clock::now();
            wire::Answer a = m.dispatch(wire::Call{"TServerMethods1.StokAraGetirTarvo", {wire::Value::text(q), session}}, peer);
            std::string frame = wire::encodeAnswerFrame(a);
            times.push_back(ms(Clock::now() - t0));
            if (cpu) cpu->push_back(threadCpuMs() - c0);
            if (!a.ok) {
                std::fprintf(stderr, "search failed: %s\n", a.error.c_str());
                std::exit(1);
            }
            rows += a.values.back().asTable().rowCount();
        }
    return stats(times, rows / static_cast<std::size_t>(rounds) / queries.size());
}

// A bare TCP server: accept, read up to 64 bytes, echo them, close. One thread.
class EchoServer {
public:
    EchoServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 128);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            char buf[64];
            while (!stop_) {
                int c = accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                int one = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ssize_t n = read(c, buf, sizeof buf);
                if (n > 0) (void)!write(c, buf, static_cast<std::size_t>(n));
                close(c);
            }
        });
    }
    ~EchoServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        int c = socket(AF_INET, SOCK_STREAM, 0);  // wake accept()
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(c);
        thread_.join();
    }
    std::uint16_t port = 0;

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double bareLoopPerSecond(std::uint16_t port, int n) {
    auto t0 = Clock::now();
    char buf[64];
    for (int i = 0; i < n; ++i) {
        int c = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        (void)!write(c, "0123456789abcdef", 16);
        (void)!read(c, buf, sizeof buf);
        close(c);
    }
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

// Every connection carries the credentials, which the server verifies before the call.
const wire::Credentials kBenchUser{"BENCH-PC", "DEMO", "DEMO123"};

double callsPerSecond(std::uint16_t port, int n, const char* method) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        wire::Client c;
        wire::Endpoint e{"127.0.0.1", port, 5000, 5000};
        e.credentials = kBenchUser;
        c.connect(e);
        auto a = c.call(wire::Call{std::string("TServerMethods1.") + method, {}});
        c.close();
        if (!a.ok) {
            std::fprintf(stderr, "call failed: %s\n", a.error.c_str());
            std::exit(1);
        }
    }
    return n / std::chrono::duration<double>(Clock::now() - t0).count();
}

double loadAverage() {
    double l[1] = {0};
    getloadavg(l, 1);
    return l[0];
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "/tmp/korvel-bench-1m.db";
    int parts = argc > 2 ? std::atoi(argv[2]) : 1000000;
    if (!std::filesystem::exists(path)) {
        std::printf("generating %d demo parts into %s ...\n", parts, path.c_str());
        std::fflush(stdout);
        server::DemoOptions o;
        o.parts = parts;
        auto r = server::generateDemoData(path, o);
        std::printf("demo data: %d parts in %.1f s\n", r.parts, r.seconds);
    }
    server::SqliteStorage db(path);
    server::hashClearPasswords(db);  // a database made before hashed passwords
    server::ServerMethods methods(db, false);
    auto user = db.userByName("DEMO");
    db.bindComputer(kBenchUser.computerId, user->id);
    wire::Peer peer;
    peer.credentials = kBenchUser;
    methods.authenticate(peer);
    TSonucBilgisi s;
    s.SetSirano(user->id);
    s.SetADI(user->name);
    s.SetSIFRE(kBenchUser.password);
    s.SetCARINO(user->carino);
    s.SetMusteriTipi(user->type);
    wire::Value session = wire::Value::object(s.toJson());

    std::vector<std::string> three = {"FRE", "BAL", "FIL", "ARK", "MOT", "SET", "FAR", "KIT", "YAG", "POM"};
    std::vector<std::string> six = {"BALATA", "FILTRE", "AMORTI", "RADYAT", "TRIGER", "DEBRIY", "TERMOS",
                                    "SUSTUR", "BOSCH ", "RENAUL"};
    searchTimes(methods, peer, session, three, 1);  // warm the page cache
    std::vector<double> cpu3, cpu6;
    Stats s3 = searchTimes(methods, peer, session, three, 20, &cpu3);
    Stats s6 = searchTimes(methods, peer, session, six, 20, &cpu6);
    Stats c3 = stats(cpu3, 0), c6 = stats(cpu6, 0);
    std::printf("machine load average (1 min): %.2f on %u cores\n", loadAverage(), std::thread::hardware_concurrency());
    std::printf("search 3 chars: median %.2f ms, p95 %.2f ms (thread CPU: median %.2f ms, p95 %.2f ms), "
                "%zu rows per answer (cap %d)\n",
                s3.median, s3.p95, c3.median, c3.p95, s3.rows, server::kSearchRowCap);
    std::printf("search 6 chars: median %.2f ms, p95 %.2f ms (thread CPU: median %.2f ms, p95 %.2f ms), "
                "%zu rows per answer\n",
                s6.median, s6.p95, c6.median, c6.p95, s6.rows);

    server::FrontOptions fo;
    fo.host = "127.0.0.1";
    fo.port = 0;
    if (argc > 3) fo.threads = std::max(1, std::atoi(argv[3]));
    server::NetworkFront front(methods, fo);
    front.start();
    EchoServer echo;
    // Alternating rounds, so that both loops see the same machine; the best round of each and
    // the median of the per-round ratios are reported.
    const int n = 1000, roundsCount = 9;
    bareLoopPerSecond(echo.port, 300);
    callsPerSecond(front.port(), 300, "AcilisReklamAdet");
    std::vector<double> bares, calls, ratios;
    for (int r = 0; r < roundsCount; ++r) {
        bares.push_back(bareLoopPerSecond(echo.port, n));
        calls.push_back(callsPerSecond(front.port(), n, "AcilisReklamAdet"));
        ratios.push_back(bares.back() / calls.back());
    }
    std::sort(ratios.begin(), ratios.end());
    double bare = *std::max_element(bares.begin(), bares.end());
    double call = *std::max_element(calls.begin(), calls.end());
    std::printf("bare TCP connect-echo-close: best %.0f per second (%.1f us each)\n", bare, 1e6 / bare);
    std::printf("remote call with authentication, fresh connection each: best %.0f per second (%.1f us each)\n", call,
                1e6 / call);
    std::printf("ratio bare/call: best-of %.2f, median of %d rounds %.2f (goal: at most 1.25)\n", bare / call,
                roundsCount, ratios[ratios.size() / 2]);
    front.stop();
    return 0;
}
