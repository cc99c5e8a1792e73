// The storage itself on the test's store: the schema comes from the numbered migrations (also
// when two servers start together), values come back exactly as written, and the web side's
// writes from two servers at once get distinct numbers with all their parts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "TestStore.h"
#include "server/Migrations.h"
#include "server/Pq.h"
#include "server/Sql.h"

using namespace server;

namespace {

// The dialect name for migrationsFor, chosen by the store kind this test run uses.
std::string dialect() { return teststore::postgres() ? "postgresql" : "sqlite"; }

// Two threads open the same empty database at once; each thread writes its error text to its own
// slot, so no lock is needed, and an empty slot means that open succeeded.
TEST(Store, TwoServersStartingOnAnEmptyDatabaseApplyEachMigrationOnce) {
    teststore::DemoDb d = teststore::emptyDb("migrate");
    std::vector<std::string> errors(2);
    {
        std::vector<std::thread> starts;
        for (int k = 0; k < 2; ++k)
            starts.emplace_back([&, k] {
                try {
                    d.open();
                } catch (const std::exception& e) {
                    errors[static_cast<std::size_t>(k)] = e.what();
                }
            });
        for (auto& t : starts) t.join();
    }
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    // A third open after both have finished must succeed; the size comparison below shows it added
    // no migration rows.
    d.open();  // a later start finds nothing to do
    teststore::Sql raw(d.db);
    // Columns come back as text, so the versions are compared against to_string of the expected
    // numbers.
    auto applied = raw.rows("SELECT version, name FROM schema_migration ORDER BY version");
    auto expected = migrationsFor(dialect());
    ASSERT_EQ(applied.size(), expected.size());
    // Without this guard, an empty migration list would let the loop below pass with nothing
    // checked.
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(applied[i][0], std::to_string(expected[i].version));
        EXPECT_EQ(applied[i][1], expected[i].name);
    }
    // The migrated schema is the one the storage works with.
    EXPECT_EQ(raw.first("SELECT COUNT(*) FROM stock"), "0");
    if (teststore::postgres()) {
        // This index is checked only on PostgreSQL.
        EXPECT_EQ(raw.first("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'stock_search_trgm'"), "1");
    }
    d.drop();
}

// Turning a new file to WAL is a lock upgrade SQLite does not wait for; opening must wait anyway.
TEST(Store, TwoConnectionsOpeningOneNewFileAtOnceBothOpenIt) {
    // mkdtemp fills in the X's in place, so the template must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/korvel-open-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    // Fifty rounds, each on a new file, give the race between the two opens many chances to show;
    // in each round both threads open the same new file and create the table.
    for (int round = 0; round < 50; ++round) {
        std::string file = (dir / (std::to_string(round) + ".db")).string();
        std::vector<std::string> errors(2);
        std::vector<std::thread> opens;
        for (std::size_t k = 0; k < 2; ++k)
            opens.emplace_back([&, k] {
                try {
                    sql::Connection c(file);
                    // IF NOT EXISTS because both threads run the same statement on the same file.
                    c.exec("CREATE TABLE IF NOT EXISTS t(x)");
                } catch (const std::exception& e) {
                    errors[k] = e.what();
                }
            });
        for (auto& t : opens) t.join();
        // Comparing both slots at once prints each thread's message and the round when either
        // failed.
        ASSERT_EQ(errors, (std::vector<std::string>{"", ""})) << "round " << round;
        // A separate connection opened afterwards checks that the file ended up in WAL mode.
        sql::Connection check(file);
        auto mode = check.prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.text(0), "wal");
    }
    std::filesystem::remove_all(dir);
}

// A file that cannot be opened, or is not a database, is a clear error naming the file.
TEST(Store, OpeningWhatIsNoDatabaseIsAClearError) {
    char tmpl[] = "/tmp/korvel-badopen-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    // The file holds 8192 bytes of 'x', and the test expects opening it to fail with "not a
    // database".
    const std::string garbage = (dir / "garbage.db").string();
    {
        std::FILE* f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes(8192, 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    struct Case {
        std::string path;
        const char* detail;
    };
    // For each case the error must begin with "cannot open database <path>: " and also contain the
    // case's detail text.
    for (const Case& c : {Case{(dir / "missing" / "x.db").string(), "unable to open"},
                          Case{garbage, "not a database"}}) {
        SCOPED_TRACE(c.path);
        std::string error;
        try {
            sql::Connection opened(c.path);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // rfind with start position 0 can only match at position 0, so this is a prefix test.
        EXPECT_EQ(error.rfind("cannot open database " + c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

TEST(Store, MigrationsOfEachDialectAreNumberedWithoutGaps) {
    // Both dialects are checked whichever store kind the tests run on.
    for (const char* which : {"sqlite", "postgresql"}) {
        auto m = migrationsFor(which);
        ASSERT_FALSE(m.empty()) << which;
        // Versions start at 1, and the loop below requires each version to be greater than the one
        // before it.
        EXPECT_EQ(m.front().version, 1) << which;
        for (std::size_t i = 1; i < m.size(); ++i) EXPECT_GT(m[i].version, m[i - 1].version) << which;
        for (auto& x : m) {
            std::string suffix = std::string(".") + which + ".sql";
            // A migration is the dialect's own when its name ends in ".<dialect>.sql" and has more
            // before that suffix, for example "x.sqlite.sql" for sqlite.
            bool own = x.name.size() > suffix.size() && x.name.compare(x.name.size() - suffix.size(), suffix.size(), suffix) == 0;
            // A shared migration mentions neither dialect marker, so a file marked for the other
            // dialect fails both tests.
            bool shared = x.name.find(".sqlite.") == std::string::npos && x.name.find(".postgresql.") == std::string::npos;
            EXPECT_TRUE(own || shared) << which << " got " << x.name;
        }
    }
}

// The values are chosen to survive storage only if they are passed untouched: quotes, a backslash,
// LIKE wildcards, placeholder-like text, non-ASCII letters, control characters and doubles without
// a short decimal form.
TEST(Store, TextsAndNumbersComeBackExactly) {
    server::DemoOptions o;
    o.parts = 30;
    o.customers = 3;
    teststore::DemoDb d = teststore::demoDb("values", o);
    auto db = d.open();
    CartLine l;
    l.carino = 1;
    l.stokno = 5;
    l.code = "KOD-1";
    // The name contains text that looks like a parameter in both dialects (?1 and $1), so any
    // rewriting of parameters inside values would change it.
    l.name = "Şaft 'çift' \"tırnak\" \\ %_ ?1 $1";
    // 1/3 and 0.1 + 0.2 need all their digits; EXPECT_EQ compares the doubles exactly, so a round
    // trip through text with too few digits would fail.
    l.qty = 1.0 / 3.0;
    l.price = 0.1 + 0.2;
    l.vat = 20;
    l.discounts = {12.5, 1e-9, 0, 99.99};
    l.addedAt = 46000.123456789;
    l.note = "satır 1\nsatır 2\tsekme\r";
    // The returned sirano identifies the stored line for reading it back.
    int sirano = db->addCartLine(l);
    auto back = db->cartLine(sirano);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, l.name);
    EXPECT_EQ(back->note, l.note);
    EXPECT_EQ(back->qty, l.qty);
    EXPECT_EQ(back->price, l.price);
    EXPECT_EQ(back->discounts, l.discounts);
    EXPECT_EQ(back->addedAt, l.addedAt);
    EXPECT_EQ(back->addedBy, 0);  // no user: stored as NULL, read as 0
    // Pictures are bytes, zeros and all.
    auto pic = db->picture(1);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(db->banner(3)->bytes.substr(0, 2), "BM");
    // The storage is released before drop() removes the database or its directory.
    db.reset();
    d.drop();
}

// Eight threads alternate between two Storage objects on one database, and each records 15
// payments and 15 messages, so 120 payments and 120 messages must all get distinct numbers.
TEST(Store, CardPaymentsAndMessagesFromTwoServersAtOnceGetDistinctNumbersAndAllTheirParts) {
    server::DemoOptions o;
    o.parts = 30;
    o.customers = 4;
    teststore::DemoDb d = teststore::demoDb("web", o);
    auto a = d.open(), b = d.open();  // two servers' stores
    // The demo data may already hold payments, so counts are checked relative to this one.
    const int paymentsBefore = std::stoi(teststore::Sql(d.db).first("SELECT COUNT(*) FROM card_payment"));
    std::mutex m;
    std::vector<int> siranos, messages;
    std::vector<std::string> errors;
    auto worker = [&](Storage* s, int k) {
        for (int i = 0; i < 15; ++i) {
            try {
                CardPayment p;
                // carino cycles through customers 1 to 4, the four the demo creates.
                p.carino = 1 + (k + i) % 4;
                p.date = 46000 + i;
                // With k from 0 to 7 and i below 15, 100 + k*100 + i is unique for each pair; for
                // example k 3, i 2 gives 402.
                p.amount = 100 + k * 100 + i;  // identifies the payment
                p.holder = "KART SAHİBİ";
                p.cardMasked = "4111********1111";
                p.authCode = "A" + std::to_string(k);
                p.bank = "Banka";
                int sirano = s->recordCardPayment(p);
                int msg = s->storeMessage({"access-request", "PC-" + std::to_string(k), "konu", "gövde"});
                // Only the shared vectors are locked; the storage calls themselves run at the same
                // time.
                std::lock_guard lock(m);
                siranos.push_back(sirano);
                messages.push_back(msg);
            } catch (const std::exception& e) {
                std::lock_guard lock(m);
                errors.push_back(e.what());
            }
        }
    };
    std::vector<std::thread> threads;
    // Odd k uses store a and even k uses store b.
    for (int k = 0; k < 8; ++k) threads.emplace_back(worker, k % 2 ? a.get() : b.get(), k);
    for (auto& t : threads) t.join();
    // gtest evaluates the streamed message only when the check fails, which is when `errors` is
    // not empty, so front() has an element.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(std::set<int>(siranos.begin(), siranos.end()).size(), 120u);
    EXPECT_EQ(std::set<int>(messages.begin(), messages.end()).size(), 120u);
    // Every payment must have exactly one collection entry pointing back to it, with the same
    // amount and customer, and a credit movement with that collection's idno on the customer's
    // account.
    for (int sirano : siranos) {
        auto p = a->cardPayment(sirano);
        ASSERT_TRUE(p) << sirano;
        auto entries = a->collection(p->collectionIdno);
        ASSERT_EQ(entries.size(), 1u) << sirano;
        EXPECT_EQ(entries[0].cardSirano, sirano);
        EXPECT_EQ(entries[0].amount, p->amount);
        EXPECT_EQ(entries[0].carino, p->carino);
        bool credited = false;
        for (auto& mv : a->movements(p->carino)) credited = credited || (mv.idno == p->collectionIdno && mv.credit == p->amount);
        EXPECT_TRUE(credited) << sirano;
    }
    // Exactly 120 new rows: none lost and none doubled.
    EXPECT_EQ(std::stoi(teststore::Sql(d.db).first("SELECT COUNT(*) FROM card_payment")), paymentsBefore + 120);
    // A payment for a customer that does not exist leaves nothing behind.
    CardPayment bad;
    bad.carino = 999999;
    bad.amount = 1;
    // A payment for a customer that does not exist must throw invalid_argument, and the unchanged
    // count shows no row was left behind.
    EXPECT_THROW(a->recordCardPayment(bad), std::invalid_argument);
    EXPECT_EQ(std::stoi(teststore::Sql(d.db).first("SELECT COUNT(*) FROM card_payment")), paymentsBefore + 120);
    a.reset();
    b.reset();
    d.drop();
}

// Whether a part has a picture and how much of it is still outstanding on open order lines are
// kept on the stock row; after every kind of write to pictures and order lines they must equal
// what the lines themselves give, and the stock answers must show them.
TEST(Store, StockAnswersShowPicturesAndOpenOrderQuantitiesAsTheLinesStand) {
    server::DemoOptions o;
    o.parts = 40;
    o.customers = 3;
    teststore::DemoDb d = teststore::demoDb("stockcols", o);
    auto db = d.open(), other = d.open();
    teststore::Sql sqlDb(d.db);
    // Counts stock rows whose stored has_picture or open_order_qty differ from values recomputed
    // from the picture and order_line tables; the open quantity sums qty - delivered over lines
    // that are not closed and not fully delivered.
    auto disagreeing = [&] {
        return sqlDb.first(
            "SELECT COUNT(*) FROM stock s WHERE s.has_picture <> "
            "CASE WHEN EXISTS(SELECT 1 FROM picture p WHERE p.stokno = s.stokno) THEN 1 ELSE 0 END "
            "OR s.open_order_qty <> (SELECT COALESCE(SUM(ol.qty - ol.delivered), 0) FROM order_line ol "
            "WHERE ol.stokno = s.stokno AND ol.closed = 0 AND ol.qty > ol.delivered)");
    };
    ASSERT_EQ(disagreeing(), "0");  // the demo data as generated

    // Pictures of both parts are removed, so neither has a picture until the "picture added" step.
    const int part = 11, second = 12;
    sqlDb.exec("DELETE FROM picture WHERE stokno IN (11, 12)");
    // Quantities from before the order are taken as the base that each step's offsets are added
    // to.
    const double before = db->stock(part)->customerOrders, beforeSecond = db->stock(second)->customerOrders;
    auto addLine = [&](int stokno, double qty) {
        CartLine l;
        l.carino = 1;
        l.stokno = stokno;
        l.code = "K" + std::to_string(stokno);
        l.name = "Parça";
        l.qty = qty;
        l.price = 10;
        l.vat = 20;
        db->addCartLine(l);
    };
    // Customer 1's cart is emptied first, so the saved order holds only the three lines added
    // below, as the size check confirms.
    for (int sirano : [&] {
             std::vector<int> v;
             for (const CartLine& l : db->cart(1)) v.push_back(l.sirano);
             return v;
         }())
        db->deleteCartLine(sirano, 1);
    addLine(part, 3);
    addLine(part, 2.5);
    addLine(second, 0.1);
    Order header;
    header.carino = 1;
    header.date = 46100;
    // value() throws if saveOrder returns no order number.
    const int idno = db->saveOrder(header).value();
    auto lines = db->orderLines(idno);
    ASSERT_EQ(lines.size(), 3u);
    // Finds a line's id by part and quantity; the quantities compared come from the same literals
    // as the added lines, so the doubles match exactly.
    auto lineOf = [&](int stokno, double qty) {
        for (const OrderLine& l : lines)
            if (l.stokno == stokno && l.qty == qty) return l.id;
        ADD_FAILURE() << "no line " << stokno << " x " << qty;
        return 0;
    };
    const int three = lineOf(part, 3), half = lineOf(part, 2.5), tenth = lineOf(second, 0.1);

    struct Step {
        const char* what;
        std::function<void()> write;
        double partOpen, secondOpen;  // offsets from the quantities before the order
        bool partPicture;
    };
    // Offsets traced: the saved order gives part 11 3 + 2.5 = 5.5 and part 12 0.1; leaving 1.25
    // outstanding on the 3-line gives 1.25 + 2.5 = 3.75; closing the 2.5-line gives 1.25; full
    // delivery gives 0; moving the 0.1-line to part 11 as 4 gives 4 and 0; deleting it gives 0.
    const std::vector<Step> steps = {
        {"order saved", [] {}, 5.5, 0.1, false},
        {"outstanding set", [&] { EXPECT_TRUE(db->setBalance(three, 1.25)); }, 3.75, 0.1, false},
        {"line closed", [&] { EXPECT_TRUE(db->closeBalance(half)); }, 1.25, 0.1, false},
        {"delivered in full, by another server",
         [&] { sqlDb.exec("UPDATE order_line SET delivered = qty WHERE id = " + std::to_string(three)); }, 0, 0.1,
         false},
        {"line moved to another part",
         [&] {
             // Several steps write with plain SQL rather than through the storage, and the stock
             // row must still agree.
             sqlDb.exec("UPDATE order_line SET stokno = 11, delivered = 0, qty = 4 WHERE id = " + std::to_string(tenth));
         },
         4, 0, false},
        {"picture added", [&] { sqlDb.exec("INSERT INTO picture(stokno, mime, bytes) SELECT 11, mime, bytes FROM picture LIMIT 1"); },
         4, 0, true},
        {"picture moved", [&] { sqlDb.exec("UPDATE picture SET stokno = 12 WHERE stokno = 11"); }, 4, 0, false},
        {"line deleted", [&] { sqlDb.exec("DELETE FROM order_line WHERE id = " + std::to_string(tenth)); }, 0, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        EXPECT_EQ(disagreeing(), "0");
        // Every step is checked through both storage objects, the one that made the order and one
        // that did not.
        for (Storage* s : {db.get(), other.get()}) {
            auto a = s->stock(part), b = s->stock(second);
            ASSERT_TRUE(a && b);
            EXPECT_DOUBLE_EQ(a->customerOrders, before + step.partOpen);
            EXPECT_DOUBLE_EQ(b->customerOrders, beforeSecond + step.secondOpen);
            EXPECT_EQ(a->hasPicture, step.partPicture);
        }
    }
    // The search shows the same values as the single part.
    auto found = db->searchStockRows({db->stock(part)->code}, 10);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().stokno, part);
    EXPECT_EQ(found.front().customerOrders, db->stock(part)->customerOrders);
    // After the "picture moved" step, the picture belongs to part 12.
    EXPECT_TRUE(db->stock(second)->hasPicture);
    EXPECT_TRUE(found.front().hasPicture == db->stock(part)->hasPicture);
    db.reset();
    other.reset();
    d.drop();
}

// ?N outside quoted text becomes $N, a doubled '' stays inside the literal, and a bare ? without a
// number is left alone; URIs and key=value strings count as connection strings, but file paths do
// not, even when a name begins with "postgresql" or "host".
TEST(PgText, PositionalParametersBecomeDollarsOutsideQuotes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT ?1, ?12", "SELECT $1, $12"},
        {"SELECT '?1', ?2", "SELECT '?1', $2"},
        {"SELECT 'it''s ?1', \"a?1\" FROM t WHERE x = ?3", "SELECT 'it''s ?1', \"a?1\" FROM t WHERE x = $3"},
        {"SELECT ? FROM t", "SELECT ? FROM t"},
    };
    for (auto& c : cases) EXPECT_EQ(pg::dollarParameters(c.in), c.out) << c.in;
    for (const char* s : {"postgresql://u@h/db", "postgres://h/db", "host=/tmp dbname=x", "dbname=korvel"})
        EXPECT_TRUE(pg::isConnectionString(s)) << s;
    for (const char* s : {"korvel.db", "/var/lib/korvel/korvel.db", "postgresql.db", "hostname.db"})
        EXPECT_FALSE(pg::isConnectionString(s)) << s;
}

}  // namespace
