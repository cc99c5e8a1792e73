// Who may do what: credentials verified on the connection, every method authorized by the
// connection's user, passwords stored hashed, back-off after failures, no internal texts out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "records/Records.h"
#include "server/Auth.h"
#include "server/CallScope.h"
#include "server/DemoData.h"
#include "server/LogText.h"
#include "server/Methods.h"
#include "server/Storage.h"
#include "TestStore.h"

using namespace server;
using wire::Value;

namespace {

// One of a part at 10 TL, as a cart line of the customer.
CartLine simpleLine(int carino, int stokno) {
    CartLine l;
    l.carino = carino;
    l.stokno = stokno;
    l.code = "K" + std::to_string(stokno);
    l.name = "Parça";
    l.qty = 1;
    l.price = 10;
    l.vat = 20;
    return l;
}

struct Who {
    const char* label;
    const char* computer;
    const char* user;
    const char* password;
};

const Who kDemo{"customer", "PC-DEMO", "DEMO", "DEMO123"};
const Who kRep{"representative", "PC-STAFF", "PERSONEL", "PERSONEL123"};
const Who kManager{"manager", "PC-MANAGER", "MUDUR", "MUDUR123"};
const Who kWrongPassword{"wrong password", "PC-DEMO", "DEMO", "DEMO124"};
const Who kUnknownUser{"unknown user", "PC-DEMO", "KIMSE", "DEMO123"};
const Who kInactive{"inactive user", "PC-PASIF", "PASIF", "PASIF123"};
const Who kOtherComputer{"user on a computer not theirs", "PC-STAFF", "DEMO", "DEMO123"};

class Auth : public ::testing::Test {
protected:
    static inline teststore::DemoDb store;
    static inline std::unique_ptr<Storage> db;
    static inline std::unique_ptr<ServerMethods> methods;
    static inline int ownRepCustomer = 0, otherRepCustomer = 0;

    static void SetUpTestSuite() {
        DemoOptions o;
        o.parts = 300;
        o.customers = 12;
        store = teststore::demoDb("auth", o);
        db = store.open();
        db->bindComputer("PC-DEMO", db->userByName("DEMO")->id);
        db->bindComputer("PC-STAFF", db->userByName("PERSONEL")->id);
        db->bindComputer("PC-MANAGER", db->userByName("MUDUR")->id);
        db->bindComputer("PC-PASIF", db->userByName("PASIF")->id);
        AuthOptions auth;
        auth.freeFailures = 1000000;  // the table's refusals must not start the back-off
        methods = std::make_unique<ServerMethods>(*db, false, auth);
        const int rep = db->userByName("PERSONEL")->repId;
        for (const CustomerSummary& s : db->searchCustomers("", 0)) {
            const int c = s.customer.carino;
            if (c <= 2) continue;  // 1 and 2 belong to the customer users
            if (s.customer.repId == rep && !ownRepCustomer) ownRepCustomer = c;
            if (s.customer.repId != rep && !otherRepCustomer) otherRepCustomer = c;
        }
        ASSERT_GT(ownRepCustomer, 0);
        ASSERT_GT(otherRepCustomer, 0);
    }
    static void TearDownTestSuite() {
        methods.reset();
        db.reset();
        store.drop();
    }

    static wire::Peer peer(const Who& w) {
        wire::Peer p;
        p.address = "198.51.100.7";
        p.credentials = {w.computer, w.user, w.password};
        methods->authenticate(p);
        return p;
    }
    static wire::Answer call(const Who& w, const std::string& name, std::vector<Value> params) {
        return methods->dispatch(wire::Call{"TServerMethods1." + name, std::move(params)}, peer(w));
    }
    // The session record a client of this user would send: as stored, with the typed password.
    static Value session(const Who& w, int carino) {
        TSonucBilgisi s;
        if (auto u = db->userByName(w.user)) {
            s.SetSirano(u->id);
            s.SetMusteriTipi(u->type);
        }
        s.SetADI(w.user);
        s.SetSIFRE(w.password);
        s.SetCARINO(carino);
        return Value::object(s.toJson());
    }
    // A selected cart line of the customer (added when the cart has none).
    static int lineOf(int carino) {
        auto lines = db->cart(carino);
        if (!lines.empty()) return lines.front().sirano;
        CartLine l = simpleLine(carino, 40);
        l.addedBy = db->userByName("MUDUR")->id;
        return db->addCartLine(l);
    }
    // What the writes of the table can change: every cart line and every order of the customers.
    static std::string writeTables() {
        std::string out;
        for (int c : {1, 2, ownRepCustomer, otherRepCustomer}) {
            for (const CartLine& l : db->cart(c))
                out += std::to_string(l.sirano) + "/" + std::to_string(l.selected) + "/" + std::to_string(l.qty) + ";";
            out += "orders " + std::to_string(db->orders(c).size()) + "|";
        }
        return out;
    }
};

TEST_F(Auth, EveryMethodIsAuthorizedByTheConnectionsUser) {
    const int deliver = db->deliveryKinds().at(0).id, cargo = db->cargoKinds().at(0).id;
    const int company = db->cargoCompanies(cargo).at(0).id;
    using Params = std::function<std::vector<Value>(const Who&, int carino)>;
    struct Method {
        const char* name;
        Params params;
    };
    const std::vector<Method> methodsUnderTest = {
        {"SepetVer2", [](const Who&, int c) { return std::vector<Value>{Value::int32(c)}; }},
        {"CariEkstreVer", [](const Who&, int c) { return std::vector<Value>{Value::int32(c)}; }},
        {"BakiyelerVer2", [](const Who&, int c) { return std::vector<Value>{Value::int32(c)}; }},
        {"CariDurumVer", [](const Who&, int c) { return std::vector<Value>{Value::int32(c)}; }},
        {"StokAraGetirTarvo", [](const Who& w, int c) { return std::vector<Value>{Value::text("FILTRE"), session(w, c)}; }},
        {"SepetSecimGuncelle", [](const Who&, int c) { return std::vector<Value>{Value::int32(lineOf(c)), Value::int32(0)}; }},
        {"SepetEkle2",
         [](const Who& w, int c) {
             return std::vector<Value>{session(w, c), Value::int32(c), Value::int32(41), Value::text(""), Value::text(""),
                                       Value::real(2), Value::real(20), Value::real(10), Value::real(0), Value::int32(0),
                                       Value::int32(0), Value::real(0), Value::real(0), Value::real(0)};
         }},
        {"SiparisKaydet",
         [=](const Who& w, int c) {
             lineOf(c);
             return std::vector<Value>{session(w, c), Value::int32(c), Value::int32(deliver), Value::int32(cargo),
                                       Value::text(""), Value::int32(0), Value::int32(company)};
         }},
    };
    struct Row {
        const Who& who;
        int carino;
        bool allowed;
    };
    const std::vector<Row> rows = {
        {kDemo, 1, true},
        {kDemo, 2, false},  // a customer on another customer
        {kRep, ownRepCustomer, true},
        {kRep, otherRepCustomer, false},  // a representative on another representative's customer
        {kManager, otherRepCustomer, true},
        {kManager, 2, true},
        {kWrongPassword, 1, false},
        {kUnknownUser, 1, false},
        {kInactive, 3, false},
        {kOtherComputer, 1, false},
    };
    for (const Row& row : rows) {
        for (const Method& m : methodsUnderTest) {
            SCOPED_TRACE(std::string(row.who.label) + " " + m.name + " customer " + std::to_string(row.carino));
            std::vector<Value> params = m.params(row.who, row.carino);
            const std::string before = writeTables();
            auto a = call(row.who, m.name, std::move(params));
            EXPECT_EQ(a.ok, row.allowed) << a.error;
            if (!row.allowed) {
                EXPECT_FALSE(a.error.empty());
                EXPECT_EQ(a.error.find("sunucu"), std::string::npos) << a.error;  // a refusal, not a failure
                EXPECT_EQ(writeTables(), before);
            }
        }
    }
}

TEST_F(Auth, SessionRecordsMustBeTheConnectionsUser) {
    // The manager's own record, sent on a customer's connection.
    auto a = call(kDemo, "SepetHepsiniSil", {session(kManager, 2)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("Oturum geçersiz"), std::string::npos) << a.error;
    // A customer's record naming itself with a made-up staff type reads list prices nowhere.
    TSonucBilgisi s = TSonucBilgisi::fromJson(session(kDemo, 0).asObject());
    s.SetMusteriTipi(2);
    auto b = call(kDemo, "StokAraGetirTarvo", {Value::text("FILTRE"), Value::object(s.toJson())});
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.error.find("Cari seçilmedi"), std::string::npos) << b.error;
}

TEST_F(Auth, WhoDidItIsTheConnectionsUserNotTheArgument) {
    const int mudur = db->userByName("MUDUR")->id, demo = db->userByName("DEMO")->id;
    db->clearCart(1);
    auto a = call(kDemo, "SepetEkle2",
                  {session(kDemo, 1), Value::int32(1), Value::int32(42), Value::text(""), Value::text(""), Value::real(1),
                   Value::real(20), Value::real(10), Value::real(0), Value::int32(mudur), Value::int32(0), Value::real(0),
                   Value::real(0), Value::real(0)});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(db->cart(1).size(), 1u);
    EXPECT_EQ(db->cart(1).front().addedBy, demo);

    const int cargo = db->cargoKinds().at(0).id;
    auto b = call(kDemo, "SiparisKaydet",
                  {session(kDemo, 1), Value::int32(1), Value::int32(db->deliveryKinds().at(0).id), Value::int32(cargo),
                   Value::text(""), Value::int32(mudur), Value::int32(db->cargoCompanies(cargo).at(0).id)});
    ASSERT_TRUE(b.ok) << b.error;
    ASSERT_TRUE(b.values.back().asBool());
    auto orders = db->orders(1);
    ASSERT_FALSE(orders.empty());
    int newest = 0;
    for (const Order& o : orders) newest = std::max(newest, o.idno);
    EXPECT_EQ(db->order(newest)->givenBy, demo);
}

// Before the password is proven, the login's call tells only what the login window shows first:
// that the computer is known and its user's name. The rest is for the user it belongs to.
TEST_F(Auth, LoginGivesTheDetailsOnlyToTheConnectionThatProvedThem) {
    struct Case {
        const Who& who;
        bool proven;
    };
    const auto demo = db->userByName("DEMO");
    const auto customer = db->customer(demo->carino);
    ASSERT_TRUE(customer);
    ASSERT_FALSE(demo->email.empty());
    for (const Case& c : {Case{kDemo, true}, Case{kWrongPassword, false}, Case{kUnknownUser, false},
                          Case{kOtherComputer, false}, Case{kInactive, true}}) {
        SCOPED_TRACE(c.who.label);
        auto a = call(c.who, "BuyukGetir", {Value::text(c.who.computer)});
        ASSERT_TRUE(a.ok) << a.error;
        auto s = TSonucBilgisi::fromJson(a.values.back().asObject());
        const auto registered = db->userByComputer(c.who.computer);
        EXPECT_TRUE(s.Varmi());
        EXPECT_EQ(s.ADI(), registered->name);
        EXPECT_EQ(s.Version(), kClientVersion);
        EXPECT_EQ(s.BILGISAYARID(), c.who.computer);
        if (!c.proven) {
            // Nothing else: every other field as a new record has it.
            TSonucBilgisi expected;
            expected.SetBILGISAYARID(c.who.computer);
            expected.SetVersion(kClientVersion);
            expected.SetVarmi(true);
            expected.SetADI(registered->name);
            EXPECT_EQ(s.toJson().dump(), expected.toJson().dump());
            continue;
        }
        EXPECT_EQ(s.SIFRE(), c.who.password);
        EXPECT_EQ(s.Sirano(), registered->id);
        EXPECT_EQ(s.AKTIF(), registered->active);
        EXPECT_EQ(s.MusteriTipi(), registered->type);
        EXPECT_EQ(s.Kullanicimail(), registered->email);
    }
    // The proven customer gets their customer and representative.
    auto mine = TSonucBilgisi::fromJson(call(kDemo, "BuyukGetir", {Value::text("PC-DEMO")}).values.back().asObject());
    EXPECT_EQ(mine.CARINO(), customer->carino);
    EXPECT_EQ(mine.CariAdi(), customer->name);
    EXPECT_EQ(mine.SaticiAdi(), customer->rep.name);
    // A computer nobody is registered to: only that.
    auto unknown = TSonucBilgisi::fromJson(call(kDemo, "BuyukGetir", {Value::text("PC-YOK")}).values.back().asObject());
    EXPECT_FALSE(unknown.Varmi());
    EXPECT_EQ(unknown.ADI(), "");
    // Without a verified user nothing but the login's call answers.
    wire::Peer nobody;
    auto a = methods->dispatch(wire::Call{"TServerMethods1.KayanYaziGetir", {}}, nobody);
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("Oturum geçersiz"), std::string::npos);
    // What the database holds is a hash.
    EXPECT_TRUE(isPasswordHash(db->userByName("DEMO")->password)) << db->userByName("DEMO")->password;
}

// The handshake's one reading: the user of the name and whom the computer is bound to.
TEST_F(Auth, UserAtComputerReadsTheUserAndTheComputersOwnerAtOnce) {
    const int demo = db->userByName("DEMO")->id, staff = db->userByName("PERSONEL")->id;
    struct Case {
        const char* what;
        const char* name;
        const char* computer;
        int user;   // 0: no such user
        int owner;  // 0: bound to nobody
    };
    const std::vector<Case> cases = {
        {"own computer", "DEMO", "PC-DEMO", demo, demo},
        {"another user's computer", "DEMO", "PC-STAFF", demo, staff},
        {"computer bound to nobody", "DEMO", "PC-NEW", demo, 0},
        {"no computer ID", "DEMO", "", demo, 0},
        {"unknown user on a known computer", "KIMSE", "PC-DEMO", 0, 0},
        {"name differing in case only", "demo", "PC-DEMO", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Storage::UserAtComputer found = db->userAtComputer(c.name, c.computer);
        ASSERT_EQ(found.user.has_value(), c.user != 0);
        if (!found.user) continue;
        EXPECT_EQ(found.user->id, c.user);
        EXPECT_EQ(found.user->name, c.name);
        EXPECT_EQ(found.user->password, db->userByName(c.name)->password);
        EXPECT_EQ(found.computerOwner, c.owner);
    }
}

TEST_F(Auth, ANulByteInATextIsAClearRefusal) {
    auto a = call(kDemo, "StokAraGetirTarvo", {Value::text(std::string("FIL\0TRE", 7)), session(kDemo, 1)});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("geçersiz bir karakter"), std::string::npos) << a.error;
    EXPECT_EQ(a.error.find("step"), std::string::npos) << a.error;
}

// A small demo database of the test's own.
teststore::DemoDb smallDemo(const std::string& tag) {
    DemoOptions o;
    o.parts = 50;
    o.customers = 4;
    return teststore::demoDb(tag, o);
}

TEST(Passwords, ClearTextIsConvertedOnceAndStillVerifies) {
    teststore::DemoDb d = smallDemo("pw");
    auto opened = d.open();
    Storage& db = *opened;
    const int demo = db.userByName("DEMO")->id;
    db.setUserPassword(demo, "DEMO123");  // as an old database stored it
    EXPECT_EQ(hashClearPasswords(db), 1);
    EXPECT_EQ(hashClearPasswords(db), 0);
    const std::string stored = db.userByName("DEMO")->password;
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, "DEMO123"));
    EXPECT_FALSE(verifyPassword(stored, "DEMO124"));
    EXPECT_FALSE(verifyPassword("DEMO123", "DEMO123"));  // clear text is never taken as a hash
    opened.reset();
    d.drop();
}

// Counts the password hash checks an authenticator makes, and remembers what it checked against.
struct HashChecks {
    int count = 0;
    std::string lastStored;
    AuthOptions options(int freeFailures = 5) {
        AuthOptions o;
        o.freeFailures = freeFailures;
        o.log = false;
        o.checkHash = [this](const std::string& stored, const std::string& password) {
            ++count;
            lastStored = stored;
            return verifyPassword(stored, password);
        };
        return o;
    }
};

// An attacker's guesses count per user name and address, and per address; a success clears only
// its own address's counts; the attempt after the fifth failure is not checked at all.
TEST(Passwords, FailuresBackOffPerUserAndAddressAndPerAddress) {
    teststore::DemoDb d = smallDemo("backoff");
    auto opened = d.open();
    Storage& db = *opened;
    db.bindComputer("PC-A", db.userByName("DEMO")->id);
    db.bindComputer("PC-B", db.userByName("KAMPANYASIZ")->id);
    db.bindComputer("PC-C", db.userByName("PERSONEL")->id);
    db.bindComputer("PC-D", db.userByName("MUDUR")->id);
    HashChecks checks;
    Authenticator auth(db, checks.options());
    auto now = Authenticator::Clock::now();
    auth.setClock([&] { return now; });
    const int demo = db.userByName("DEMO")->id, other = db.userByName("KAMPANYASIZ")->id;
    const int staff = db.userByName("PERSONEL")->id;
    const wire::Credentials owner{"PC-A", "DEMO", "DEMO123"}, guess{"PC-A", "DEMO", "X"};
    const wire::Credentials own{"PC-B", "KAMPANYASIZ", "KAMPANYASIZ123"};
    const wire::Credentials staffRight{"PC-C", "PERSONEL", "PERSONEL123"}, staffGuess{"PC-C", "PERSONEL", "Y"};
    const char *home = "10.0.0.1", *attacker = "10.0.0.9", *sprayer = "10.0.0.8";
    struct Step {
        const char* what;
        int seconds;  // the clock moves on by this much first
        wire::Credentials sent;
        const char* from;
        int expect;  // user id, 0 refused
        int checks;  // password hashes checked
    };
    std::vector<Step> steps = {{"the owner at home", 0, owner, home, demo, 1}};
    // The attacker logs in with an account of their own after each guess (clearing their
    // address's count), and the owner works between them: neither resets the guesses at DEMO.
    for (int k = 0; k < 5; ++k) {
        steps.push_back({"a guess", 0, guess, attacker, 0, 1});
        steps.push_back({"the attacker's own login", 0, own, attacker, other, k == 0 ? 1 : 0});
        steps.push_back({"the owner between the guesses", 0, owner, home, demo, 0});
    }
    const std::vector<Step> rest = {
        {"the sixth guess", 0, guess, attacker, 0, 0},
        {"even the right password from there", 0, owner, attacker, 0, 0},
        {"the owner is not locked out", 0, owner, home, demo, 0},
        {"the attacker's own account still works", 0, own, attacker, other, 0},
        {"after the wait a guess is checked again", 1, guess, attacker, 0, 1},
        {"and the wait doubled", 1, guess, attacker, 0, 0},
        {"until it passed", 1, guess, attacker, 0, 1},
        // Guesses spread over users from one address: the address backs off after five.
        {"spray 1", 0, staffGuess, sprayer, 0, 1},
        {"spray 2", 0, wire::Credentials{"PC-B", "KAMPANYASIZ", "Z"}, sprayer, 0, 1},
        {"spray 3 (unknown user)", 0, wire::Credentials{"PC-A", "KIMSE", "Z"}, sprayer, 0, 1},
        {"spray 4 (computer not the user's)", 0, wire::Credentials{"PC-A", "MUDUR", "MUDUR123"}, sprayer, 0, 1},
        {"spray 5", 0, wire::Credentials{"PC-D", "MUDUR", "Z"}, sprayer, 0, 1},
        {"a new verification from the address waits", 0, staffRight, sprayer, 0, 0},
        {"one verified a moment ago goes on", 0, own, sprayer, other, 0},
        {"and the address is cleared by it", 0, staffRight, sprayer, staff, 1},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.what);
        now += std::chrono::seconds(s.seconds);
        const int before = checks.count;
        EXPECT_EQ(auth.verify(s.sent, s.from), s.expect);
        EXPECT_EQ(checks.count - before, s.checks);
    }
    opened.reset();
    d.drop();
}

// Every refusal that is not a back-off checks one password hash made like the stored ones, so
// its time does not tell which user and computer pairs exist.
TEST(Passwords, RefusalsCostOneHashCheckWhateverExists) {
    teststore::DemoDb d = smallDemo("timing");
    auto opened = d.open();
    Storage& db = *opened;
    db.bindComputer("PC-A", db.userByName("DEMO")->id);
    db.bindComputer("PC-B", db.userByName("KAMPANYASIZ")->id);
    HashChecks checks;
    Authenticator auth(db, checks.options());
    const std::string stored = db.userByName("DEMO")->password;
    const std::string parameters = stored.substr(0, stored.rfind('$', stored.rfind('$') - 1));  // up to the salt
    ASSERT_EQ(parameters.rfind("$argon2id$", 0), 0u) << parameters;
    struct Case {
        const char* what;
        wire::Credentials sent;
    };
    const std::vector<Case> cases = {
        {"wrong password", {"PC-A", "DEMO", "X"}},
        {"unknown user", {"PC-A", "KIMSE", "X"}},
        {"computer of another user", {"PC-B", "DEMO", "DEMO123"}},
        {"unregistered computer", {"PC-YOK", "DEMO", "DEMO123"}},
        {"no computer ID", {"", "DEMO", "DEMO123"}},
        {"no user name", {"PC-A", "", "X"}},
    };
    int address = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = checks.count;
        EXPECT_EQ(auth.verify(c.sent, "192.0.2." + std::to_string(++address)), 0);
        EXPECT_EQ(checks.count - before, 1);
        EXPECT_EQ(checks.lastStored.rfind(parameters, 0), 0u) << checks.lastStored;
    }
    opened.reset();
    d.drop();
}

// The network front runs each request (handshake and call) in one CallScope, where a store may
// keep one read snapshot. Two servers on one database: what the other one commits between two
// requests is seen by the next request of this one, and a request can write after it has read,
// also when the other server wrote in between.
TEST(AuthAcrossServers, EachRequestSeesWhatAnotherServerCommittedBeforeIt) {
    DemoOptions o;
    o.parts = 60;
    o.customers = 3;
    teststore::DemoDb d = teststore::demoDb("scope", o);
    auto mine = d.open(), other = d.open();
    const int demo = other->userByName("DEMO")->id, staff = other->userByName("PERSONEL")->id;
    other->bindComputer("PC-DEMO", demo);
    AuthOptions opt;
    opt.log = false;
    opt.freeFailures = 1000;
    auto methods = std::make_unique<ServerMethods>(*mine, false, opt);
    teststore::Sql sqlOfOther(d.db);

    auto request = [&](const char* password) {
        CallScope scope;
        wire::Peer p;
        p.address = "192.0.2.4";
        p.credentials = {"PC-DEMO", "DEMO", password};
        methods->authenticate(p);
        return methods->dispatch(wire::Call{"TServerMethods1.SepetVer2", {Value::int32(1)}}, p);
    };
    struct Step {
        const char* what;
        std::function<void()> change;  // made by the other server between two requests
        const char* password;
        bool allowed;
    };
    const std::vector<Step> steps = {
        {"as set up", [] {}, "DEMO123", true},
        {"password changed", [&] { other->setUserPassword(demo, hashPassword("YENI456")); }, "DEMO123", false},
        {"the new password", [] {}, "YENI456", true},
        {"computer bound to another user", [&] { other->bindComputer("PC-DEMO", staff); }, "YENI456", false},
        {"bound back", [&] { other->bindComputer("PC-DEMO", demo); }, "YENI456", true},
        {"user made inactive", [&] { sqlOfOther.exec("UPDATE app_user SET active = 0 WHERE name = 'DEMO'"); },
         "YENI456", false},
        {"active again", [&] { sqlOfOther.exec("UPDATE app_user SET active = 1 WHERE name = 'DEMO'"); }, "YENI456",
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        wire::Answer a = request(step.password);
        EXPECT_EQ(a.ok, step.allowed) << a.error;
    }

    // The call that comes with the handshake takes the user row the handshake read; a call that
    // comes later on the same connection (a scope of its own) reads it again, and so does another
    // server's dispatcher in the same scope, which reads its own store.
    {
        const wire::Call cartCall{"TServerMethods1.SepetVer2", {Value::int32(1)}};
        wire::Peer kept;
        kept.address = "192.0.2.4";
        kept.credentials = {"PC-DEMO", "DEMO", "YENI456"};
        for (bool callWithHandshake : {true, false}) {
            SCOPED_TRACE(callWithHandshake ? "a call with the handshake, then another" : "the handshake alone, then a call");
            {
                CallScope scope;
                methods->authenticate(kept);
                if (callWithHandshake) {
                    EXPECT_TRUE(methods->dispatch(cartCall, kept).ok);
                }
            }
            sqlOfOther.exec("UPDATE app_user SET active = 0 WHERE name = 'DEMO'");
            {
                CallScope scope;
                EXPECT_FALSE(methods->dispatch(cartCall, kept).ok) << "the user made inactive before this call";
            }
            sqlOfOther.exec("UPDATE app_user SET active = 1 WHERE name = 'DEMO'");
        }
        {
            CallScope scope;
            auto otherMethods = std::make_unique<ServerMethods>(*other, false, opt);
            methods->authenticate(kept);
            sqlOfOther.exec("UPDATE app_user SET active = 0 WHERE name = 'DEMO'");
            EXPECT_FALSE(otherMethods->dispatch(cartCall, kept).ok) << "another dispatcher took this one's user";
            EXPECT_TRUE(methods->dispatch(cartCall, kept).ok) << "the row this request's snapshot holds";
        }
        sqlOfOther.exec("UPDATE app_user SET active = 1 WHERE name = 'DEMO'");
    }

    // Read, the other server writes, then write and read again within one request.
    const CartLine l = simpleLine(1, 7);
    {
        CallScope scope;
        const std::size_t before = mine->cart(1).size();
        other->addCartLine(l);
        const int sirano = mine->addCartLine(l);
        auto lines = mine->cart(1);
        EXPECT_EQ(lines.size(), before + 2);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const CartLine& c) { return c.sirano == sirano; }));
        EXPECT_TRUE(mine->setCartSelection(sirano, 0));
        EXPECT_EQ(mine->cartLine(sirano)->selected, 0);
    }
    methods.reset();
    mine.reset();
    other.reset();
    d.drop();
}

TEST(LogText, PeerTextCannotEndOrForgeALine) {
    struct Case {
        const char* what;
        std::string in;
        std::size_t max;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"plain", "DEMO", 200, "DEMO"},
        {"Turkish letters stay", "ŞİŞLİ ÇAĞ", 200, "ŞİŞLİ ÇAĞ"},
        {"CR LF", "X\r\nauth ok", 200, "X\\r\\nauth ok"},
        {"NUL and ESC", std::string("A\0B\x1b[2J", 7), 200, "A\\x00B\\x1B[2J"},
        {"a backslash is not mistaken for an escape", "a\\nb", 200, "a\\\\nb"},
        {"bytes that are not UTF-8", "\xC3\x28\xFF", 200, "\\xC3(\\xFF"},
        {"an overlong slash", "\xC0\xAF", 200, "\\xC0\\xAF"},
        {"line separator and a C1 line break", "a\u2028b\u0085c", 200, "a\\u{2028}b\\u{0085}c"},
        {"right-to-left override", "x\u202Eyz", 200, "x\\u{202E}yz"},
        {"cut at a whole character", "ABŞ", 3, "AB..."},
        {"exactly the length", "ABC", 3, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(logText(c.in, c.max), c.out);
    }
}

// What a peer sends in its handshake or as a method name goes to the log as one line each.
TEST(LogText, RefusalsAndCallsLogOneLineEachWhateverThePeerSent) {
    teststore::DemoDb d = smallDemo("logs");
    auto opened = d.open();
    const std::string forged = "\r\nauth refused user=DEMO computer=PC-A from=10.0.0.1: forged";
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    {
        AuthOptions opt;
        Authenticator auth(*opened, opt);
        testing::internal::CaptureStderr();
        auth.verify(wire::Credentials{std::string("PC\0A", 4) + forged, "EVE" + forged, "X"}, "192.0.2.9");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(log), 1) << log;
        EXPECT_EQ(log.find('\r'), std::string::npos) << log;
        EXPECT_EQ(log.find('\0'), std::string::npos) << log;
        EXPECT_NE(log.find("user=EVE\\r\\nauth refused"), std::string::npos) << log;
        EXPECT_NE(log.find("computer=PC\\x00A\\r\\n"), std::string::npos) << log;
    }
    {
        ServerMethods methods(*opened, true);
        testing::internal::CaptureStderr();
        methods.dispatch(wire::Call{"TServerMethods1.Yok\ncall TServerMethods1.SepetVer2 0.10 ms ok", {}});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(log), 1) << log;
        EXPECT_NE(log.find("Yok\\ncall"), std::string::npos) << log;
    }
    opened.reset();
    d.drop();
}

}  // namespace
