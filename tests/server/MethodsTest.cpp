// The remote methods called in process over a small demo database: the columns and values the
// client reads, the rules that keep the numbers coherent, and refusals of bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "records/TransferObjects.h"
#include "server/DemoData.h"
#include "server/Documents.h"
#include "server/Methods.h"
#include "server/Rules.h"
#include "server/Sql.h"
#include "server/Storage.h"
#include "TestStore.h"
#include "records/Records.h"

using namespace server;
using wire::Value;

namespace {

// Fixture shared by every test in the file. The database, the bound computers and the
// ServerMethods instance are built once per suite, so each test picks its own carino (7 to 12, or
// 3 for balances) and clears the cart it uses, to avoid depending on another test's leftovers.
class Methods : public ::testing::Test {
protected:
    // Scratch directory for files the tests write, such as the PDF that pdftotext reads back. It
    // is removed along with its contents in TearDownTestSuite.
    static inline std::filesystem::path dir;
    static inline teststore::DemoDb store;
    static inline std::unique_ptr<Storage> db;
    // Every call goes through this instance. It is built over *db, so it must not outlive db.
    static inline std::unique_ptr<ServerMethods> methods;

    static void SetUpTestSuite() {
        DemoOptions o;
        // The customer count is relied on later: loops run carino 1 to 12, and an empty CariAra
        // search expects exactly 12 rows.
        o.parts = 600;
        o.customers = 12;
        store = teststore::demoDb("methods", o);
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
        // string literal. The returned pointer aims at tmpl, which is why it is copied into dir
        // straight away.
        char tmpl[] = "/tmp/korvel-methods-XXXXXX";  // for the files the tests write
        dir = mkdtemp(tmpl);
        db = store.open();
        // Each bound computer becomes the lookup key for login() and passwordOf(), and peerFor()
        // goes back from a user to a computer. All four bindings must exist before any test logs
        // in.
        db->bindComputer("PC-DEMO", db->userByName("DEMO")->id);
        db->bindComputer("PC-STAFF", db->userByName("PERSONEL")->id);
        db->bindComputer("PC-MANAGER", db->userByName("MUDUR")->id);
        db->bindComputer("PC-NOCAMP", db->userByName("KAMPANYASIZ")->id);
        AuthOptions auth;
        auth.freeFailures = 1000000;  // forged sessions below must not start the back-off
        methods = std::make_unique<ServerMethods>(*db, false, auth);
    }
    static void TearDownTestSuite() {
        // Release order is the reverse of construction: methods first because it was given *db,
        // then db, then the store, and finally the scratch files.
        methods.reset();
        db.reset();
        store.drop();
        std::filesystem::remove_all(dir);
    }

    // A connection's peer whose handshake carried these credentials, verified as the front does.
    static wire::Peer peerAs(const std::string& computer, const std::string& user, const std::string& password) {
        // Carries only an address and the handshake credentials. authenticate() then marks the
        // peer, and dispatch() receives it as the connection's identity.
        wire::Peer p;
        p.address = "192.0.2.1";
        p.credentials = {computer, user, password};
        methods->authenticate(p);
        return p;
    }
    // The connection a real client would use for this call: the one of the session record's user
    // (with the record's password), or a sales manager's when the call carries no record.
    static wire::Peer peerFor(const std::vector<Value>& params) {
        // Only the first Object parameter that both parses as a session record and names a known
        // user decides the connection. Records that fail to parse throw, are swallowed, and the
        // next parameter is tried.
        for (const Value& v : params) {
            if (v.kind() != wire::Kind::Object || v.asObject().is_null()) continue;
            try {
                TSonucBilgisi s = TSonucBilgisi::fromJson(v.asObject());
                // The password comes from the record, so a forged record (see forged()) also
                // yields a connection with the wrong password. This is why the fixture sets
                // freeFailures so high.
                if (auto u = db->user(s.Sirano())) return peerAs(db->computerOfUser(u->id), s.ADI(), s.SIFRE());
            } catch (const std::exception&) {
            }
        }
        // Calls that carry no session record, such as SepetVer2 with only a carino, run as the
        // manager.
        return peerAs("PC-MANAGER", "MUDUR", "MUDUR123");
    }
    static wire::Answer call(const std::string& name, std::vector<Value> params) {
        // The peer must be worked out before params is moved into the Call, because after the move
        // peerFor would scan an empty vector.
        wire::Peer peer = peerFor(params);
        return methods->dispatch(wire::Call{"TServerMethods1." + name, std::move(params)}, peer);
    }
    static wire::Answer callAs(const wire::Peer& peer, const std::string& name, std::vector<Value> params) {
        // Like call(), but the caller chooses the connection. This lets a test pair one user's
        // connection with another user's parameters.
        return methods->dispatch(wire::Call{"TServerMethods1." + name, std::move(params)}, peer);
    }
    // Mirrors the passwords of the demo users. Any unbound computer gets an empty password, which
    // login() sends along with an empty user name.
    static std::string passwordOf(const std::string& computer) {
        if (computer == "PC-DEMO") return "DEMO123";
        if (computer == "PC-STAFF") return "PERSONEL123";
        if (computer == "PC-MANAGER") return "MUDUR123";
        if (computer == "PC-NOCAMP") return "KAMPANYASIZ123";
        return "";
    }
    // Out values come first and the return value comes last, so back() is the method's result. On
    // failure the test is marked and a default Value is returned.
    static Value ok(const std::string& name, std::vector<Value> params) {
        auto a = call(name, std::move(params));
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.ok ? a.values.back() : Value();
    }
    // The login of the user registered to the computer, typing the right password.
    static TSonucBilgisi login(const std::string& computer) {
        // For an unbound computer u is empty, so the login is attempted with no user and no
        // password. The first test expects Varmi() to be false in that case, not an error.
        auto u = db->userByComputer(computer);
        wire::Peer peer = peerAs(computer, u ? u->name : "", passwordOf(computer));
        // BuyukGetir is sent on a connection that already carries the same computer's credentials.
        // It answers with the session record the other helpers reuse.
        auto a = callAs(peer, "BuyukGetir", {Value::text(computer)});
        EXPECT_TRUE(a.ok) << a.error;
        return TSonucBilgisi::fromJson(a.values.back().asObject());
    }
    // A staff session (the sales manager's, who may act for every customer) working for `carino`.
    static Value staffFor(int carino) {
        // Only CARINO is changed, so the user, password and type stay the manager's, and the
        // connection from peerFor authenticates as the manager.
        TSonucBilgisi s = login("PC-MANAGER");
        s.SetCARINO(carino);
        return Value::object(s.toJson());
    }
    // The staff user's record with a guessed password.
    static Value forged(int carino) {
        // Everything stays the staff user's except the password. Calls made with this record must
        // be refused as invalid sessions.
        TSonucBilgisi s = login("PC-STAFF");
        s.SetSIFRE("TAHMIN");
        s.SetCARINO(carino);
        return Value::object(s.toJson());
    }
    // Short builders for the three wire kinds the methods check strictly. An int where a double is
    // expected is refused, as the "int for double" case shows.
    static Value i(int v) { return Value::int32(v); }
    static Value d(double v) { return Value::real(v); }
    static Value t(std::string v) { return Value::text(std::move(v)); }

    // Parameter layout of SepetEkle2 and SepetGuncelle2 as these tests use it: 0 session, 1
    // carino, 2 stokno, 3 and 4 texts (3 is named "barkod" in the error tests), 5 quantity, 6 the
    // 20 that lineAmounts also receives, 7 price, 8 first discount rate, and zeros after that.
    static std::vector<Value> addArgs(const Value& session, int carino, int stokno, double qty, double price = 100,
                                      double d1 = 0) {
        return {session, i(carino), i(stokno), t("X"), t("Y"), d(qty), d(20), d(price), d(d1), i(0), i(0),
                d(0), d(0), d(0)};
    }

    // Numeric cells can come back as double or as int64, depending on the column type. Both are
    // read as double so callers compare with one type. Any other cell kind fails the test and
    // reads as 0.
    static double cell(const wire::Table& tbl, std::size_t row, const char* col) {
        int c = tbl.columnIndex(col);
        EXPECT_GE(c, 0) << col;
        const auto& v = tbl.at(row, static_cast<std::size_t>(c));
        if (auto p = std::get_if<double>(&v)) return *p;
        if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
        ADD_FAILURE() << col << " is not a number";
        return 0;
    }
    // The sentinel text never equals real data, so a non-text cell makes the comparison fail
    // visibly instead of throwing.
    static std::string text(const wire::Table& tbl, std::size_t row, const char* col) {
        int c = tbl.columnIndex(col);
        EXPECT_GE(c, 0) << col;
        auto p = std::get_if<std::string>(&tbl.at(row, static_cast<std::size_t>(c)));
        return p ? *p : std::string("<not text>");
    }
    // Reads the cart straight from storage, bypassing the methods. This lets tests confirm that
    // refused calls changed nothing.
    static int cartCount(int carino) { return static_cast<int>(db->cart(carino).size()); }
};

}  // namespace

// Even an unknown computer gets a record with Version 3, with only Varmi false. The customer
// number and type for each demo user are checked here, and later tests build on them.
TEST_F(Methods, LoginAnswersTheRegisteredUserOrVarmiFalse) {
    TSonucBilgisi unknown = login("NO-SUCH-PC");
    EXPECT_FALSE(unknown.Varmi());
    EXPECT_EQ(unknown.Version(), 3);

    TSonucBilgisi demo = login("PC-DEMO");
    EXPECT_TRUE(demo.Varmi());
    EXPECT_EQ(demo.Version(), 3);
    EXPECT_EQ(demo.ADI(), "DEMO");
    EXPECT_EQ(demo.SIFRE(), "DEMO123");
    EXPECT_EQ(demo.AKTIF(), 1);
    EXPECT_EQ(demo.MusteriTipi(), 3);
    EXPECT_EQ(demo.CARINO(), 1);
    EXPECT_FALSE(demo.CariAdi().empty());
    EXPECT_FALSE(demo.SaticiAdi().empty());

    TSonucBilgisi staff = login("PC-STAFF");
    EXPECT_EQ(staff.MusteriTipi(), 1);
    EXPECT_EQ(staff.CARINO(), 0);
    EXPECT_EQ(login("PC-NOCAMP").MusteriTipi(), 4);
}

// Searches as customer 1 and checks three things: that every column the client reads is present,
// that the text fields belong to the listed part, and that the price columns are derived from one
// another.
TEST_F(Methods, SearchResultHasTheColumnsTheClientReadsAndCoherentPrices) {
    TSonucBilgisi s = login("PC-DEMO");
    Value r = ok("StokAraGetirTarvo", {t("fre"), Value::object(s.toJson())});
    ASSERT_EQ(r.kind(), wire::Kind::DataPacket);
    const wire::Table& tbl = r.asTable();
    ASSERT_GT(tbl.rowCount(), 0u);
    EXPECT_LE(tbl.rowCount(), static_cast<std::size_t>(kSearchRowCap));
    for (const char* col : {"DURUM", "DEPO2", "BARKOD", "ADI", "STOK_STOKNO", "RESIM", "KDV", "FIYAT", "K", "Y",
                            "INDIRIMYAZI", "NETFIYAT", "KDVDAHIL", "LISTEFIYAT1", "KAMPFIYAT", "IND1", "IND2",
                            "IND3", "IND4"})
        EXPECT_GE(tbl.columnIndex(col), 0) << col;
    // Only IND1's type is pinned, as Float. The later arithmetic reads every rate through cell(),
    // which also accepts integers.
    EXPECT_EQ(tbl.columns[static_cast<std::size_t>(tbl.columnIndex("IND1"))].type, wire::FieldType::Float);
    // Every text of a row is the part's own, each under its column.
    for (std::size_t row : {std::size_t{0}, tbl.rowCount() - 1}) {
        Stock part = *db->stock(static_cast<int>(cell(tbl, row, "STOK_STOKNO")));
        const std::pair<const char*, std::string> texts[] = {
            {"BARKOD", part.code},        {"ADI", part.name},          {"DIGERADI", part.otherName},
            {"OEM1", part.oem[0]},        {"OEM2", part.oem[1]},       {"OEM3", part.oem[2]},
            {"OEM4", part.oem[3]},        {"OEMNO", part.oemNo},       {"FINISHKOD", part.finishCode},
            {"URETICIKODU", part.makerCode}, {"DPKOD", part.deptCode}, {"OZELKOD", part.specialCode},
            {"PKOD", part.productCode},   {"BIRIM", part.unit},        {"MARKA", part.brand},
            {"MODEL", part.model},        {"ANAGRUP", part.group},
        };
        for (const auto& [column, value] : texts) EXPECT_EQ(text(tbl, row, column), value) << column;
        EXPECT_DOUBLE_EQ(cell(tbl, row, "KALAN"), part.onHand);
        EXPECT_DOUBLE_EQ(cell(tbl, row, "VERILENSIPARIS"), part.supplierOrders);
        EXPECT_DOUBLE_EQ(cell(tbl, row, "ALINANSIPARIS"), part.customerOrders);
        EXPECT_DOUBLE_EQ(cell(tbl, row, "BARKOD_BARKODNO"), static_cast<double>(part.barcodeNo));
    }
    Customer c = *db->customer(1);
    for (std::size_t row = 0; row < tbl.rowCount(); ++row) {
        EXPECT_NE(foldSearchText(text(tbl, row, "ADI") + " " + text(tbl, row, "BARKOD") + " " +
                                 db->stock(static_cast<int>(cell(tbl, row, "STOK_STOKNO")))->code)
                      .size(),
                  0u);
        double price = cell(tbl, row, "FIYAT");
        Rates rates{cell(tbl, row, "IND1"), cell(tbl, row, "IND2"), cell(tbl, row, "IND3"), cell(tbl, row, "IND4")};
        // Recomputes the net from the row's own FIYAT and rates. The VAT-inclusive check then
        // follows from that, e.g. net 90 with KDV 20 gives round2(90 * 1.2) = 108.00.
        double net = round2(applyDiscounts(price, rates));
        EXPECT_DOUBLE_EQ(cell(tbl, row, "NETFIYAT"), net);
        EXPECT_DOUBLE_EQ(cell(tbl, row, "KDVDAHIL"), round2(net * (cell(tbl, row, "KDV") / 100 + 1)));
        // When K is 0 the row shows the list price, and the discount text must be the customer's
        // own rates rendered by ratesText.
        if (cell(tbl, row, "K") == 0) {
            EXPECT_DOUBLE_EQ(price, cell(tbl, row, "LISTEFIYAT1"));
            EXPECT_EQ(text(tbl, row, "INDIRIMYAZI"), ratesText(c.discounts));
        }
    }
}

TEST_F(Methods, SearchMatchesSubstringsOfNamesCodesAndOemNumbersFoldedLikeTheSearchBox) {
    Value session = Value::object(login("PC-DEMO").toJson());
    Stock s = *db->stock(42);
    // True if part 42 appears anywhere in the result for the given text, whatever its position.
    auto found = [&](const std::string& text) {
        wire::Table tbl = ok("StokAraGetirTarvo", {t(text), session}).asTable();
        for (std::size_t row = 0; row < tbl.rowCount(); ++row)
            if (cell(tbl, row, "STOK_STOKNO") == 42) return true;
        return false;
    };
    std::string lowerCode = s.code;
    for (auto& ch : lowerCode) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(found(s.code));
    // The exact code leads, also when the code occurs inside other parts' texts.
    EXPECT_EQ(cell(ok("StokAraGetirTarvo", {t(s.code), session}).asTable(), 0, "STOK_STOKNO"), 42);
    // The barcode is read directly from the store's table, so this does not depend on any column
    // of the search result.
    std::string ean = teststore::Sql(store.db).first("SELECT barcode FROM barcode WHERE stokno = 42");
    EXPECT_EQ(cell(ok("StokAraGetirTarvo", {t(ean), session}).asTable(), 0, "STOK_STOKNO"), 42);
    EXPECT_TRUE(found(lowerCode.substr(2)));  // inner substring, lower case
    EXPECT_TRUE(found(s.oem[0]));
    EXPECT_TRUE(found(compactCode(s.oem[0])));  // without its blanks and dashes
    std::string firstWord = s.name.substr(0, s.name.find(' '));
    std::string lastWord = s.name.substr(s.name.rfind(' ') + 1);
    // The name's last and first words are sent in reverse order with extra blanks, so matching
    // must be by words and ignore word order and surrounding blanks.
    EXPECT_TRUE(found(" " + lastWord + " " + firstWord + " "));  // words in any order, blanks around
    // Typing Turkish letters gives the same result as their folded form.
    wire::Table a = ok("StokAraGetirTarvo", {t("balatası"), session}).asTable();
    wire::Table b = ok("StokAraGetirTarvo", {t("BALATASI"), session}).asTable();
    EXPECT_GT(a.rowCount(), 0u);
    EXPECT_EQ(a.rowCount(), b.rowCount());
}

TEST_F(Methods, SearchTextWithSqlMetacharactersIsJustText) {
    Value session = Value::object(login("PC-DEMO").toJson());
    // Quotes, LIKE wildcards and full-text operators must all be taken as literal text. None of
    // these strings matches a demo part, so each must succeed with zero rows.
    for (const char* text : {"'; DROP TABLE stock; --", "\" OR 1=1 --", "%%%", "___", "NEAR(a b)", "a*", "\"\"\""}) {
        auto a = call("StokAraGetirTarvo", {t(text), session});
        ASSERT_TRUE(a.ok) << text << ": " << a.error;
        EXPECT_EQ(a.values.back().asTable().rowCount(), 0u) << text;
    }
    // Stock 1 still exists after the quoted DROP TABLE text, so the search never ran it.
    EXPECT_TRUE(db->stock(1).has_value());
}

TEST_F(Methods, CustomerWithoutCampaignsNeverSeesCampaignPrices) {
    Value session = Value::object(login("PC-NOCAMP").toJson());
    Value demo = Value::object(login("PC-DEMO").toJson());
    // Each campaign stock must come back as exactly one row when searched by its code. The same
    // code is then searched as the demo customer, for contrast.
    auto campaign = db->campaignStocks(3);
    ASSERT_FALSE(campaign.empty());
    for (const Stock& s : campaign) {
        wire::Table tbl = ok("StokAraGetirTarvo", {t(s.code), session}).asTable();
        ASSERT_EQ(tbl.rowCount(), 1u);
        EXPECT_EQ(cell(tbl, 0, "K"), 0);
        EXPECT_EQ(cell(tbl, 0, "KAMPFIYAT"), 0);
        EXPECT_EQ(cell(tbl, 0, "FIYAT"), s.listPrice);
        wire::Table seen = ok("StokAraGetirTarvo", {t(s.code), demo}).asTable();
        EXPECT_EQ(cell(seen, 0, "K"), 1);
        EXPECT_EQ(cell(seen, 0, "FIYAT"), s.campaignPrice);
    }
    // Both calls use the second argument values matching the MusteriTipi that login reports for
    // each user (4 and 3). The type-4 pair must list nothing.
    EXPECT_EQ(ok("KampanyaliVer2", {i(2), i(4)}).asTable().rowCount(), 0u);
    EXPECT_GT(ok("KampanyaliVer2", {i(1), i(3)}).asTable().rowCount(), 0u);
}

TEST_F(Methods, CartLinesCarryAmountsConsistentWithQuantityPriceRatesAndVat) {
    const int carino = 7;
    Value staff = staffFor(carino);
    ok("SepetHepsiniSil", {staff});
    // Adds 3 units at 33.33 with a 10 rate as the staff session. SepetEkle2 answers 1.
    EXPECT_EQ(ok("SepetEkle2", addArgs(staff, carino, 10, 3, 33.33, 10)).asInt32(), 1);
    wire::Table cart = ok("SepetVer2", {i(carino)}).asTable();
    ASSERT_EQ(cart.rowCount(), 1u);
    EXPECT_EQ(cell(cart, 0, "SEC"), 1);
    EXPECT_EQ(cell(cart, 0, "STOKNO"), 10);
    EXPECT_EQ(cart.columns[static_cast<std::size_t>(cart.columnIndex("KDV"))].type, wire::FieldType::Integer);
    // The expected amounts come from the same rule function, given the same quantity, price, rates
    // and the 20 sent at parameter 6. The cart must match it field by field.
    LineAmounts a = lineAmounts(3, 33.33, {10, 0, 0, 0}, 20);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "TUTAR"), a.gross);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "INDIRIMTUTAR"), a.discount);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "NETTUTAR"), a.net);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "VERGITUTARI"), a.vat);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "NETBIRIMFIYAT"), a.netUnit);
    // Independent of lineAmounts: gross minus discount must give the net line amount.
    EXPECT_DOUBLE_EQ(cell(cart, 0, "TUTAR") - cell(cart, 0, "INDIRIMTUTAR"), cell(cart, 0, "NETTUTAR"));
    // Parameter 3 was sent as "X", but the line holds the stock's own code from storage.
    EXPECT_EQ(text(cart, 0, "BARKOD"), db->stock(10)->code);  // the server's code, not what was sent
}

TEST_F(Methods, CustomersGetTheServersPriceWhateverTheyClaim) {
    TSonucBilgisi demo = login("PC-DEMO");
    Value session = Value::object(demo.toJson());
    ok("SepetHepsiniSil", {session});
    // The customer claims a price of 0.01 and a 99 rate. The stored line must instead carry
    // customerPrice's price and first rate for this customer, stock and campaign permission.
    ok("SepetEkle2", addArgs(session, 1, 11, 2, 0.01, 99));
    wire::Table cart = ok("SepetVer2", {i(1)}).asTable();
    ASSERT_EQ(cart.rowCount(), 1u);
    CustomerPrice p = customerPrice(*db->stock(11), db->customer(1)->discounts, db->campaignsAllowed(1));
    EXPECT_DOUBLE_EQ(cell(cart, 0, "BIRIMFIYAT"), p.price);
    EXPECT_DOUBLE_EQ(cell(cart, 0, "INDIRIMORANI1"), p.rates[0]);
    // A customer cannot touch another customer's cart.
    auto a = call("SepetEkle2", addArgs(session, 2, 11, 1));
    EXPECT_FALSE(a.ok);
    // Clears customer 1's cart, because BalloonsHaveFiveColumnsCountingTheData compares its first
    // column with this cart's size.
    ok("SepetHepsiniSil", {session});
}

TEST_F(Methods, OrderTakesExactlyTheSelectedLinesAtomically) {
    const int carino = 8;
    Value staff = staffFor(carino);
    ok("SepetHepsiniSil", {staff});
    // Quantities are stokno - 18, so parts 20, 21 and 22 get 2, 3 and 4 units. The 4 on stokno 22
    // is checked in the order lines below.
    for (int stokno : {20, 21, 22}) ok("SepetEkle2", addArgs(staff, carino, stokno, stokno - 18, 50, 5));
    wire::Table cart = ok("SepetVer2", {i(carino)}).asTable();
    ASSERT_EQ(cart.rowCount(), 3u);
    // Row 1 holds stokno 21. Deselecting it leaves rows 0 and 2 to be ordered, and their TUTAR sum
    // is what the order list must show.
    int unselected = static_cast<int>(cell(cart, 1, "SIRANO"));
    ok("SepetSecimGuncelle", {i(unselected), i(0)});
    double selectedGross = cell(cart, 0, "TUTAR") + cell(cart, 2, "TUTAR");
    std::size_t ordersBefore = db->orders(carino).size();

    // The seven inputs are echoed back at positions 0 to 6, followed by the result at 7. The text
    // contains a newline and Turkish letters to check that the message is stored unchanged.
    auto saved = call("SiparisKaydet", {staff, i(carino), i(2), i(1), t("İki satır\nlütfen"), i(3), i(1)});
    ASSERT_TRUE(saved.ok) << saved.error;
    ASSERT_EQ(saved.values.size(), 8u);
    EXPECT_TRUE(saved.values[7].asBool());
    // The new order's number comes back at `_verenid`'s position; the other inputs stay Null.
    const int savedNumber = saved.values[5].asInt32();
    for (std::size_t pos : {0, 1, 2, 3, 4, 6}) EXPECT_TRUE(saved.values[pos].isNull()) << pos;

    wire::Table left = ok("SepetVer2", {i(carino)}).asTable();
    ASSERT_EQ(left.rowCount(), 1u);
    EXPECT_EQ(cell(left, 0, "SIRANO"), unselected);
    wire::Table orders = ok("OncekiSiparisler", {i(carino)}).asTable();
    ASSERT_EQ(orders.rowCount(), ordersBefore + 1);
    // The order list is newest first, so row 0 must be the order just saved.
    int idno = static_cast<int>(cell(orders, 0, "IDNO"));  // newest first
    EXPECT_EQ(savedNumber, idno);
    auto stored = db->order(savedNumber);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->carino, carino);
    EXPECT_EQ(stored->message, "İki satır\nlütfen");
    EXPECT_EQ(db->orderLines(savedNumber).size(), 2u);
    // The order total is the gross of the selected lines only. The deselected stokno 21 line is
    // left out.
    EXPECT_DOUBLE_EQ(cell(orders, 0, "TUTAR"), selectedGross);
    EXPECT_EQ(text(orders, 0, "DURUM"), "Alındı");
    EXPECT_EQ(text(orders, 0, "VERENINNOTU"), "İki satır\nlütfen");
    wire::Table lines = ok("SiparisAyrintisi2", {i(carino), i(idno)}).asTable();
    ASSERT_EQ(lines.rowCount(), 2u);
    EXPECT_EQ(cell(lines, 0, "STOKNO"), 20);
    EXPECT_EQ(cell(lines, 1, "STOKNO"), 22);
    EXPECT_EQ(cell(lines, 1, "MIKTAR"), 4);
    // Nothing has been delivered on a fresh order, so KALAN equals the ordered 4.
    EXPECT_EQ(cell(lines, 1, "KALAN"), 4);
    auto foot = TSiparisDipAyrinti::fromJson(ok("SiparisAytintisiDip", {i(0), i(idno)}).asObject());
    EXPECT_EQ(foot.Durumu(), "Alındı");
    EXPECT_EQ(foot.TeslimCinsi(), "Mağazadan Teslim");
    EXPECT_EQ(foot.KargoCinsi(), "Anlaşmalı Kargo");
    EXPECT_EQ(foot.Kargo(), "Yurtiçi Kargo");
    // The connection belongs to the manager, because staffFor logs in as PC-MANAGER.
    EXPECT_EQ(foot.Veren(), "MUDUR");  // the connection's user, whatever `_verenid` said

    // Nothing selected: no order, cart untouched.
    ok("SepetSecimGuncelle", {i(unselected), i(0)});
    auto none = call("SiparisKaydet", {staff, i(carino), i(2), i(1), t(""), i(3), i(1)});
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_FALSE(none.values[7].asBool());
    // An empty order is not an error. The result is false, the order number is 0, and the
    // remaining line stays in the cart.
    EXPECT_EQ(none.values[5].asInt32(), 0);
    EXPECT_EQ(cartCount(carino), 1);
}

TEST_F(Methods, OrderWithAForeignCargoCompanyIsRefusedAndWritesNothing) {
    const int carino = 9;
    Value staff = staffFor(carino);
    ok("SepetHepsiniSil", {staff});
    ok("SepetEkle2", addArgs(staff, carino, 30, 1));
    std::size_t orders = db->orders(carino).size();
    // A refused order must leave both the order count and the cart exactly as they were.
    auto a = call("SiparisKaydet", {staff, i(carino), i(1), i(1), t(""), i(3), i(6)});  // company 6 is an "Ambar"
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(db->orders(carino).size(), orders);
    EXPECT_EQ(cartCount(carino), 1);
}

TEST_F(Methods, BadCallsGetAClearErrorAndChangeNothing) {
    const int carino = 10;
    Value staff = staffFor(carino);
    ok("SepetHepsiniSil", {staff});
    ok("SepetEkle2", addArgs(staff, carino, 40, 1));
    // The only line in the cart. Several cases aim at it, and the end of the test checks it was
    // not altered.
    int sirano = static_cast<int>(db->cart(carino).front().sirano);
    struct Case {
        const char* what;
        std::string method;
        std::vector<Value> params;
        const char* errorPart;
    };
    // Each entry pairs a bad call with a fragment of its expected error text. staffFor, login and
    // forged run while the vector is built, before any call in the loop.
    std::vector<Case> cases = {
        {"unknown method", "SepetUcur", {}, "Bilinmeyen metot"},
        {"too few", "SepetVer2", {}, "parametre sayısı"},
        {"too many", "SepetVer2", {i(carino), i(1)}, "parametre sayısı"},
        {"text for int", "SepetVer2", {t("10")}, "tipi hatalı"},
        {"int for double", "SepetEkle2",
         {staff, i(carino), i(40), t(""), t(""), i(1), d(20), d(1), d(0), i(0), i(0), d(0), d(0), d(0)},
         "tipi hatalı"},
        {"no session", "SepetHepsiniSil", {Value()}, "Oturum"},
        {"unknown customer", "SepetVer2", {i(999999)}, "Cari bulunamadı"},
        {"unknown stock", "SepetEkle2", addArgs(staff, carino, 99999999, 1), "Stok bulunamadı"},
        {"negative quantity", "SepetEkle2", addArgs(staff, carino, 40, -2), "Miktar"},
        {"zero quantity", "SepetEkle2", addArgs(staff, carino, 40, 0), "Miktar"},
        {"absurd quantity", "SepetEkle2", addArgs(staff, carino, 40, 1e12), "Miktar"},
        {"not a number", "SepetEkle2", addArgs(staff, carino, 40, std::nan("")), "sayı"},
        {"negative price", "SepetEkle2", addArgs(staff, carino, 40, 1, -5), "Fiyat"},
        {"rate over 100", "SepetEkle2", addArgs(staff, carino, 40, 1, 10, 150), "İndirim"},
        {"unknown cart line", "SepetSecimGuncelle", {i(987654), i(1)}, "Sepet satırı"},
        {"selection 2", "SepetSecimGuncelle", {i(sirano), i(2)}, "Seçim"},
        {"line of another customer", "SepetGuncelle2",
         {staffFor(carino + 1), i(carino + 1), i(0), t(""), t(""), d(2), d(20), d(10), d(0), i(0), i(sirano), d(0),
          d(0), d(0)},
         "Sepet satırı"},
        {"customer calls staff method", "CariAra", {Value::object(login("PC-DEMO").toJson()), t("")}, "personel"},
        {"forged session", "SepetHepsiniSil", {forged(carino)}, "Oturum geçersiz"},
        {"forged staff session", "CariAra", {forged(0), t("")}, "Oturum geçersiz"},
    };
    for (auto& c : cases) {
        auto a = call(c.method, c.params);
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_NE(a.error.find(c.errorPart), std::string::npos) << c.what << ": " << a.error;
    }
    // After all the refusals, the single line must still have quantity 1 and be selected, so no
    // partial update took effect.
    auto lines = db->cart(carino);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].qty, 1);
    EXPECT_EQ(lines[0].selected, 1);
}

TEST_F(Methods, ArgumentErrorsCountPositionsFromZeroAndNameTheWireKinds) {
    const int carino = 10;
    Value staff = staffFor(carino);
    std::vector<Value> badBarcode = addArgs(staff, carino, 40, 1);
    // Position 3 gets an Int32 where Text is expected, giving the second exact message below.
    badBarcode[3] = i(7);
    struct Case {
        const char* what;
        std::string method;
        std::vector<Value> params;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"wrong kind at position 0", "SepetVer2", {t("10")},
         "SepetVer2: parametre 0 (carino) tipi hatalı (beklenen Int32, gelen Text)"},
        {"wrong kind at position 3", "SepetEkle2", badBarcode,
         "SepetEkle2: parametre 3 (barkod) tipi hatalı (beklenen Text, gelen Int32)"},
        {"a number for the session", "SepetHepsiniSil", {i(1)},
         "SepetHepsiniSil: parametre 0 (bilgi) tipi hatalı (beklenen Object ya da Null, gelen Int32)"},
        {"a value at an out position", "ResimVer5", {i(1), t("")},
         "ResimVer5: parametre 1 (boy) tipi hatalı (beklenen Null ya da Int64, gelen Text)"},
        {"missing argument", "SepetVer2", {}, "SepetVer2: parametre sayısı hatalı (beklenen 1, gelen 0)"},
        {"extra argument", "SepetVer2", {i(carino), i(1)}, "SepetVer2: parametre sayısı hatalı (beklenen 1, gelen 2)"},
        {"not a number at position 5", "SepetEkle2", addArgs(staff, carino, 40, std::nan("")),
         "parametre 5 geçerli bir sayı değil"},
        {"NUL in a text", "CariAra", {staff, t(std::string("a\0b", 3))},
         "CariAra: parametre 1 (aranan) geçersiz bir karakter içeriyor"},
        {"text too long", "CariAra", {staff, t(std::string(methods::kMaxText + 1, 'x'))},
         "CariAra: parametre 1 (aranan) çok uzun (en fazla 65536 bayt)"},
    };
    // No case may add or remove lines from carino 10's cart.
    const std::size_t before = db->cart(carino).size();
    for (const auto& c : cases) {
        auto a = call(c.method, c.params);
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_EQ(a.error, c.error) << c.what;
    }
    EXPECT_EQ(db->cart(carino).size(), before);
}

TEST_F(Methods, DeletingALineAlreadyGoneIsNoError) {
    const int carino = 11;
    Value staff = staffFor(carino);
    ok("SepetEkle2", addArgs(staff, carino, 50, 1));
    int sirano = db->cart(carino).back().sirano;
    // The first delete reports 1 and the repeat reports 0, not an error.
    EXPECT_EQ(ok("SepetSatirSil", {staff, i(sirano), t("A1-FILTRE")}).asInt32(), 1);
    EXPECT_EQ(ok("SepetSatirSil", {staff, i(sirano), t("A1-FILTRE")}).asInt32(), 0);
}

TEST_F(Methods, TwoClientsAddingToOneCartLoseNoLine) {
    const int carino = 12;
    Value staff = staffFor(carino);
    ok("SepetHepsiniSil", {staff});
    // The two workers add disjoint stock numbers (100 to 139 and 200 to 239). Every add must
    // therefore create a new line, and 80 lines in total means no concurrent insert was lost.
    auto worker = [&](int base) {
        for (int k = 0; k < 40; ++k) {
            auto a = call("SepetEkle2", addArgs(staff, carino, base + k, 1));
            // An ASSERT inside the lambda only returns from the lambda. A failure in a worker
            // still fails the test, and the thread simply stops adding.
            ASSERT_TRUE(a.ok) << a.error;
        }
    };
    std::thread a(worker, 100), b(worker, 200);
    a.join();
    b.join();
    EXPECT_EQ(cartCount(carino), 80);
}

TEST_F(Methods, DeliveryAndCargoKindsHaveNumberFirstAndNameSecond) {
    // Both lists must be RowSet tables with at least two rows, an Integer code first and a Text
    // name second.
    for (const char* m : {"TeslimVer", "KargoVer"}) {
        Value r = ok(m, {});
        ASSERT_EQ(r.kind(), wire::Kind::RowSet);
        const wire::Table& tbl = r.asTable();
        ASSERT_GE(tbl.rowCount(), 2u) << m;
        EXPECT_EQ(tbl.columns[0].type, wire::FieldType::Integer);
        EXPECT_EQ(tbl.columns[1].type, wire::FieldType::Text);
    }
    // For argument 3 there is exactly one company. It carries a non-empty UYARI, and its SIRANO 6
    // is the same company SiparisKaydet refuses in
    // OrderWithAForeignCargoCompanyIsRefusedAndWritesNothing.
    wire::Table companies = ok("KargolarVer", {i(3)}).asTable();
    ASSERT_EQ(companies.rowCount(), 1u);
    EXPECT_FALSE(text(companies, 0, "UYARI").empty());
    EXPECT_EQ(cell(companies, 0, "SIRANO"), 6);
}

TEST_F(Methods, BalancesAreOrderedMinusDeliveredAndCanBeChangedOrClosed) {
    const int carino = 3;
    wire::Table tbl = ok("BakiyelerVer2", {i(carino)}).asTable();
    ASSERT_GT(tbl.rowCount(), 0u);
    for (std::size_t row = 0; row < tbl.rowCount(); ++row) {
        // Every listed balance is ordered minus delivered and strictly positive, so fully
        // delivered lines never appear.
        EXPECT_DOUBLE_EQ(cell(tbl, row, "KALAN"), cell(tbl, row, "MIKTAR") - cell(tbl, row, "TESLIMEDILEN"));
        EXPECT_GT(cell(tbl, row, "KALAN"), 0);
    }
    TSonucBilgisi m = login("PC-MANAGER");
    m.SetCARINO(carino);
    Value manager = Value::object(m.toJson());
    int stokno = static_cast<int>(cell(tbl, 0, "STOK_STOKNO"));
    int lineId = static_cast<int>(cell(tbl, 0, "STOKHAR_NO"));
    double delivered = cell(tbl, 0, "TESLIMEDILEN");
    // The remaining amount is set to 3. Storage must show qty - delivered = 3 with the delivered
    // amount unchanged, which means qty itself was adjusted.
    ok("BakiyeDegistir", {manager, i(stokno), i(0), i(lineId), d(3), d(3), t("")});
    auto line = db->orderLine(lineId);
    EXPECT_DOUBLE_EQ(line->qty - line->delivered, 3);
    EXPECT_DOUBLE_EQ(line->delivered, delivered);
    // The price changes to 200, but firstPrice must keep the value captured in `line` before the
    // change.
    ok("BakiyeFiyatDegistir", {manager, i(0), i(0), i(lineId), d(3), d(3), t(""), d(200), d(10)});
    EXPECT_DOUBLE_EQ(db->orderLine(lineId)->price, 200);
    EXPECT_DOUBLE_EQ(db->orderLine(lineId)->firstPrice, line->firstPrice);
    // Only the manager type changes prices.
    TSonucBilgisi p = login("PC-STAFF");
    p.SetCARINO(carino);
    EXPECT_FALSE(call("BakiyeFiyatDegistir", {Value::object(p.toJson()), i(0), i(0), i(lineId), d(3), d(3), t(""),
                                              d(1), d(0)}).ok);
    // BakiyeDuzenle closes the line, so the list shrinks by exactly one row.
    ok("BakiyeDuzenle", {manager, i(stokno), i(0), i(lineId), d(3), d(3), t("")});
    wire::Table after = ok("BakiyelerVer2", {i(carino)}).asTable();
    EXPECT_EQ(after.rowCount(), tbl.rowCount() - 1);
}

TEST_F(Methods, StatementRunsToTheBalanceTheStatusReports) {
    wire::Table tbl = ok("CariEkstreVer", {i(1)}).asTable();
    ASSERT_GT(tbl.rowCount(), 2u);
    double run = 0;
    // Sums debit minus credit over every row. The last row's BAKIYE must equal that sum within
    // half a cent.
    for (std::size_t row = 0; row < tbl.rowCount(); ++row) run += cell(tbl, row, "BORC") - cell(tbl, row, "ALACAK");
    EXPECT_NEAR(cell(tbl, tbl.rowCount() - 1, "BAKIYE"), run, 0.005);
    char expected[64];
    // CariDurumVer answers text with two decimals, e.g. a run of 1234.5 must read "1234.50".
    std::snprintf(expected, sizeof expected, "%.2f", round2(run));
    EXPECT_EQ(ok("CariDurumVer", {i(1)}).asText(), expected);
    // Every invoice line of the statement opens, and its totals add up.
    for (std::size_t row = 0; row < tbl.rowCount(); ++row) {
        // Only the first sales invoice is opened, because of the break below. Its VAT-inclusive
        // total must equal the statement's debit, and its base must equal total minus total
        // discount.
        if (text(tbl, row, "TURADI") != "Satış Faturası") continue;
        int idno = static_cast<int>(cell(tbl, row, "IDNO"));
        wire::Table lines = ok("FaturaGetir", {i(1), i(idno)}).asTable();
        wire::Table alt = ok("FaturaAltGetir", {i(idno)}).asTable();
        ASSERT_GT(lines.rowCount(), 0u);
        EXPECT_NEAR(cell(alt, 0, "KDVDAHIL"), cell(tbl, row, "BORC"), 0.011);
        EXPECT_NEAR(cell(alt, 0, "MATRAH"), cell(alt, 0, "TOPLAM") - cell(alt, 0, "TOPLAMINDIRIM"), 0.011);
        break;
    }
}

TEST_F(Methods, BalloonsHaveFiveColumnsCountingTheData) {
    TSonucBilgisi demo = login("PC-DEMO");
    Value r = ok("BalonGetir", {Value::object(demo.toJson())});
    const wire::Table& tbl = r.asTable();
    ASSERT_EQ(tbl.columnCount(), 5u);
    ASSERT_EQ(tbl.rowCount(), 1u);
    EXPECT_EQ(tbl.columns[4].type, wire::FieldType::Float);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tbl.columns[static_cast<std::size_t>(c)].type, wire::FieldType::Integer);
    // Column 0 is customer 1's cart size, 1 and 2 are row counts of other methods, and column 4 is
    // the balance row count sent as a Float. Column 3 is only type-checked.
    EXPECT_EQ(std::get<std::int64_t>(tbl.at(0, 0)), cartCount(1));
    EXPECT_EQ(std::get<std::int64_t>(tbl.at(0, 1)), ok("YenilerVer2", {i(1)}).asTable().rowCount());
    EXPECT_EQ(std::get<std::int64_t>(tbl.at(0, 2)), ok("KampanyaliVer2", {i(1), i(3)}).asTable().rowCount());
    EXPECT_EQ(std::get<double>(tbl.at(0, 4)), ok("BakiyelerVer2", {i(1)}).asTable().rowCount());
}

TEST_F(Methods, NoticesAndPicturesAreRealFiles) {
    auto ann = TAcilisEkranlariki::fromJson(ok("AcilisEkranlarVer2", {}).asObject());
    ASSERT_FALSE(ann.Ekranlar().empty());
    // The picture travels as hexadecimal text, so the first six characters spell the JPEG start
    // bytes.
    EXPECT_EQ(ann.Ekranlar()[0].Resim().substr(0, 6), "FFD8FF");  // JPEG in hexadecimal text
    int ads = ok("AcilisReklamAdet", {}).asInt32();
    ASSERT_GT(ads, 0);
    EXPECT_FALSE(TAcilisEkran::fromJson(ok("AcilisREklamVer", {i(0)}).asObject()).Baslik().empty());
    // Index ads is one past the last notice, and it answers a null object instead of an error.
    EXPECT_TRUE(ok("AcilisREklamVer", {i(ads)}).asObject().is_null());

    struct Banner {
        const char* method;
        const char* magic;
    } banners[] = {{"BannerResimVer", "GIF89a"}, {"BannerResimVer2", "GIF89a"}, {"BannerResimVer3", "BM"}};
    for (auto& b : banners) {
        // Each banner answers its byte count at position 0 and the bytes at position 1. The count
        // must equal the stream length, and the stream must start with the format's signature.
        auto a = call(b.method, {Value()});
        ASSERT_TRUE(a.ok) << a.error;
        const std::string& bytes = a.values[1].asStream();
        EXPECT_EQ(a.values[0].asInt64(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(bytes.substr(0, std::strlen(b.magic)), b.magic) << b.method;
    }
    auto pic = call("ResimVer5", {i(1), Value()});
    ASSERT_TRUE(pic.ok);
    // Part 1 has a JPEG picture: position 1 is its size and position 2 its bytes, starting FF D8
    // FF.
    EXPECT_GT(pic.values[1].asInt64(), 100);
    EXPECT_EQ(pic.values[2].asStream().substr(0, 3), "\xFF\xD8\xFF");
    // Part 599 has no picture, and its size comes back as 0 rather than as an error.
    auto none = call("ResimVer5", {i(599), Value()});
    EXPECT_EQ(none.values[1].asInt64(), 0);
    EXPECT_FALSE(ok("KayanYaziGetir", {}).asText().empty());
}

TEST_F(Methods, ReportsAndReceiptsArePdfFilesWithTheCustomerName) {
    Customer c = *db->customer(4);
    // Writes the PDF to the scratch directory and returns the text pdftotext prints on standard
    // output. If the command cannot be started, it returns an empty string.
    auto readBack = [](const std::string& pdf) -> std::string {
        auto path = dir / "r.pdf";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
        std::string cmd = "pdftotext -q " + path.string() + " - 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    // Whole days, so the report range of the last 200 days is stable within one day.
    double today = std::floor(nowAsDays());
    for (int report : {6, 7}) {
        // Position 7 answers the PDF size and position 8 its bytes. Only the first 12 bytes of the
        // customer name are searched for in the text.
        auto a = call("RaporGetir", {i(report), i(report), i(3), i(c.carino), t("."), d(today - 200), d(today), Value()});
        ASSERT_TRUE(a.ok) << a.error;
        const std::string& pdf = a.values[8].asStream();
        EXPECT_EQ(a.values[7].asInt64(), static_cast<std::int64_t>(pdf.size()));
        ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
        // Text checks run only when pdftotext is on the PATH. Without it, only the %PDF- header
        // and the size are verified.
        if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
            EXPECT_NE(readBack(pdf).find(c.name.substr(0, 12)), std::string::npos) << report;
        }
    }
    EXPECT_FALSE(call("RaporGetir", {i(99), i(99), i(3), i(1), t("."), d(today), d(today), Value()}).ok);

    // Receivables of all customers, or of one salesperson's customers when a staff user asks.
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        auto all = call("RaporGetir", {i(6), i(6), i(3), i(0), t("."), d(today), d(today), Value()});
        // Same report with "PERSONEL" at position 4 instead of ".". It must list fewer customers,
        // at least one, and only those with PERSONEL's repId.
        auto own = call("RaporGetir", {i(6), i(6), i(3), i(0), t("PERSONEL"), d(today), d(today), Value()});
        ASSERT_TRUE(all.ok && own.ok);
        std::string allText = readBack(all.values[8].asStream()), ownText = readBack(own.values[8].asStream());
        int inAll = 0, inOwn = 0, foreignInOwn = 0;
        for (int carino = 1; carino <= 12; ++carino) {
            Customer cu = *db->customer(carino);
            bool a = allText.find(cu.code) != std::string::npos, o = ownText.find(cu.code) != std::string::npos;
            inAll += a;
            inOwn += o;
            if (o && cu.repId != db->userByName("PERSONEL")->repId) ++foreignInOwn;
        }
        EXPECT_GT(inAll, inOwn);
        EXPECT_GT(inOwn, 0);
        EXPECT_EQ(foreignInOwn, 0);
    }

    // A card collection of the demo data has its receipt.
    int sirano = 0;
    // Takes the first collection movement that has card entries, using the highest cardSirano
    // among its entries. SanalposSiranoVer must return that same number for the movement.
    for (auto& m : db->movements(c.carino))
        if (m.type == "Tahsilat" && sirano == 0) {
            for (auto& e : db->collection(m.idno)) sirano = std::max(sirano, e.cardSirano);
            if (sirano) {
                EXPECT_EQ(ok("SanalposSiranoVer", {i(m.idno)}).asInt32(), sirano);
            }
        }
    // The receipt part cannot run without a card collection for this customer, so it is skipped
    // rather than failed.
    if (sirano == 0) GTEST_SKIP() << "no card payment for this customer in the demo data";
    auto r = call("SAnalPosPdfVer", {i(sirano), Value()});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.values[2].asStream().substr(0, 5), "%PDF-");
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        EXPECT_NE(readBack(r.values[2].asStream()).find(c.name.substr(0, 12)), std::string::npos);
    }
}

TEST_F(Methods, PickerListsCustomersWithCountsMatchingTheData) {
    Value manager = Value::object(login("PC-MANAGER").toJson());
    wire::Table all = ok("CariAra", {manager, t("")}).asTable();
    EXPECT_EQ(all.rowCount(), 12u);
    // Every row must contain the folded search word in one of its fields, so a row matching on an
    // unlisted field would fail.
    wire::Table one = ok("CariAra", {manager, t("yıldız")}).asTable();
    ASSERT_GE(one.rowCount(), 1u);
    EXPECT_LT(one.rowCount(), all.rowCount());
    for (std::size_t row = 0; row < one.rowCount(); ++row)
        EXPECT_NE(foldSearchText(text(one, row, "CARIKOD") + text(one, row, "CARIADI") + text(one, row, "YETKILI") +
                                 text(one, row, "IL") + text(one, row, "ILCE"))
                      .find("YILDIZ"),
                  std::string::npos);
    auto counts = TTusSonuclari::fromJson(ok("TusSonuclariVer", {manager}).asObject());
    // Counts come from storage for the whole list (0). The Alindi counter must match index 0 and
    // SevkEdildi must match index 5.
    auto n = db->orderStateCounts(0);
    EXPECT_EQ(counts.Alindi(), n[0]);
    EXPECT_EQ(counts.SevkEdildi(), n[5]);
    EXPECT_GT(counts.Alindi(), 0);
    wire::Table received = ok("CariSepetVer", {manager, i(2)}).asTable();
    EXPECT_GT(received.rowCount(), 0u);
    for (std::size_t row = 0; row < received.rowCount(); ++row) EXPECT_GT(cell(received, row, "ALINDI"), 0);
    // A sales representative of type 1 sees only their own customers.
    Value staff = Value::object(login("PC-STAFF").toJson());
    // The same empty search as the staff user returns fewer than the manager's 12.
    EXPECT_LT(ok("CariAra", {staff, t("")}).asTable().rowCount(), all.rowCount());
}

TEST_F(Methods, CustomerInformationByComputerAndMessagesAreStored) {
    const wire::Peer demo = peerAs("PC-DEMO", "DEMO", "DEMO123");
    // Asks for the caller's own computer. The answer must be customer 1 with the plain password
    // the connection used.
    auto mine = callAs(demo, "MobilCariBilgisiGetir", {i(0), t("PC-DEMO")});
    ASSERT_TRUE(mine.ok) << mine.error;
    auto info = TMobilCariBilgisi::fromJson(mine.values.back().asObject());
    EXPECT_EQ(info.CARINO(), 1);
    EXPECT_EQ(info.KULLANICIADI(), "DEMO");
    EXPECT_EQ(info.SIFRE(), "DEMO123");  // the user's own, never the stored hash
    EXPECT_FALSE(info.ADRES1().empty());
    // An unknown computer gives a null object, and the call itself still succeeds.
    EXPECT_TRUE(callAs(demo, "MobilCariBilgisiGetir", {i(0), t("NOPE")}).values.back().asObject().is_null());
    // Another user's registration is not the caller's to read.
    auto other = callAs(demo, "MobilCariBilgisiGetir", {i(0), t("PC-MANAGER")});
    EXPECT_FALSE(other.ok);
    std::vector<Value> texts;
    for (int k = 0; k < 17; ++k) texts.push_back(t("v" + std::to_string(k)));
    // MailGonserCariNormal takes 17 texts and MailGonserCari one fewer. Both answer 1, and a
    // single text is refused.
    EXPECT_EQ(ok("MailGonserCariNormal", texts).asInt32(), 1);
    texts.pop_back();
    EXPECT_EQ(ok("MailGonserCari", texts).asInt32(), 1);
    EXPECT_FALSE(call("MailGonserCari", {t("only one")}).ok);
}

TEST_F(Methods, OverdueWarningIsEmptyOrNamesTheAmount) {
    int warned = 0;
    for (int carino = 1; carino <= 12; ++carino) {
        std::string w = ok("CariVadeGunGecmismiBul", {i(carino)}).asText();
        // Computes the expected overdue amount from storage as of today. Amounts below one cent
        // count as none and require an empty warning.
        auto [amount, oldest] = db->overdue(carino, std::floor(nowAsDays()));
        if (amount >= 0.01) {
            ++warned;
            // The warning must contain the amount formatted by formatMoneyTr, not just any number.
            EXPECT_NE(w.find(formatMoneyTr(amount)), std::string::npos) << w;
        } else {
            EXPECT_EQ(w, "");
        }
    }
    // At least one demo customer must be overdue, otherwise the branch that checks the text would
    // never run.
    EXPECT_GT(warned, 0);
}
