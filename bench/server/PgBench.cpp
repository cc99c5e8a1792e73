// PostgreSQL beside SQLite, figures printed beside their goals:
//  1. server time of catalogue searches (dispatch + encoded answer) on the same demo catalogue in
//     both stores, the 3-character search first;
//  2. fresh-connection 3-character searches per second from 16 clients against one korvel-server
//     process on PostgreSQL, and against two processes on the same database (8 clients each).
//
// Usage: korvel_pg_bench [--pg CONNINFO] [--parts N] [--sqlite FILE] [--clients N] [--seconds N]
//                        [--rounds N] [--threads N]
//   Without --pg a private cluster is started with tools/pg-test-cluster.sh (and stopped at the
//   end). The SQLite catalogue (default /tmp/korvel-pgbench-UID/parts-N.db, N = 1,000,000) is
//   generated when missing and copied into the PostgreSQL database korvel_bench_N when that is
//   empty.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/server/ServerProcess.h"
#include "records/Records.h"
#include "server/Auth.h"
#include "server/DemoData.h"
#include "server/Methods.h"
#include "server/PgDemo.h"
#include "server/PgStorage.h"
#include "server/SqliteStorage.h"
#include "wire/Client.h"
#include "wire/Codec.h"

using Clock = std::chrono::steady_clock;

namespace {

// Converts a clock span to milliseconds as a double.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Returns the element at floor(p × n) of the sorted copy, clamped to the last element. With 30
// values, p = 0.5 gives index 15, and p = 0.99 gives 29.7, truncated to 29 (the largest). An empty
// vector gives 0.
double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}
// The one-minute load average; if getloadavg fails, the value stays 0.
double loadAverage() {
    double l[1] = {0};
    getloadavg(l, 1);
    return l[0];
}

// Every connection and in-process call authenticates with these credentials.
const wire::Credentials kUser{"BENCH-PC", "DEMO", "DEMO123"};

// Builds the DEMO user's session record from the store's user row. It is passed as the second
// argument of each search.
wire::Value sessionOf(server::Storage& db) {
    auto user = db.userByName("DEMO");
    TSonucBilgisi s;
    s.SetSirano(user->id);
    s.SetADI(user->name);
    s.SetSIFRE(kUser.password);
    s.SetCARINO(user->carino);
    s.SetMusteriTipi(user->type);
    return wire::Value::object(s.toJson());
}

// Hashes any clear-text passwords and binds the bench computer to DEMO, so authenticating kUser
// can succeed on this store.
void prepare(server::Storage& db) {
    server::hashClearPasswords(db);
    db.bindComputer(kUser.computerId, db.userByName("DEMO")->id);
}

struct Timing {
    std::size_t rows = 0;
    std::vector<double> times;
};

// Runs the searches in-process, with no network. Terms are interleaved within each round. Round -1
// only warms the caches and records no time. The row count kept is the last round's.
std::vector<Timing> searchTimes(server::Storage& db, const std::vector<std::string>& terms, int rounds) {
    server::ServerMethods m(db, false);
    wire::Peer peer;
    peer.credentials = kUser;
    m.authenticate(peer);
    wire::Value session = sessionOf(db);
    std::vector<Timing> out(terms.size());
    for (int r = -1; r < rounds; ++r)  // round -1 warms the caches
        for (std::size_t k = 0; k < terms.size(); ++k) {
            auto t0 = Clock::now();
            wire::Answer a = m.dispatch({"TServerMethods1.StokAraGetirTarvo", {wire::Value::text(terms[k]), session}}, peer);
            // The answer frame is encoded inside the timed span, so each figure covers dispatch
            // plus encoding.
            std::string frame = wire::encodeAnswerFrame(a);
            double took = ms(Clock::now() - t0);
            // A failed search ends the whole program with status 1, since later figures would mean
            // nothing.
            if (!a.ok) {
                std::fprintf(stderr, "search failed: %s\n", a.error.c_str());
                std::exit(1);
            }
            out[k].rows = a.values.back().asTable().rowCount();
            if (r >= 0) out[k].times.push_back(took);
        }
    return out;
}

// Fresh-connection searches per second from `clients` clients spread evenly over `ports`.
double callsPerSecond(const std::vector<std::uint16_t>& ports, const wire::Value& session, int clients, int seconds,
                      long& failures, double& p99) {
    // Every client sends the same 3-character "FIL" search with the same session.
    wire::Call call{"TServerMethods1.StokAraGetirTarvo", {wire::Value::text("FIL"), session}};
    std::atomic<bool> stop{false};
    std::atomic<long> failed{0};
    std::mutex m;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&, k] {
            std::vector<double> mine;
            // Client k uses ports[k % ports.size()]: 16 clients on two ports give 8 to each
            // server.
            std::uint16_t port = ports[static_cast<std::size_t>(k) % ports.size()];
            // Each iteration opens a new wire::Client, so every call pays for a connection. A call
            // that answers not-ok and one that throws both count as failures, and their latencies
            // are still recorded.
            while (!stop) {
                auto a0 = Clock::now();
                try {
                    wire::Client c;
                    wire::Endpoint e{"127.0.0.1", port, 5000, 20000, {}, {true}};
                    e.credentials = kUser;
                    c.connect(e);
                    if (!c.call(call).ok) ++failed;
                } catch (const std::exception&) {
                    ++failed;
                }
                mine.push_back(ms(Clock::now() - a0));
            }
            // Each thread merges its latencies once, under the mutex, after it stops.
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    // Threads finish their current call after stop is set. The rate therefore divides all recorded
    // calls by the time up to after the joins: 40,000 calls in 5.02 s give about 7,968 calls/s.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    failures = failed;
    p99 = pct(latencies, 0.99);
    return static_cast<double>(latencies.size()) / (ms(Clock::now() - t0) / 1000.0);
}

// User + system CPU time of a process so far, in milliseconds.
double cpuMsOf(pid_t pid) {
    // Reads /proc/PID/stat and parses after the last ')', because the command name in parentheses
    // may hold blanks. substr(close + 2) starts at field 3. The loop counts fields from 3, so
    // fields 14 and 15 are utime and stime in clock ticks: 250 ticks at 100 ticks/s give 2,500 ms.
    // An unreadable file gives 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of every PostgreSQL server process (the backends serving the servers' pools).
double postgresCpuMs() {
    // Sums the CPU time of every /proc entry that is all digits and whose comm reads "postgres",
    // on any cluster running on the machine.
    double total = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(e.path() / "comm");
        std::string c;
        std::getline(comm, c);
        if (c == "postgres") total += cpuMsOf(std::atoi(name.c_str()));
    }
    return total;
}

// Resolves a path relative to this executable's folder. If the symlink cannot be read, ec is set,
// the parent is empty and the result stays relative, like "../..".
std::string besideMe(const char* relative) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / relative).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string pgBase, sqlitePath;
    int parts = 1000000, clients = 16, seconds = 5, rounds = 30, threads = 4;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        // Advances k past the option's value; a missing value gives an empty string, which atoi
        // turns into 0 before the std::max floors apply.
        auto next = [&] { return k + 1 < argc ? std::string(argv[++k]) : std::string(); };
        if (a == "--pg") pgBase = next();
        else if (a == "--parts") parts = std::atoi(next().c_str());
        else if (a == "--sqlite") sqlitePath = next();
        else if (a == "--clients") clients = std::max(2, std::atoi(next().c_str()));
        else if (a == "--seconds") seconds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--rounds") rounds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--threads") threads = std::max(1, std::atoi(next().c_str()));
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // The build folder is taken two levels above the executable and overwrites any
    // KORVEL_BINARY_DIR already set.
    std::string buildDir = besideMe("../..");
    setenv("KORVEL_BINARY_DIR", buildDir.c_str(), 1);
    std::string state = "/tmp/korvel-pgbench-state-" + std::to_string(getuid());
    bool ownCluster = pgBase.empty();
    std::string script = std::string(KORVEL_SOURCE_DIR) + "/tools/pg-test-cluster.sh";
    // Without --pg, the script starts a private cluster under a per-user state folder. The first
    // line of its conninfo file becomes the connection base.
    if (ownCluster) {
        if (std::system(("bash " + script + " start " + state).c_str()) != 0) {
            std::fprintf(stderr, "the private PostgreSQL cluster did not start\n");
            return 1;
        }
        std::ifstream in(state + "/conninfo");
        std::getline(in, pgBase);
    }
    // Errors are caught below, so the private cluster is stopped on failure too.
    int rc = 0;
    try {
        if (sqlitePath.empty()) {
            std::string dir = "/tmp/korvel-pgbench-" + std::to_string(getuid());
            ::mkdir(dir.c_str(), 0700);
            sqlitePath = dir + "/parts-" + std::to_string(parts) + ".db";
        }
        // An existing file is reused as it is, whatever its part count.
        if (!std::filesystem::exists(sqlitePath)) {
            std::printf("generating %d demo parts into %s ...\n", parts, sqlitePath.c_str());
            std::fflush(stdout);
            server::DemoOptions o;
            o.parts = parts;
            auto r = server::generateDemoData(sqlitePath, o);
            std::printf("  %.1f s\n", r.seconds);
        }
        std::string dbName = "korvel_bench_" + std::to_string(parts);
        {
            // Connects to the maintenance database "postgres" to look the bench database up in
            // pg_database and create it when absent. CREATE DATABASE takes the name spliced into
            // the text, built only from a fixed prefix and a number.
            server::pg::Connection admin(pgBase + " dbname=postgres");
            if (admin.query("SELECT 1 FROM pg_database WHERE datname = ?1", server::pg::Params::of(dbName)).rows() == 0)
                admin.exec("CREATE DATABASE " + dbName);
        }
        std::string pg = pgBase + " dbname=" + dbName;
        {
            std::printf("copying %s into PostgreSQL (%s) when empty ...\n", sqlitePath.c_str(), dbName.c_str());
            std::fflush(stdout);
            // r.created tells whether parts were copied now or the database already held them.
            auto r = server::copyDemoIntoPg(sqlitePath, pg);
            if (r.created) std::printf("  %d parts copied in %.1f s\n", r.parts, r.seconds);
            else std::printf("  already filled: %d parts\n", r.parts);
        }
        std::printf("\nload %.2f, %u cores\n\n", loadAverage(), std::thread::hardware_concurrency());

        // "FIL" must stay first: the summary line reads index 0 as the 3-character result.
        std::vector<std::string> terms = {"FIL", "FRE", "BAL", "ÖN", "77043", "FREN BALATA", "DCIFIL"};
        server::SqliteStorage lite(sqlitePath);
        prepare(lite);
        auto liteTimes = searchTimes(lite, terms, rounds);
        server::PgStorage pgStore(pg, 4);
        prepare(pgStore);
        auto pgTimes = searchTimes(pgStore, terms, rounds);
        std::printf("Search server time (dispatch + encoded answer), %d rounds, median / p99 ms\n", rounds);
        std::printf("  %-14s %6s %10s %10s   %6s %10s %10s\n", "term", "rows", "SQLite", "p99", "rows", "PostgreSQL", "p99");
        for (std::size_t k = 0; k < terms.size(); ++k)
            std::printf("  %-14s %6zu %10.3f %10.3f   %6zu %10.3f %10.3f\n", terms[k].c_str(), liteTimes[k].rows,
                        pct(liteTimes[k].times, 0.5), pct(liteTimes[k].times, 0.99), pgTimes[k].rows,
                        pct(pgTimes[k].times, 0.5), pct(pgTimes[k].times, 0.99));
        std::printf("  3-character search \"FIL\" on %d parts: SQLite %.3f ms, PostgreSQL %.3f ms (goal: at most 10 ms "
                    "for both)\n\n",
                    parts, pct(liteTimes[0].times, 0.5), pct(pgTimes[0].times, 0.5));
        std::fflush(stdout);

        wire::Value session = sessionOf(pgStore);
        // args[1] is the --db value, so replacing it gives the SQLite reference the same options.
        std::vector<std::string> args = {"--db", pg, "--port", "0", "--web-port", "0", "--quiet", "--host",
                                         "127.0.0.1", "--threads", std::to_string(threads)};
        long f0 = 0, f1 = 0, f2 = 0;
        double p0 = 0, p1 = 0, p2 = 0, lite1 = 0, one = 0, two = 0;
        {
            std::vector<std::string> liteArgs = args;
            liteArgs[1] = sqlitePath;
            // Each ServerProcess lives only within its block, so each measurement runs with no
            // other korvel-server alive.
            ServerProcess a(liteArgs);
            lite1 = callsPerSecond({a.port}, sessionOf(lite), clients, seconds, f0, p0);
        }
        // CPU per call of the server processes, of PostgreSQL and of this program's clients.
        double cpu1 = 0, cpu2 = 0, pg1 = 0, pg2 = 0, cl1 = 0, cl2 = 0;
        {
            ServerProcess a(args);
            // Snapshots the server, PostgreSQL and this process's CPU (the client threads run
            // here) before the run.
            double c0 = cpuMsOf(a.pid()), g0 = postgresCpuMs(), k0 = cpuMsOf(getpid());
            one = callsPerSecond({a.port}, session, clients, seconds, f1, p1);
            // The call count is estimated as rate × seconds: 8,000 calls/s over 5 s gives 40,000,
            // so a 4,000 ms rise in CPU is 0.10 ms per call.
            double calls = one * seconds;
            cpu1 = (cpuMsOf(a.pid()) - c0) / calls;
            pg1 = (postgresCpuMs() - g0) / calls;
            cl1 = (cpuMsOf(getpid()) - k0) / calls;
        }
        {
            // Two server processes on the same database; their CPU times are summed before and
            // after.
            ServerProcess a(args), b(args);
            double c0 = cpuMsOf(a.pid()) + cpuMsOf(b.pid()), g0 = postgresCpuMs(), k0 = cpuMsOf(getpid());
            two = callsPerSecond({a.port, b.port}, session, clients, seconds, f2, p2);
            double calls = two * seconds;
            cpu2 = (cpuMsOf(a.pid()) + cpuMsOf(b.pid()) - c0) / calls;
            pg2 = (postgresCpuMs() - g0) / calls;
            cl2 = (cpuMsOf(getpid()) - k0) / calls;
        }
        std::printf("Fresh-connection \"FIL\" searches, %d clients, %d s each; load %.2f\n", clients, seconds,
                    loadAverage());
        std::printf("  one server on SQLite (reference): %8.0f calls/s, p99 %.1f ms, %ld failures\n", lite1, p0, f0);
        std::printf("  one server:  %8.0f calls/s, p99 %.1f ms, %ld failures; CPU per call: server %.2f ms, "
                    "PostgreSQL %.2f ms, clients %.2f ms\n",
                    one, p1, f1, cpu1, pg1, cl1);
        std::printf("  two servers: %8.0f calls/s, p99 %.1f ms, %ld failures; CPU per call: servers %.2f ms, "
                    "PostgreSQL %.2f ms, clients %.2f ms\n",
                    two, p2, f2, cpu2, pg2, cl2);
        // The ceiling is cores × 1000 / the CPU ms per call, summed over both servers, PostgreSQL
        // and the clients: 8 cores at 0.80 ms give 10,000 calls/s.
        unsigned cores = std::thread::hardware_concurrency();
        std::printf("  bound by CPU alone: %u cores / (%.2f ms per call) = %.0f calls/s at most on this machine, "
                    "whatever the number of servers\n",
                    cores, cpu2 + pg2 + cl2, cores * 1000.0 / (cpu2 + pg2 + cl2));
        std::printf("  two / one: %.2f (goal: at least 1.6; server processes, PostgreSQL and the clients share %u "
                    "cores here)\n",
                    two / one, std::thread::hardware_concurrency());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvel_pg_bench: %s\n", e.what());
        rc = 1;
    }
    // Only a cluster this program started is stopped; the script's exit status is ignored.
    if (ownCluster) std::system(("bash " + script + " stop " + state).c_str());
    return rc;
}
