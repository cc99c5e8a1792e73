// The real korvel-server program on a temporary database, spoken to over loopback: the network
// front, the web side, bad peers, shutdown, and a kill while orders are being saved.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ServerProcess.h"
#include "platform/Identity.h"
#include "server/Sql.h"
#include "server/SqliteStorage.h"
#include "records/Records.h"
#include "wire/Client.h"
#include "wire/Codec.h"

using wire::Value;

namespace {

// mkdtemp fills in the XXXXXX of the template in place and returns a pointer into tmpl, which the
// returned path copies before tmpl goes out of scope.
std::filesystem::path tempDir() {
    char tmpl[] = "/tmp/korvel-process-XXXXXX";
    return mkdtemp(tmpl);
}

// Holds only a port and the credentials, so copies are cheap; every call below opens and closes
// its own connection.
struct Remote {
    std::uint16_t port;
    wire::Credentials who{};  // what the handshake carries
    // The method name gets the "TServerMethods1." prefix here, so tests pass the bare name. A
    // refused call comes back as an answer with ok false. Tests that expect the server to vanish
    // mid-call wrap this in try/catch.
    wire::Answer call(const std::string& method, std::vector<Value> params) const {
        wire::Client c;  // a fresh connection per call, as the client does
        wire::Endpoint e{"127.0.0.1", port, 5000, 20000, {}, {true}};
        // The credentials are set after the aggregate is built, so the handshake carries whatever
        // identity this Remote holds.
        e.credentials = who;
        c.connect(e);
        auto a = c.call(wire::Call{"TServerMethods1." + method, std::move(params)});
        c.close();
        return a;
    }
    // On a failed answer this records a non-fatal test failure with the method and the server's
    // error, then returns an empty Value. On success it returns the last value of the answer.
    Value ok(const std::string& method, std::vector<Value> params) const {
        auto a = call(method, std::move(params));
        EXPECT_TRUE(a.ok) << method << ": " << a.error;
        return a.ok ? a.values.back() : Value();
    }
};

// A bare TCP connection with no handshake, for tests that send hand-made bytes; returns -1 when
// connect fails.
int rawConnect(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // The 10 s receive timeout bounds readUntilClosed: if the server never closes, recv fails
    // instead of blocking the test forever.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Reads until the peer closes (or 10 s pass); returns what arrived and whether it closed.
std::pair<std::string, bool> readUntilClosed(int fd) {
    std::string got;
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A return of 0 is an orderly close by the server. A negative return, including the
        // receive timeout, is reported as not closed.
        if (n == 0) return {got, true};
        if (n < 0) return {got, false};
        got.append(buf, static_cast<std::size_t>(n));
    }
}

// One server serves the whole suite and is started once, so tests share its database and see each
// other's changes (registrations, payments, outbox rows).
class Process : public ::testing::Test {
protected:
    static inline std::filesystem::path dir;
    static inline std::unique_ptr<ServerProcess> server;

    static void SetUpTestSuite() {
        dir = tempDir();
        // The explicit length keeps the bytes after the embedded NUL, which a plain char*
        // constructor would drop. The web test compares /exe/KorvelSetup.exe with exactly this
        // string.
        std::ofstream(dir / "setup.exe", std::ios::binary) << std::string("MZ\x90\0installer bytes", 20);
        std::string db = (dir / "k.db").string();
        // Port 0 lets the server pick free ports, which ServerProcess reads back from the log. The
        // 700 ms idle timeout is what the silent-peer check in BadPeersAreClosed relies on. There
        // is no --tls-cert, so --plain is added.
        server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--db", db, "--demo", "--parts", "3000", "--port", "0", "--web-port", "0", "--host", "127.0.0.1",
            "--installer", (dir / "setup.exe").string(), "--idle-timeout-ms", "700"});
        // A one-shot run on the same database file while the server is up; remote() logs in with
        // this computer id and user.
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", "MUDUR", "--computer-id", "PC-PROCESS-MGR"}), 0);
    }
    static void TearDownTestSuite() {
        // Destroying the ServerProcess sends SIGTERM and waits up to 10 s. This must happen before
        // the directory holding the database is removed.
        server.reset();
        std::filesystem::remove_all(dir);
    }
    // A sales manager's connection: every customer may be read and changed.
    Remote remote() const { return Remote{server->port, {"PC-PROCESS-MGR", "MUDUR", "MUDUR123"}}; }
};

}  // namespace

TEST_F(Process, DemoRegistersThisComputerAndTheLoginFindsIt) {
    // Looks up this machine's own computer id, which the --demo start must have bound to user DEMO
    // with version 3.
    auto s = TSonucBilgisi::fromJson(remote().ok("BuyukGetir", {Value::text(platform::BilgisayarIdBul())}).asObject());
    EXPECT_TRUE(s.Varmi());
    EXPECT_EQ(s.ADI(), "DEMO");
    EXPECT_EQ(s.Version(), 3);
}

TEST_F(Process, EveryCallIsLoggedWithoutPasswords) {
    remote().ok("BuyukGetir", {Value::text(platform::BilgisayarIdBul())});
    // A call whose failure must show up in the log; its answer is ignored.
    remote().call("SepetVer2", {Value::text("x")});
    // The line is written before the answer; give the reader thread time to collect it.
    std::string log;
    // Polls up to 200 × 50 ms = 10 s, because standard error reaches the log only through the
    // reader thread.
    for (int k = 0; k < 200 && log.find("error: SepetVer2") == std::string::npos; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = server->log();
    }
    EXPECT_NE(log.find("call TServerMethods1.BuyukGetir"), std::string::npos);
    EXPECT_NE(log.find(" ms ok"), std::string::npos);
    EXPECT_NE(log.find("call TServerMethods1.SepetVer2"), std::string::npos);
    EXPECT_NE(log.find("error: SepetVer2"), std::string::npos);
    // DEMO123 is the password used with user DEMO elsewhere in these tests, and it must never be
    // written to the log.
    EXPECT_EQ(log.find("DEMO123"), std::string::npos);
}

TEST_F(Process, WebSideServesPicturesFormsPaymentPageInstallerAndIp) {
    httplib::Client web("127.0.0.1", server->webPort);
    auto ip = web.Get("/ip");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->status, 200);
    EXPECT_EQ(ip->body, "127.0.0.1");
    EXPECT_NE(ip->get_header_value("Content-Type").find("text/plain"), std::string::npos);

    auto pic = web.Get("/resimgoster.ashx?id=1");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->status, 200);
    EXPECT_EQ(pic->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(pic->body.substr(0, 3), "\xFF\xD8\xFF");
    // An id with no picture, a non-numeric id and a missing id must each answer 404.
    for (const char* missing : {"/resimgoster.ashx?id=2999", "/resimgoster.ashx?id=abc", "/resimgoster.ashx"}) {
        auto r = web.Get(missing);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << missing;
    }

    // The GET renders the request form and echoes the id parameter back into the page.
    auto form = web.Get("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-NEW-1");
    ASSERT_TRUE(form);
    EXPECT_NE(form->body.find("<form"), std::string::npos);
    EXPECT_NE(form->body.find("PC-NEW-1"), std::string::npos);
    auto sent = web.Post("/formmailgonder.aspx", "id=PC-NEW-1&firma=Deneme+Oto&telefon=0312+000+00+00",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    // A post carrying only the id is rejected. The count of exactly 1 below shows that only the
    // accepted post queued an access-request.
    auto refused = web.Post("/formmailgonder.aspx", "id=PC-NEW-1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    {
        // Opens the server's database file directly, while the server runs, to see the outbox row
        // the accepted post wrote.
        server::sql::Connection db((dir / "k.db").string());
        auto q = db.prepare("SELECT COUNT(*) FROM outbox WHERE kind = 'access-request' AND computer_id = 'PC-NEW-1'");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int32(0), 1);
    }

    // firmasi decodes to an HTML tag plus " & Ortak". The page must escape it, so the raw tag is
    // absent and the escaped text present.
    auto pay = web.Get("/odemekart.html?carino=1&sube=MERKEZ&firmasi=%3Cscript%3Ealert(1)%3C%2Fscript%3E%20%26%20Ortak"
                       "&bakiye=1234.50");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->status, 200);
    EXPECT_EQ(pay->body.find("<script>"), std::string::npos);
    EXPECT_NE(pay->body.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; Ortak"), std::string::npos);
    EXPECT_NE(pay->body.find("1234.50"), std::string::npos);
    EXPECT_NE(pay->body.find("MERKEZ"), std::string::npos);

    auto exe = web.Get("/exe/KorvelSetup.exe");
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->status, 200);
    EXPECT_EQ(exe->body, std::string("MZ\x90\0installer bytes", 20));
}

TEST_F(Process, CardPaymentOnThePaymentPageBecomesACollectionWithAReceipt) {
    httplib::Client web("127.0.0.1", server->webPort);
    std::string before = remote().ok("CariDurumVer", {Value::int32(5)}).asText();
    // This card number differs from the accepted one only in its last digit. The post gets 400,
    // and the balance text stays exactly as before.
    auto bad = web.Post("/odemekart.html", "carino=5&tutar=100&isim=Ali+Veli&kartno=4111111111111112",
                        "application/x-www-form-urlencoded");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);  // fails the card number check
    EXPECT_EQ(remote().ok("CariDurumVer", {Value::int32(5)}).asText(), before);
    // Here the amount uses a decimal comma (100%2C00 decodes to 100,00) and the card number has
    // spaces. Both must be accepted, and the balance then drops by exactly 100.
    auto paid = web.Post("/odemekart.html", "carino=5&tutar=100%2C00&isim=Ali+Veli&kartno=4111+1111+1111+1111",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid);
    ASSERT_EQ(paid->status, 200) << paid->body;
    EXPECT_NEAR(std::stod(remote().ok("CariDurumVer", {Value::int32(5)}).asText()), std::stod(before) - 100, 0.001);
    auto rows = remote().ok("CariEkstreVer", {Value::int32(5)}).asTable();
    // The collection is read as the statement's last row, and column 9 of that row is taken as its
    // idno.
    int idno = static_cast<int>(std::get<std::int64_t>(rows.at(rows.rowCount() - 1, 9)));
    int sirano = remote().ok("SanalposSiranoVer", {Value::int32(idno)}).asInt32();
    ASSERT_GT(sirano, 0);
    // The second parameter is an empty Value. The receipt stream is the third returned value and
    // must begin with the PDF header.
    auto pdf = remote().call("SAnalPosPdfVer", {Value::int32(sirano), Value()});
    ASSERT_TRUE(pdf.ok);
    EXPECT_EQ(pdf.values[2].asStream().substr(0, 5), "%PDF-");
}

TEST_F(Process, BadPeersAreClosedAndEveryoneElseIsServed) {
    // An oversized frame after the handshake: refused before its body is read.
    {
        int fd = rawConnect(server->port);
        ASSERT_GE(fd, 0);
        // The hello frame, then four bytes announcing the next frame, then only three body bytes.
        // The server must close without waiting for the rest.
        std::string bytes = wire::encodeHelloFrame() + std::string("\xff\xff\xff\x7f", 4) + "abc";
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        auto [got, closed] = readUntilClosed(fd);
        EXPECT_TRUE(closed);
        close(fd);
    }
    // A wrong handshake.
    {
        int fd = rawConnect(server->port);
        // An HTTP request sent to the call port in place of the hello frame.
        std::string junk = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
        send(fd, junk.data(), junk.size(), 0);
        EXPECT_TRUE(readUntilClosed(fd).second);
        close(fd);
    }
    // A peer that connects and sends nothing is closed after the idle time.
    {
        // The 8 s bound separates the server's 700 ms idle close from readUntilClosed's own 10 s
        // timeout.
        auto started = std::chrono::steady_clock::now();
        int fd = rawConnect(server->port);
        EXPECT_TRUE(readUntilClosed(fd).second);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
        close(fd);
    }
    // A peer that stops in the middle of a frame is closed as well.
    {
        int fd = rawConnect(server->port);
        // A valid hello followed by only two bytes of the next frame, then silence. The close must
        // still come within readUntilClosed's 10 s.
        std::string bytes = wire::encodeHelloFrame() + std::string("\x40\x00", 2);
        send(fd, bytes.data(), bytes.size(), 0);
        EXPECT_TRUE(readUntilClosed(fd).second);
        close(fd);
    }
    // Meanwhile, and afterwards, calls are answered.
    int silent = rawConnect(server->port);
    EXPECT_EQ(remote().ok("KayanYaziGetir", {}).kind(), wire::Kind::Text);
    close(silent);
    // running() probes the process with kill(pid, 0), so this confirms the server survived all of
    // the peers above.
    EXPECT_TRUE(server->running());
}

TEST_F(Process, ManyClientsAtOnceAreAllServed) {
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> clients;
    // 12 threads × 25 calls = 300. Calls alternate between TeslimVer with no parameters and
    // CariDurumVer for customers 1 to 5. Each call opens its own connection, so up to 12
    // connections overlap.
    for (int k = 0; k < 12; ++k)
        clients.emplace_back([&, k] {
            for (int n = 0; n < 25; ++n) {
                try {
                    auto a = remote().call(n % 2 ? "CariDurumVer" : "TeslimVer",
                                           n % 2 ? std::vector<Value>{Value::int32(1 + k % 5)} : std::vector<Value>{});
                    (a.ok ? answered : failed)++;
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(answered.load(), 300);
    EXPECT_EQ(failed.load(), 0);
}

TEST_F(Process, ASecondServerOnTheSamePortRefusesToStart) {
    std::string db = (dir / "other.db").string();
    // The second server exits without a listening line. The constructor sees it end, reaps it and
    // throws runtime_error; the fixture's server must keep answering.
    EXPECT_THROW(ServerProcess({"--db", db, "--port", std::to_string(server->port), "--web-port", "0", "--host",
                                "127.0.0.1", "--quiet"}),
                 std::runtime_error);
    EXPECT_GT(remote().ok("AcilisReklamAdet", {}).asInt32(), 0);
}

TEST_F(Process, RegisterCommandBindsAComputerToAnyUser) {
    std::string db = (dir / "k.db").string();
    // Binding works for PERSONEL, not just MUDUR. An unknown user makes the command exit non-zero,
    // and BuyukGetir then reports PC-SALES-8 with Varmi false.
    EXPECT_EQ(ServerProcess::run({"--db", db, "--register", "PERSONEL", "--computer-id", "PC-SALES-7"}), 0);
    EXPECT_NE(ServerProcess::run({"--db", db, "--register", "NOBODY", "--computer-id", "PC-SALES-8"}), 0);
    auto s = TSonucBilgisi::fromJson(remote().ok("BuyukGetir", {Value::text("PC-SALES-7")}).asObject());
    EXPECT_TRUE(s.Varmi());
    EXPECT_EQ(s.ADI(), "PERSONEL");
    EXPECT_FALSE(TSonucBilgisi::fromJson(remote().ok("BuyukGetir", {Value::text("PC-SALES-8")}).asObject()).Varmi());
}

// The SQLite store's search indexes do not follow the stock table: a part written into it by
// hand is found by its words, pieces and digits once the server's command has rebuilt them.
TEST(ProcessLifecycle, RebuildSearchCommandIndexesWhatTheStockTableHolds) {
    auto d = tempDir();
    const std::string db = (d / "k.db").string();
    // Each lookup opens a fresh SqliteStorage on the file, so it sees rows written by other
    // connections and by the server process; results are capped at 500.
    auto found = [&db](const std::string& word) {
        std::vector<int> out;
        server::SqliteStorage store(db);
        for (auto& s : store.searchStockRows({word}, 500)) out.push_back(s.stokno);
        return out;
    };
    // The first open of the new file creates the tables that the raw INSERT below needs.
    EXPECT_TRUE(found("TASILI").empty());  // makes the schema
    // search_text is written by hand, bypassing the search indexes. So the whole word, the piece
    // REN inside FREN and the tail digits 34567 are not found yet.
    server::sql::Connection(db).exec("INSERT INTO stock(stokno, code, name, search_text) "
                                     "VALUES(7, 'QW-7', 'X', 'QW-7 QW7 FREN TASILI 1234567')");
    for (const char* word : {"TASILI", "REN", "34567"}) EXPECT_TRUE(found(word).empty()) << word;
    // After the one-shot --rebuild-search, each of the three searches yields exactly stokno 7.
    EXPECT_EQ(ServerProcess::run({"--db", db, "--rebuild-search"}), 0);
    for (const char* word : {"TASILI", "REN", "34567"}) EXPECT_EQ(found(word), std::vector<int>{7}) << word;
    std::filesystem::remove_all(d);
}

TEST(ProcessLifecycle, ConnectionsBeyondTheBoundAreRefusedAndServiceResumes) {
    auto d = tempDir();
    // --max-connections 2 makes the third connection the one to refuse. X is the computer id the
    // later call logs in with as DEMO.
    ServerProcess srv({"--db", (d / "k.db").string(), "--demo", "--parts", "300", "--computer-id", "X", "--port", "0",
                       "--web-port", "0", "--quiet", "--max-connections", "2"});
    int a = rawConnect(srv.port), b = rawConnect(srv.port);
    // The pause lets the server accept and count a and b before c arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int c = rawConnect(srv.port);
    auto [got, closed] = readUntilClosed(c);
    EXPECT_TRUE(closed);
    EXPECT_NE(got.find("me\xC5\x9Fgul"), std::string::npos);  // the abort message says the server is busy
    close(c);
    close(a);
    close(b);
    // Once the server has seen the two close, calls are answered again.
    bool served = false;
    // Up to 100 × 50 ms = 5 s. Until the server has seen a and b close, calls may fail or throw,
    // so both are tolerated.
    for (int k = 0; k < 100 && !served; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        try {
            served = Remote{srv.port, {"X", "DEMO", "DEMO123"}}.call("AcilisReklamAdet", {}).ok;
        } catch (const std::exception&) {
        }
    }
    EXPECT_TRUE(served);
    std::filesystem::remove_all(d);
}

TEST(ProcessLifecycle, DemoOnAnExistingDatabaseKeepsItAndTermStopsCleanly) {
    auto d = tempDir();
    std::string db = (d / "k.db").string();
    {
        // The first --demo run creates the database with 500 parts.
        ServerProcess first({"--db", db, "--demo", "--parts", "500", "--port", "0", "--web-port", "0", "--quiet"});
        Remote r{first.port};
        // Change something, then start --demo again: the change must survive.
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", "MUDUR", "--computer-id", "PC-KEEP"}), 0);
        // stop returns the exit status, or 128 plus the signal when killed, so 0 means the SIGTERM
        // shutdown ended normally.
        EXPECT_EQ(first.stop(SIGTERM), 0);
    }
    // A second --demo on the existing file with a different part count. It must log "korundu" and
    // keep PC-KEEP bound to MUDUR.
    ServerProcess second({"--db", db, "--demo", "--parts", "900", "--port", "0", "--web-port", "0", "--quiet"});
    EXPECT_NE(second.log().find("korundu"), std::string::npos);
    Remote r{second.port};
    auto s = TSonucBilgisi::fromJson(r.ok("BuyukGetir", {Value::text("PC-KEEP")}).asObject());
    EXPECT_EQ(s.ADI(), "MUDUR");
    // SIGINT must also end with exit status 0.
    EXPECT_EQ(second.stop(SIGINT), 0);
    std::filesystem::remove_all(d);
}

TEST(ProcessLifecycle, KilledWhileSavingOrdersRestartsWithOnlyWholeOrders) {
    auto d = tempDir();
    std::string db = (d / "k.db").string();
    // A throwaway --demo start builds the database. It is stopped (SIGTERM, no time bound) before
    // the one-shot register writes to the same file.
    ServerProcess({"--db", db, "--demo", "--parts", "500", "--computer-id", "X", "--port", "0", "--web-port", "0",
                   "--quiet"})
        .stop();
    ASSERT_EQ(ServerProcess::run({"--db", db, "--register", "MUDUR", "--computer-id", "PC-STAFF"}), 0);
    {
        ServerProcess srv({"--db", db, "--port", "0", "--web-port", "0", "--quiet"});
        Remote r{srv.port, {"PC-STAFF", "MUDUR", "MUDUR123"}};
        TSonucBilgisi staff = TSonucBilgisi::fromJson(r.ok("BuyukGetir", {Value::text("PC-STAFF")}).asObject());
        std::atomic<bool> stop{false};
        // Orders saved for each customer, and why a worker ended before the kill.
        std::atomic<int> saved[2] = {0, 0};
        std::string ended[2];
        // Each round adds stock 1 and 2 to the customer's cart, then saves the cart as an order
        // noted "kill test". A failed add ends the worker with its error; a failed save only goes
        // uncounted.
        auto worker = [&](int carino, int k) {
            TSonucBilgisi s = staff;
            // Both workers share the staff session apart from CARINO, so each fills a different
            // customer's cart.
            s.SetCARINO(carino);
            Value session = Value::object(s.toJson());
            try {
                while (!stop) {
                    for (int stokno : {1, 2}) {
                        auto a = r.call("SepetEkle2", {session, Value::int32(carino), Value::int32(stokno),
                                                       Value::text(""), Value::text(""), Value::real(2),
                                                       Value::real(20), Value::real(10), Value::real(0),
                                                       Value::int32(0), Value::int32(0), Value::real(0),
                                                       Value::real(0), Value::real(0)});
                        if (!a.ok) {
                            ended[k] = a.error;
                            return;
                        }
                    }
                    auto a = r.call("SiparisKaydet", {session, Value::int32(carino), Value::int32(1),
                                                      Value::int32(1), Value::text("kill test"), Value::int32(0),
                                                      Value::int32(1)});
                    // A save counts only when the answer is ok and its last value is true.
                    if (a.ok && a.values.back().asBool()) ++saved[k];
                }
            } catch (const std::exception& e) {
                if (!stop) ended[k] = e.what();  // after the kill: the server went away mid-call
            }
        };
        std::thread a(worker, 4, 0), b(worker, 6, 1);
        // Both customers have saved orders before the kill, however the two workers are scheduled.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits until both customers have at least 10 saved orders, or 60 s pass. The ASSERT below
        // then names the worker that fell short and why.
        while ((saved[0] < 10 || saved[1] < 10) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // SIGKILL with no bound ends the server mid-work, with no shutdown; whatever save was in
        // flight is cut off.
        srv.stop(SIGKILL);
        // stop is set only after the kill, so errors from calls cut off by the kill are not stored
        // in ended.
        stop = true;
        a.join();
        b.join();
        for (int k : {0, 1})
            ASSERT_GE(saved[k].load(), 10) << "worker " << k << " ended: " << ended[k] << "\n" << srv.log();
    }
    ServerProcess again({"--db", db, "--port", "0", "--web-port", "0", "--quiet"});
    Remote r{again.port, {"PC-STAFF", "MUDUR", "MUDUR123"}};
    for (int carino : {4, 6}) {
        auto orders = r.ok("OncekiSiparisler", {Value::int32(carino)}).asTable();
        int killTestOrders = 0;
        for (std::size_t row = 0; row < orders.rowCount(); ++row) {
            // Only orders noted "kill test" are checked. The note column is found by name, while
            // the idno is read from column 1.
            if (std::get<std::string>(orders.at(row, static_cast<std::size_t>(orders.columnIndex("VERENINNOTU")))) !=
                "kill test")
                continue;
            ++killTestOrders;
            int idno = static_cast<int>(std::get<std::int64_t>(orders.at(row, 1)));
            auto lines = r.ok("SiparisAyrintisi2", {Value::int32(carino), Value::int32(idno)}).asTable();
            // Each surviving order must hold both of its lines, never one.
            EXPECT_EQ(lines.rowCount(), 2u) << "order " << idno;
        }
        // At least one order per customer must have survived the kill.
        EXPECT_GT(killTestOrders, 0);
        // Cart lines never also live in an order: at most the two lines of an unfinished round remain.
        EXPECT_LE(r.ok("SepetVer2", {Value::int32(carino)}).asTable().rowCount(), 2u);
    }
    std::filesystem::remove_all(d);
}
