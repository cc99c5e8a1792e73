// Server benchmarks, figures printed beside their goals:
//  1. server time of catalogue searches over a fixed table of terms (common and rare words, exact
//     code, code and OEM prefixes, words of common trigrams that match nothing) and of the login
//     call, from the call to the encoded answer frame, median and p99 per term;
//  2. a remote call on a fresh connection against korvel-server running as its own process,
//     beside a bare TCP connect-echo-close loop served by another process, the two loops
//     alternating which goes first every round;
//  3. fresh-connection 500-row searches per second from concurrent clients, p99 latency and the
//     server's memory before and after;
//  4. the same over TLS against a second korvel-server with a self-signed certificate: a
//     fresh-connection call resuming its session beside the plain call, the server CPU time of a
//     full handshake, and the concurrent searches per second beside plain TCP's.
//
// Usage: korvel_server_bench [--db FILE] [--parts N] [--server PATH] [--threads N]
//                            [--rounds N] [--search-rounds N] [--clients N] [--seconds N] [--skip-search | --search-only]
//                            [--terms FILE]   (search terms, one per line, instead of the fixed table)
//        korvel_server_bench --calls-to PORT   (2000 calls only, e.g. to count a server's system calls)
//   The database defaults to a private folder (/tmp/korvel-bench-UID, mode 0700) and is
//   generated with N demo parts (default 1,000,000) when missing. PATH defaults to the
//   korvel-server built beside this benchmark. Pin the sides with taskset to compare cores.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records/Records.h"
#include "server/DemoData.h"
#include "server/Memory.h"
#include "server/Methods.h"
#include "server/Auth.h"
#include "server/CallScope.h"
#include "server/SqliteStorage.h"
#include "wire/Client.h"
#include "wire/Codec.h"
#include "wire/Tls.h"

using Clock = std::chrono::steady_clock;

namespace {

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}
double median(const std::vector<double>& v) { return pct(v, 0.5); }

double loadAverage() {
    double l[1] = {0};
    getloadavg(l, 1);
    return l[0];
}

std::string cpusOf(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(pid, sizeof set, &set) != 0) return "?";
    std::string out;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// ------------------------------------------------------------------ 1. server time of searches

// Every connection carries these credentials, which the server verifies before the call.
const wire::Credentials kBenchUser{"BENCH-PC", "DEMO", "DEMO123"};

// Plain TCP unless `tls` is given.
wire::Endpoint benchEndpoint(std::uint16_t port, int readMs, const wire::tls::ClientSettings* tls = nullptr) {
    wire::Endpoint e{"127.0.0.1", port, 5000, readMs, {}, {true}};
    if (tls) e.tls = *tls;
    e.credentials = kBenchUser;
    return e;
}

// The DEMO user's session record as the login issues it.
wire::Value benchSession(server::SqliteStorage& db) {
    auto user = db.userByName("DEMO");
    TSonucBilgisi s;
    s.SetSirano(user->id);
    s.SetADI(user->name);
    s.SetSIFRE(kBenchUser.password);
    s.SetCARINO(user->carino);
    s.SetMusteriTipi(user->type);
    return wire::Value::object(s.toJson());
}

struct Term {
    const char* kind;
    std::string text;
};

void searchTimes(server::SqliteStorage& db, server::ServerMethods& m, int rounds, const std::string& termsFile) {
    // The heap setting korvel-server runs with (it stays for the later parts' clients too).
    server::keepHeapBetweenRequests();
    wire::Value session = benchSession(db);
    wire::Peer peer;
    peer.credentials = kBenchUser;
    m.authenticate(peer);
    auto first = [&](const char* sqlText) {
        server::sql::Connection c(db.path());
        auto q = c.prepare(sqlText);
        return q.step() ? q.text(0) : std::string();
    };
    std::string code = first("SELECT code FROM stock WHERE stokno >= (SELECT MAX(stokno) / 3 FROM stock) ORDER BY stokno LIMIT 1");
    std::string rareWord = first("SELECT code FROM stock WHERE stokno >= (SELECT MAX(stokno) * 7 / 9 FROM stock) ORDER BY stokno LIMIT 1");
    std::vector<Term> terms = {
        {"common word", "FREN"},
        {"common word", "BALATA"},
        {"common, 3 chars", "FIL"},
        {"two words", "FREN BALATA"},
        {"brand word", "RENAULT"},
        {"rare word", rareWord.substr(rareWord.find('-') + 1)},
        {"exact code", code},
        {"code prefix", code.substr(0, 6)},
        {"OEM prefix", "77043"},
        {"no match, common trigrams", "DCIFILTR"},
        {"no match, common trigrams", "DCIFIL"},
        {"no match, common trigrams", "FILFRETRE"},
        // Pieces of two common words: each trigram stands in thousands of parts that lack the word;
        // the second's four-letter pieces too ("SANDERO" and "FERODO" share "ERO").
        {"no match, spliced words", "TASILI"},
        {"no match, spliced words", "DERODO"},
    };
    const bool ownTerms = !termsFile.empty();
    if (ownTerms) {  // a term per line instead of the table above
        std::ifstream in(termsFile);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", termsFile.c_str());
            std::exit(2);
        }
        terms.clear();
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) terms.push_back({"from the file", line});
    }
    std::string computer = first("SELECT computer_id FROM computer ORDER BY rowid LIMIT 1");
    auto run = [&](const wire::Call& call, std::size_t& rows, double& cpuMs) {
        double c0 = threadCpuMs();
        auto t0 = Clock::now();
        wire::Answer a;
        {
            server::CallScope scope;  // as the network front runs each request
            a = m.dispatch(call, peer);
        }
        std::string frame = wire::encodeAnswerFrame(a);
        double took = us(Clock::now() - t0);
        cpuMs = threadCpuMs() - c0;
        if (!a.ok) {
            std::fprintf(stderr, "%s failed: %s\n", call.command.c_str(), a.error.c_str());
            std::exit(1);
        }
        if (a.values.back().kind() == wire::Kind::DataPacket) rows = a.values.back().asTable().rowCount();
        return took;
    };
    std::printf("Server time per call (dispatch + encoded answer), %d rounds, terms interleaved; load %.2f\n"
                "  (wall time, and the thread's CPU time, which a loaded machine inflates less)\n",
                rounds, loadAverage());
    std::printf("  %-26s %-16s %6s %10s %10s %12s\n", "kind", "term", "rows", "median ms", "p99 ms", "CPU median");
    std::vector<std::vector<double>> times(terms.size() + 1), cpu(terms.size() + 1);
    std::vector<std::size_t> rows(terms.size() + 1, 0);
    for (int r = -1; r < rounds; ++r)  // round -1 warms the page cache
        for (std::size_t k = 0; k <= terms.size(); ++k) {
            wire::Call call = k < terms.size()
                                  ? wire::Call{"TServerMethods1.StokAraGetirTarvo", {wire::Value::text(terms[k].text), session}}
                                  : wire::Call{"TServerMethods1.BuyukGetir", {wire::Value::text(computer)}};
            double c = 0;
            double t = run(call, rows[k], c);
            if (r >= 0) {
                times[k].push_back(t / 1000.0);
                cpu[k].push_back(c);
            }
        }
    double worst = 0, full = 0;
    for (std::size_t k = 0; k <= terms.size(); ++k) {
        bool login = k == terms.size();
        std::printf("  %-26s %-16s %6zu %10.3f %10.3f %12.3f\n", login ? "login (BuyukGetir)" : terms[k].kind,
                    login ? computer.c_str() : terms[k].text.c_str(), login ? 1 : rows[k], median(times[k]),
                    pct(times[k], 0.99), median(cpu[k]));
        if (!login) worst = std::max(worst, median(times[k]));
        if (!login && rows[k] == server::kSearchRowCap) full = std::max(full, median(times[k]));
    }
    std::printf("  slowest term median %.3f ms (goal: no query over 5 ms)\n", worst);
    std::printf("  slowest 500-row answer median %.3f ms (goal: at most 1 ms)\n", full);
    if (!ownTerms)
        std::printf("  exact code median %.3f ms (goal: at most 0.3 ms); login median %.3f ms (goal: at most 0.2 ms)\n",
                    median(times[6]), median(times.back()));
    double sum = 0;
    for (std::size_t k = 0; k < terms.size(); ++k) sum += median(times[k]);
    std::printf("  sum of the terms' medians %.3f ms\n\n", sum);
}

// ------------------------------------------------------------------ helpers for the network parts

class ServerProcess {
public:
    ServerProcess(const std::string& binary, const std::string& db, int threads,
                  const std::vector<std::string>& transport = {"--plain"}) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            std::vector<std::string> args = {binary, "--db", db, "--port", "0", "--web-port", "0",
                                             "--host", "127.0.0.1", "--quiet"};
            args.insert(args.end(), transport.begin(), transport.end());
            if (threads > 0) {
                args.push_back("--threads");
                args.push_back(std::to_string(threads));
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string log;
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            log.append(buf, static_cast<std::size_t>(n));
            auto p = log.find("listening port=");
            if (p != std::string::npos && log.find('\n', p) != std::string::npos) {
                port = static_cast<std::uint16_t>(std::atoi(log.c_str() + p + 15));
                break;
            }
        }
        logFd = fds[0];
        if (port == 0) {
            std::fprintf(stderr, "korvel-server did not start: %s\n", log.c_str());
            std::exit(1);
        }
    }
    ~ServerProcess() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(logFd);
    }
    long rssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
    // User and system CPU time the server has used so far, in seconds.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto close = all.rfind(')');  // the command name may hold blanks
        if (close == std::string::npos) return 0;
        std::istringstream fields(all.substr(close + 2));
        std::string f;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i)
            if (i == 14 || i == 15) ticks += std::atof(f.c_str());  // utime, stime
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Waits until the server has done its start-up work (it counts the search index's trigrams
    // in the background): no CPU used for half a second. Returns the seconds waited.
    double settle() const {
        auto t0 = Clock::now();
        double last = cpuSeconds();
        for (int k = 0; k < 120; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            double now = cpuSeconds();
            if (now - last < 0.02) break;
            last = now;
        }
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
    pid_t pid = -1;
    int logFd = -1;
    std::uint16_t port = 0;
};

// A bare TCP server in a process of its own: accept, read, echo, close.
class EchoProcess {
public:
    EchoProcess() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 128) != 0) std::abort();
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        pid = fork();
        if (pid == 0) {
            char buf[256];
            for (;;) {
                int c = accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                ssize_t n = read(c, buf, sizeof buf);
                if (n > 0) (void)!write(c, buf, static_cast<std::size_t>(n));
                close(c);
            }
        }
        close(fd);
    }
    ~EchoProcess() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    std::uint16_t port = 0;
};

int connectLoopback(std::uint16_t port) {
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    return c;
}

// Microseconds per connect-echo-close over `n` iterations.
double bareLoop(std::uint16_t port, int n) {
    char buf[256];
    std::string msg(64, 'x');
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        int c = connectLoopback(port);
        (void)!write(c, msg.data(), msg.size());
        (void)!read(c, buf, sizeof buf);
        close(c);
    }
    return us(Clock::now() - t0) / n;
}

// `last`: the call goes out as the connection's last (the client's single-call path), so the
// server closes right after answering; otherwise the client closes after the answer.
// With `tls`, over TLS; `full`: every connection makes a full handshake (no session kept).
double callLoop(std::uint16_t port, int n, const wire::Call& call, bool last = true,
                const wire::tls::ClientSettings* tls = nullptr, bool full = false) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (full) wire::tls::forgetSessions();
        wire::Client c;
        c.connect(benchEndpoint(port, 5000, tls));
        auto a = last ? c.lastCall(call) : c.call(call);
        c.close();
        if (!a.ok) {
            std::fprintf(stderr, "call failed: %s\n", a.error.c_str());
            std::exit(1);
        }
    }
    return us(Clock::now() - t0) / n;
}

// The same fresh-connection call written by hand: blocking socket, the handshake and the call
// pre-encoded in one write, the sending side shut behind them, read until the server's two
// frames are in, close. Nothing decoded.
double rawCallLoop(std::uint16_t port, int n, const wire::Call& call) {
    const std::string out = wire::encodeClientHelloFrame(kBenchUser) + wire::encodeCallFrame(call);
    std::string in(64 * 1024, '\0');
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        int c = connectLoopback(port);
        (void)!write(c, out.data(), out.size());
        ::shutdown(c, SHUT_WR);
        std::size_t have = 0, frames = 0, next = 0;  // `next`: where the next frame starts
        while (frames < 2) {
            ssize_t got = read(c, in.data() + have, in.size() - have);
            if (got <= 0) {
                std::fprintf(stderr, "raw call: the server closed early\n");
                std::exit(1);
            }
            have += static_cast<std::size_t>(got);
            for (;;) {
                if (have < next + 4) break;
                std::uint32_t len;
                std::memcpy(&len, in.data() + next, 4);
                if (have < next + 4 + len) break;
                if (frames == 1 && static_cast<unsigned char>(in[next + 4]) != 3) {
                    std::fprintf(stderr, "raw call: no answer\n");
                    std::exit(1);
                }
                next += 4 + len;
                if (++frames == 2) break;
            }
            if (have == in.size()) in.resize(in.size() * 2);
        }
        close(c);
    }
    return us(Clock::now() - t0) / n;
}

// ------------------------------------------------------------------ 2. fresh-connection call

void freshConnectionCall(const ServerProcess& srv, int rounds) {
    EchoProcess echo;
    const int n = 1000;
    wire::Call call{"TServerMethods1.AcilisReklamAdet", {}};
    bareLoop(echo.port, 300);
    callLoop(srv.port, 300, call);
    callLoop(srv.port, 300, call, false);
    // Each round runs the three loops, in an order that turns round by round.
    std::vector<double> bare, calls, plain, ratios, plainRatios;
    for (int r = 0; r < rounds; ++r) {
        double t[3];
        for (int k = 0; k < 3; ++k) {
            int which = (r + k) % 3;
            t[which] = which == 0 ? bareLoop(echo.port, n) : callLoop(srv.port, n, call, which == 1);
        }
        bare.push_back(t[0]);
        calls.push_back(t[1]);
        plain.push_back(t[2]);
        ratios.push_back(t[1] / t[0]);
        plainRatios.push_back(t[2] / t[0]);
    }
    std::printf("Fresh connection per call, loopback, %d rounds of %d, order turning; load %.2f on %u cores;\n"
                "  cpus allowed: bench %s, server %s, echo %s\n",
                rounds, n, loadAverage(), std::thread::hardware_concurrency(), cpusOf(0).c_str(),
                cpusOf(srv.pid).c_str(), cpusOf(echo.pid).c_str());
    std::printf("  bare connect-echo-close (own process): median %.1f us, best %.1f us\n", median(bare),
                *std::min_element(bare.begin(), bare.end()));
    std::printf("  korvel-server, the connection's last call : median %.1f us, best %.1f us\n", median(calls),
                *std::min_element(calls.begin(), calls.end()));
    std::printf("  korvel-server, client closes after answer : median %.1f us, best %.1f us\n", median(plain),
                *std::min_element(plain.begin(), plain.end()));
    std::printf("  ratio last call/bare: median of rounds %.2f, min %.2f, max %.2f (goal: at most 1.25)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  ratio closed after answer/bare: median of rounds %.2f, min %.2f, max %.2f\n\n",
                median(plainRatios), *std::min_element(plainRatios.begin(), plainRatios.end()),
                *std::max_element(plainRatios.begin(), plainRatios.end()));

    // wire::Client against the hand-written client on the same call and server.
    std::vector<double> raw, client, clientRatios;
    rawCallLoop(srv.port, 300, call);
    for (int r = 0; r < rounds; ++r) {
        double w, h;
        if (r % 2 == 0) {
            w = callLoop(srv.port, n, call);
            h = rawCallLoop(srv.port, n, call);
        } else {
            h = rawCallLoop(srv.port, n, call);
            w = callLoop(srv.port, n, call);
        }
        client.push_back(w);
        raw.push_back(h);
        clientRatios.push_back(w / h);
    }
    std::printf("Same call, wire::Client against a hand-written blocking socket client, %d rounds of %d, alternating\n",
                rounds, n);
    std::printf("  hand-written: median %.1f us; wire::Client: median %.1f us\n", median(raw), median(client));
    std::printf("  ratio wire::Client/hand-written: median of rounds %.3f, min %.3f, max %.3f (goal: at most 1.05)\n\n",
                median(clientRatios), *std::min_element(clientRatios.begin(), clientRatios.end()),
                *std::max_element(clientRatios.begin(), clientRatios.end()));
}

// ------------------------------------------------------------------ 3. throughput

// Searches per second.
double throughput(const ServerProcess& srv, server::SqliteStorage& db, int clients, int seconds,
                  const wire::tls::ClientSettings* tls = nullptr) {
    wire::Call call{"TServerMethods1.StokAraGetirTarvo", {wire::Value::text("FREN"), benchSession(db)}};
    {
        wire::Client c;
        c.connect(benchEndpoint(srv.port, 5000, tls));
        auto a = c.call(call);
        if (!a.ok || a.values.back().asTable().rowCount() != static_cast<std::size_t>(server::kSearchRowCap)) {
            std::fprintf(stderr, "throughput: the search does not give %d rows\n", server::kSearchRowCap);
            std::exit(1);
        }
    }
    long rssBefore = srv.rssKb();
    double cpuBefore = srv.cpuSeconds();
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&] {
            std::vector<double> mine;
            while (!stop.load()) {
                auto a0 = Clock::now();
                try {
                    wire::Client c;
                    c.connect(benchEndpoint(srv.port, 10000, tls));
                    // As the stock list page makes it: the connection's only call.
                    if (!c.lastCall(call).ok) ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
                mine.push_back(us(Clock::now() - a0) / 1000.0);
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = us(Clock::now() - t0) / 1e6;
    double serverCpu = srv.cpuSeconds() - cpuBefore;
    std::printf(
        "Throughput%s: %d clients, fresh connection per 500-row search (its last call), %d s; load %.2f\n",
        tls ? " over TLS" : "", clients, seconds, loadAverage());
    std::printf("  %.0f searches per second (goal: at least 1,500), p50 %.2f ms, p99 %.2f ms (goal: at most 20 ms), "
                "%ld failures\n",
                static_cast<double>(latencies.size()) / elapsed, median(latencies), pct(latencies, 0.99), failures.load());
    // The clients share the cores with the server and decode every answer: what the server
    // itself spends tells what it could serve with the machine to itself.
    std::printf("  server CPU per search %.2f ms (%.0f%% of one core); the clients take the rest of the machine\n",
                latencies.empty() ? 0.0 : serverCpu * 1000.0 / static_cast<double>(latencies.size()),
                serverCpu / elapsed * 100.0);
    std::printf("  server memory (RSS): %.1f MB before, %.1f MB after\n\n", rssBefore / 1024.0, srv.rssKb() / 1024.0);
    return static_cast<double>(latencies.size()) / elapsed;
}

// ------------------------------------------------------------------ 4. TLS

// Server CPU microseconds per fresh-connection call over `n` calls.
double serverCpuPerCall(const ServerProcess& srv, int n, const wire::Call& call, const wire::tls::ClientSettings* tls,
                        bool full) {
    const double before = srv.cpuSeconds();
    callLoop(srv.port, n, call, true, tls, full);
    return (srv.cpuSeconds() - before) * 1e6 / n;
}

void tlsCalls(const ServerProcess& plainSrv, const ServerProcess& tlsSrv, const wire::tls::ClientSettings& tls,
              int rounds) {
    const int n = 1000;
    wire::Call call{"TServerMethods1.AcilisReklamAdet", {}};
    callLoop(plainSrv.port, 300, call);
    callLoop(tlsSrv.port, 300, call, true, &tls);
    std::vector<double> plain, resumed, full, ratios;
    for (int r = 0; r < rounds; ++r) {
        double p, t;
        if (r % 2 == 0) {
            p = callLoop(plainSrv.port, n, call);
            t = callLoop(tlsSrv.port, n, call, true, &tls);
        } else {
            t = callLoop(tlsSrv.port, n, call, true, &tls);
            p = callLoop(plainSrv.port, n, call);
        }
        full.push_back(callLoop(tlsSrv.port, n / 4, call, true, &tls, true));
        plain.push_back(p);
        resumed.push_back(t);
        ratios.push_back(t / p);
    }
    std::printf("TLS 1.3 (ECDSA P-256 certificate, X25519), fresh connection per call, %d rounds of %d, alternating; "
                "load %.2f\n", rounds, n, loadAverage());
    std::printf("  plain TCP: median %.1f us; TLS resuming its session: median %.1f us; TLS full handshake: median %.1f us\n",
                median(plain), median(resumed), median(full));
    std::printf("  ratio resumed TLS/plain: median of rounds %.2f, min %.2f, max %.2f (goal: at most 2)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    const int m = 2000;
    const double cpuPlain = serverCpuPerCall(plainSrv, m, call, nullptr, false);
    const double cpuResumed = serverCpuPerCall(tlsSrv, m, call, &tls, false);
    const double cpuFull = serverCpuPerCall(tlsSrv, m, call, &tls, true);
    std::printf("  server CPU per call (%d calls each, clock ticks of %.0f ms): plain %.1f us, resumed %.1f us, full %.1f us\n",
                m, 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)), cpuPlain, cpuResumed, cpuFull);
    std::printf("  server CPU of a full handshake beyond the plain call: %.1f us; of a resumed one: %.1f us\n\n",
                cpuFull - cpuPlain, cpuResumed - cpuPlain);
}

std::string besideMe(const char* relative) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / relative).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "/tmp/korvel-bench-" + std::to_string(getuid());
    std::string path, binary = besideMe("../../server/korvel-server");
    int parts = 1000000, threads = 0, rounds = 9, searchRounds = 30, clients = 16, seconds = 5;
    bool skipSearch = false, searchOnly = false;
    std::string termsFile;  // search terms, one per line, instead of the fixed table
    int callsTo = 0;  // only fresh-connection calls to a server already running on this port (for strace)
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        auto next = [&] { return k + 1 < argc ? std::string(argv[++k]) : std::string(); };
        if (a == "--db") path = next();
        else if (a == "--parts") parts = std::atoi(next().c_str());
        else if (a == "--server") binary = next();
        else if (a == "--threads") threads = std::atoi(next().c_str());
        else if (a == "--rounds") rounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--search-rounds") searchRounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--clients") clients = std::max(1, std::atoi(next().c_str()));
        else if (a == "--seconds") seconds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--skip-search") skipSearch = true;
        else if (a == "--search-only") searchOnly = true;
        else if (a == "--terms") termsFile = next();
        else if (a == "--calls-to") callsTo = std::atoi(next().c_str());
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (callsTo > 0) {
        double each = callLoop(static_cast<std::uint16_t>(callsTo), 2000, wire::Call{"TServerMethods1.AcilisReklamAdet", {}});
        std::printf("2000 calls, %.1f us each\n", each);
        return 0;
    }
    if (path.empty()) {
        ::mkdir(dir.c_str(), 0700);
        path = dir + "/parts-" + std::to_string(parts) + ".db";
    }
    if (!std::filesystem::exists(path)) {
        std::printf("generating %d demo parts into %s ...\n", parts, path.c_str());
        std::fflush(stdout);
        server::DemoOptions o;
        o.parts = parts;
        auto r = server::generateDemoData(path, o);
        std::printf("demo data: %d parts in %.1f s\n", r.parts, r.seconds);
    }
    std::printf("database %s, server %s\n\n", path.c_str(), binary.c_str());
    server::SqliteStorage db(path);
    server::hashClearPasswords(db);  // a database made before hashed passwords
    db.bindComputer(kBenchUser.computerId, db.userByName("DEMO")->id);
    if (!skipSearch) {
        server::ServerMethods methods(db, false);
        searchTimes(db, methods, searchRounds, termsFile);
    }
    std::fflush(stdout);
    if (searchOnly) return 0;
    ServerProcess srv(binary, path, threads);
    std::printf("korvel-server settled %.1f s after it listened\n\n", srv.settle());
    freshConnectionCall(srv, rounds);
    std::fflush(stdout);
    const double plainRate = throughput(srv, db, clients, seconds);
    std::fflush(stdout);

    const std::string certDir = std::filesystem::path(path).parent_path().string() + "/tls";
    const wire::tls::ClientSettings tls{false, wire::tls::writeSelfSignedCertificate(certDir, "127.0.0.1"), ""};
    ServerProcess tlsSrv(binary, path, threads,
                         {"--tls-cert", certDir + "/korvel-server.crt", "--tls-key", certDir + "/korvel-server.key"});
    tlsSrv.settle();
    tlsCalls(srv, tlsSrv, tls, rounds);
    std::fflush(stdout);
    const double tlsRate = throughput(tlsSrv, db, clients, seconds, &tls);
    std::printf("Searches per second over TLS: %.0f%% of plain TCP's (goal: at least 60%%)\n", 100.0 * tlsRate / plainRate);
    return 0;
}
