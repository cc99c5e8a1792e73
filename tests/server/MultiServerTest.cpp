// Two korvel-server processes on one database, 16 clients spread over them adding cart lines
// and saving orders for the same customers: no acknowledged line is lost or duplicated, every
// order is whole; and when one server is killed mid-way, the other goes on serving and nothing
// is left half-saved. Runs on the test's store (SQLite file or PostgreSQL database).

#include <gtest/gtest.h>

#include <iostream>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ServerProcess.h"
#include "TestStore.h"
#include "records/Records.h"
#include "wire/Client.h"

using wire::Value;
using Clock = std::chrono::steady_clock;

namespace {

// A fresh connection per call, as the client does.
std::unique_ptr<wire::Client> connectTo(std::uint16_t port) {
    // The servers below start without any TLS option, and the last field {true} selects a plain
    // connection, as {true, "", ""} does in the TLS tests.
    auto c = std::make_unique<wire::Client>();
    wire::Endpoint e{"127.0.0.1", port, 3000, 20000, {}, {true}};
    // These log-in details only work because the test binds PC-STAFF to the user MUDUR in the
    // store before either server starts.
    e.credentials = {"PC-STAFF", "MUDUR", "MUDUR123"};
    c->connect(e);
    return c;
}

// Opens one connection for a single call and closes it again. A connect or call failure throws out
// of here, because nothing is caught.
wire::Answer callOn(std::uint16_t port, const std::string& method, std::vector<Value> params) {
    auto c = connectTo(port);
    auto a = c->call(wire::Call{"TServerMethods1." + method, std::move(params)});
    c->close();
    return a;
}

// All client threads write to this under runClients' mutex. It is read only after every thread has
// been joined.
struct Outcome {
    std::set<double> ackedLines;                  // quantities of the lines the servers acknowledged
    std::set<double> triedLines;                  // ... and of every line a client sent
    std::map<std::string, int> ackedOrders;       // order note -> customer
    // Stays 0 when no server is killed. Otherwise it counts the answers from server b that came
    // after `killed` was set, from b's own clients as well as those that moved over.
    int callsAfterKill = 0;
};

// 16 clients, 8 on each server, on 4 customers shared across the servers. A client whose
// server is gone turns to the other one, as a client with two endpoints does.
Outcome runClients(ServerProcess& a, ServerProcess& b, int seconds, bool killA) {
    const std::uint16_t ports[2] = {a.port, b.port};
    // The session object (the answer's last value) is fetched once from server a before any thread
    // starts. Each client then copies it and sets its own customer in it.
    TSonucBilgisi staff = TSonucBilgisi::fromJson(callOn(a.port, "BuyukGetir", {Value::text("PC-STAFF")}).values.back().asObject());
    Outcome out;
    std::mutex m;
    std::atomic<bool> stop{false}, killed{false};
    auto client = [&](int k) {
        // Client k=5 uses server b (5 % 2 = 1) and customer 4 (3 + 5 % 4), with 1 + 5 % 3 = 3
        // lines per order.
        int server = k % 2;
        TSonucBilgisi s = staff;
        const int carino = 3 + k % 4;
        s.SetCARINO(carino);
        Value session = Value::object(s.toJson());
        // With seq kept below 4000 at the top of each round and at most 3 lines per round, seq
        // never passes 4002. So client k's quantities, k*5000+1 up to at most k*5000+4002, never
        // overlap another client's range.
        int seq = 0;
        // Only a call that could not connect goes to the other server; a call whose answer was
        // lost is not sent again (it may have been done: its line counts as sent, not acknowledged).
        auto call = [&](const std::string& method, std::vector<Value> params) -> std::optional<wire::Answer> {
            std::unique_ptr<wire::Client> conn;
            try {
                conn = connectTo(ports[server]);
            } catch (const std::exception&) {
                // A client moves only after `killed` is set and only away from server 0. `server`
                // is captured by reference, so the move holds for all of that client's later
                // calls. A client of server b whose connect fails just loses that call.
                if (!killed || server != 0) return std::nullopt;
                server = 1;
                try {
                    conn = connectTo(ports[server]);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            }
            try {
                auto r = conn->call(wire::Call{"TServerMethods1." + method, std::move(params)});
                conn->close();
                // Counts only successful answers from server b after the kill, whichever client
                // sent them.
                if (killed && r.ok && server == 1) {
                    std::lock_guard lock(m);
                    ++out.callsAfterKill;
                }
                return r;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
        // `stop` is read only here, so a thread finishes its current round of lines and its order
        // before it ends.
        while (!stop && seq < 4000) {
            for (int n = 0; n < 1 + k % 3; ++n) {
                double qty = k * 5000 + ++seq;  // unique: identifies the line wherever it ends up
                {
                    std::lock_guard lock(m);
                    // The quantity is recorded before the call. A line that was stored but whose
                    // answer was lost then still counts as sent, and the store check does not
                    // report it as unknown.
                    out.triedLines.insert(qty);
                }
                // Only the quantity differs from line to line. That is why each stored cart or
                // order line can be traced back to its sender by its qty.
                auto r = call("SepetEkle2", {session, Value::int32(carino), Value::int32(10 + k), Value::text(""),
                                             Value::text(""), Value::real(qty), Value::real(20), Value::real(10),
                                             Value::real(0), Value::int32(0), Value::int32(0), Value::real(0),
                                             Value::real(0), Value::real(0)});
                // No answer (connect failure or exception) or a failed answer leaves the line sent
                // but not acknowledged.
                if (r && r->ok) {
                    std::lock_guard lock(m);
                    out.ackedLines.insert(qty);
                }
            }
            // The note is unique per client and round, e.g. "c5-12", because seq grows by at least
            // one every round.
            std::string note = "c" + std::to_string(k) + "-" + std::to_string(seq);
            auto r = call("SiparisKaydet", {session, Value::int32(carino), Value::int32(1), Value::int32(1),
                                            Value::text(note), Value::int32(0), Value::int32(1)});
            // An order counts as saved only when the call succeeded and its last value is true.
            if (r && r->ok && r->values.back().asBool()) {
                std::lock_guard lock(m);
                out.ackedOrders[note] = carino;
            }
        }
    };
    std::vector<std::thread> clients;
    for (int k = 0; k < 16; ++k) clients.emplace_back(client, k);
    auto start = Clock::now();
    if (killA) {
        // With seconds = 8, server a is killed 4 s after the clients start.
        std::this_thread::sleep_for(std::chrono::seconds(seconds / 2));
        // `killed` is set before the kill. Any connect failure caused by the kill therefore
        // already sees it and moves to server b.
        killed = true;
        a.stop(SIGKILL);
    }
    // Sleeping until start + seconds keeps the whole run at the same length whether or not a
    // server was killed.
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
    stop = true;
    // Joining can take longer than `seconds`, since each thread first finishes its round,
    // including calls that wait on their time-outs.
    for (auto& t : clients) t.join();
    return out;
}

TEST(TwoServers, SharedCustomersLoseNoLineAndSaveOnlyWholeOrders) {
    struct Case {
        const char* what;
        bool killOne;
    } cases[] = {{"both servers up", false}, {"one server killed with -9 mid-way", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server::DemoOptions o;
        o.parts = 200;
        o.customers = 8;
        // Each case gets a fresh demo database, dropped at the end of the case.
        teststore::DemoDb d = teststore::demoDb("multi", o);
        {
            auto store = d.open();
            store->bindComputer("PC-STAFF", store->userByName("MUDUR")->id);
            // Emptying the carts of customers 3..6 makes every cart line found later one that this
            // run added.
            for (int carino = 3; carino <= 6; ++carino) store->clearCart(carino);
        }
        // Ids of orders that existed before the run; the checks below skip them.
        std::set<int> ordersBefore;
        {
            auto store = d.open();
            for (int carino = 3; carino <= 6; ++carino)
                for (auto& ord : store->orders(carino)) ordersBefore.insert(ord.idno);
        }
        Outcome out;
        {
            // Both servers share one database. Port 0 lets each pick a free port, which runClients
            // reads from `port`. Both leave this scope before the store is inspected.
            ServerProcess a({"--db", d.db, "--port", "0", "--web-port", "0", "--quiet", "--host", "127.0.0.1"});
            ServerProcess b({"--db", d.db, "--port", "0", "--web-port", "0", "--quiet", "--host", "127.0.0.1"});
            out = runClients(a, b, 8, c.killOne);
            EXPECT_TRUE(b.running()) << b.log();
            if (c.killOne) {
                EXPECT_GT(out.callsAfterKill, 50) << "the surviving server did not go on serving";
            }
        }
        std::cout << c.what << ": " << out.ackedLines.size() << " lines and " << out.ackedOrders.size()
                  << " orders acknowledged, " << out.callsAfterKill << " calls served after the kill\n";
        // These minimums keep the checks below from passing on a run that did almost nothing.
        ASSERT_GT(out.ackedLines.size(), 100u);
        ASSERT_GT(out.ackedOrders.size(), 20u);

        auto store = d.open();
        // Counts every line in the four carts and in the run's new orders. A line counted twice
        // has been duplicated.
        std::map<double, int> seen;  // quantity -> times found in orders and carts
        std::set<std::string> notes;
        std::set<int> cartSiranos, orderedSiranos;
        for (int carino = 3; carino <= 6; ++carino) {
            for (const auto& l : store->cart(carino)) {
                ++seen[l.qty];
                cartSiranos.insert(l.sirano);
            }
            for (const auto& ord : store->orders(carino)) {
                if (ordersBefore.count(ord.idno)) continue;
                auto lines = store->orderLines(ord.idno);
                EXPECT_FALSE(lines.empty()) << "order " << ord.idno << " has no line";
                notes.insert(ord.message);
                // Checks each line of a new order: numbered 1..n in order, ordered from a distinct
                // cart line, and filed under the order's own customer.
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    ++seen[lines[i].qty];
                    EXPECT_EQ(lines[i].lineNo, static_cast<int>(i) + 1) << "order " << ord.idno;
                    // insert's second is false when the cart line id was already taken by an
                    // earlier order line.
                    EXPECT_TRUE(orderedSiranos.insert(lines[i].cartSirano).second)
                        << "cart line " << lines[i].cartSirano << " ordered twice";
                    EXPECT_EQ(lines[i].carino, carino);
                }
            }
        }
        // operator[] adds a zero entry for a lost acknowledged line, so the loop below also
        // reports it as found 0 times.
        for (double qty : out.ackedLines) EXPECT_EQ(seen[qty], 1) << "acknowledged line " << qty;
        for (auto& [qty, n] : seen) {
            EXPECT_EQ(n, 1) << "line " << qty << " found " << n << " times";
            // A line no client sent would mean data appeared from nowhere.
            EXPECT_TRUE(out.triedLines.count(qty)) << "line " << qty << " that no client sent";
        }
        // Orders are matched by their unique note only; the stored customer is not compared.
        for (auto& [note, carino] : out.ackedOrders) EXPECT_TRUE(notes.count(note)) << "acknowledged order " << note;
        // A cart line that was also ordered means an order was saved without clearing the lines it
        // took.
        for (int s : cartSiranos) EXPECT_FALSE(orderedSiranos.count(s)) << "cart line " << s << " also in an order";
        // Releases the store handle before the database is dropped.
        store.reset();
        d.drop();
    }
}

}  // namespace

namespace {

TEST(TwoServers, DemoOnAnEmptyDatabaseFillsItOnceWhenBothStartWithIt) {
    // Unlike the test above, the database starts empty, so --demo has to fill it.
    teststore::DemoDb d = teststore::emptyDb("demo");
    {
        std::vector<std::unique_ptr<ServerProcess>> servers(2);
        std::vector<std::thread> starts;
        // Both servers are constructed at the same time from two threads, each with --demo on the
        // same empty database. Each thread writes only its own slot.
        for (int k = 0; k < 2; ++k)
            starts.emplace_back([&, k] {
                servers[static_cast<std::size_t>(k)] = std::make_unique<ServerProcess>(std::vector<std::string>{
                    "--db", d.db, "--demo", "--parts", "150", "--computer-id", "PC-STAFF", "--port", "0",
                    "--web-port", "0", "--quiet", "--host", "127.0.0.1"});
            });
        for (auto& t : starts) t.join();
        // Both constructors must have returned a running process before the logs are compared.
        ASSERT_TRUE(servers[0] && servers[1]);
        std::string logs = servers[0]->log() + servers[1]->log();
        // Across the two logs, one server must report making the 150 parts and the other must
        // report keeping the existing database with 150 parts.
        EXPECT_NE(logs.find("150 parça üretildi"), std::string::npos) << logs;
        EXPECT_NE(logs.find("mevcut veritabanı korundu (150 parça)"), std::string::npos) << logs;
        // Both serve the demo data; --demo registered the computer to the demo customer.
        for (auto& s : servers) {
            wire::Client c;
            wire::Endpoint e{"127.0.0.1", s->port, 3000, 20000, {}, {true}};
            // The DEMO user comes from --demo itself, since nothing else in this test creates
            // users.
            e.credentials = {"PC-STAFF", "DEMO", "DEMO123"};
            c.connect(e);
            auto a = c.call(wire::Call{"TServerMethods1.BuyukGetir", {Value::text("PC-STAFF")}});
            ASSERT_TRUE(a.ok) << a.error;
            EXPECT_EQ(TSonucBilgisi::fromJson(a.values.back().asObject()).ADI(), "DEMO");
            auto found = c.call(wire::Call{"TServerMethods1.StokAraGetirTarvo",
                                           {Value::text("fren"), a.values.back()}});
            ASSERT_TRUE(found.ok) << found.error;
            // A non-empty result shows each server reads the shared demo stock through the DEMO
            // session.
            EXPECT_GT(found.values.back().asTable().rowCount(), 0u);
        }
    }
    teststore::Sql raw(d.db);
    // Exactly 150 stock rows and one DEMO user show the demo data went in once, not twice.
    EXPECT_EQ(raw.first("SELECT COUNT(*) FROM stock"), "150");
    EXPECT_EQ(raw.first("SELECT COUNT(*) FROM app_user WHERE name = 'DEMO'"), "1");
    d.drop();
}

}  // namespace
