// The catalogue search of the storage against a plain scan of the same table: whatever the index
// does to find candidates, the answer must be the rows whose search text holds every word, exact
// code or barcode first, in part-number order, cut at the limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "server/AnswerText.h"
#include "server/DemoData.h"
#include "server/Rules.h"
#include "server/Sql.h"
#include "server/PgStorage.h"
#include "server/SqliteStorage.h"
#include "server/Storage.h"
#include "server/SearchGrams.h"
#include "TestStore.h"

using namespace server;

namespace {

std::string longestDigitRun(const std::string& text) {
    std::string best, run;
    for (char ch : text + ' ') {
        if (ch >= '0' && ch <= '9') {
            run += ch;
            continue;
        }
        if (run.size() > best.size()) best = run;
        run.clear();
    }
    return best;
}

class Search : public ::testing::Test {
protected:
    static inline teststore::DemoDb store;
    static inline std::unique_ptr<teststore::Sql> raw;
    static inline std::unique_ptr<Storage> db;

    static void SetUpTestSuite() {
        DemoOptions o;
        o.parts = 3000;
        o.customers = 4;
        store = teststore::demoDb("search", o);
        raw = std::make_unique<teststore::Sql>(store.db);
        // A part whose text keeps a letter outside the folded alphabet.
        raw->exec("INSERT INTO stock(stokno, code, name, search_text) "
                  "VALUES(900001, 'ZX-1', 'ECROU', 'ZX-1 ZX1 AÉBCD ECROU')");
        // "KLMNOP" in three parts, and 107 parts between them whose texts hold each of its
        // trigrams and four-letter pieces, but neither of its five-letter pieces: pieces of words
        // that never stand together.
        for (int stokno = 910000; stokno <= 910109; ++stokno) {
            const bool holds = stokno == 910000 || stokno == 910030 || stokno == 910080;
            raw->exec("INSERT INTO stock(stokno, code, name, search_text) VALUES(" + std::to_string(stokno) +
                      ", 'KL-" + std::to_string(stokno) + "', 'SOMUN', '" + (holds ? "KLMNOP" : "KLMNX YLMNOY ZMNOP") + "')");
        }
        // "QX-5" is the code of one part and a barcode of two others, one of which carries it
        // twice and has it as its code too: three exact matches, each once, by number.
        raw->exec("INSERT INTO stock(stokno, code, name, search_text) VALUES"
                  "(920003, 'QX-5', 'PUL', 'QX-5 QX5 PUL'), (920001, 'QX-5', 'PUL', 'QX-5 QX5 PUL'), "
                  "(920002, 'QY-6', 'PUL', 'QY-6 QY6 PUL')");
        raw->exec("INSERT INTO barcode(stokno, barcode) VALUES(920002, 'QX-5'), (920001, 'QX-5'), (920001, 'QX-5')");
        // Parts found by "QZQZQ" whose texts look like the lengths and separators a store may
        // keep them with, hold letters of two bytes, are empty or long, with extreme numbers.
        const bool pg = teststore::postgres();
        const std::string longCode = pg ? "repeat('Ğ', 300)" : "replace(printf('%.300c', 'x'), 'x', 'Ğ')";
        const std::string longName = pg ? "repeat('N', 1000)" : "printf('%.1000c', 'N')";
        raw->exec("INSERT INTO stock(stokno, barcode_no, code, name, other_name, finish_code, maker_code, oem1, oem2, "
                  "oem3, oem4, oem_no, special_code, dept_code, product_code, brand_id, model_id, group_id, unit, vat, "
                  "list_price, campaign_price, state, warehouse2, on_hand, supplier_orders, is_new, is_campaign, "
                  "search_text) VALUES "
                  "(930001, 9223372036854775807, 'ÇŞ-1:2', '12:ŞİŞE ĞÜÖ', '', ':', '0:', '3:abc', ' ', '', '9 9', "
                  "'Ü', ' 1:', '9', 'x', (SELECT min(id) FROM brand), (SELECT max(id) FROM vehicle_model), "
                  "(SELECT min(id) FROM stock_group), 'KUTU', 18, 12.345, 10.5, 4, 1, -3, 2.5, 1, 1, 'QZQZQ A'), "
                  "(930002, -1, '', '', '', '', '', '', '', '', '', '', '', '', '', NULL, NULL, NULL, '', 0, 0, 0, 0, "
                  "0, 0, 0, 0, 0, 'QZQZQ B'), "
                  "(930003, 0, 'L-' || " + longCode + ", " + longName + ", 'Ö', 'F', "
                  "'M', 'O1', 'O2', 'O3', 'O4', 'ON', 'S', 'D', 'P', NULL, (SELECT min(id) FROM vehicle_model), "
                  "NULL, 'ADET', 20, 1e300, -0.5, 5, 0, 1e-9, 0, 0, 1, 'QZQZQ C')");
        if (!teststore::postgres()) {  // the SQLite store's indexes are rebuilt by hand
            sql::Connection lite(store.db);
            SqliteStorage::rebuildSearchIndexes(lite);
        }
        db = store.open();
    }
    static void TearDownTestSuite() {
        db.reset();
        raw.reset();
        store.drop();
    }

    // The answer worked out without the index.
    static std::vector<int> scan(const std::vector<std::string>& words, int limit) {
        std::vector<int> out;
        if (words.size() == 1) {
            for (auto& row : raw->rows("SELECT stokno FROM stock WHERE code = ?1 UNION "
                                       "SELECT stokno FROM barcode WHERE barcode = ?1 ORDER BY 1",
                                       {words[0]}))
                if (static_cast<int>(out.size()) < limit) out.push_back(std::stoi(row[0]));
        }
        std::size_t exact = out.size();
        bool indexable = false;
        for (auto& w : words) {
            std::size_t chars = 0;
            for (char ch : w) chars += (static_cast<unsigned char>(ch) & 0xC0u) != 0x80u;
            indexable = indexable || chars >= 3;
        }
        if (!indexable) return out;
        for (auto& row : raw->rows("SELECT stokno, search_text FROM stock ORDER BY stokno")) {
            if (static_cast<int>(out.size()) >= limit) break;
            int stokno = std::stoi(row[0]);
            const std::string& text = row[1];
            bool all = true;
            for (auto& w : words) all = all && text.find(w) != std::string::npos;
            if (!all || std::find(out.begin(), out.begin() + static_cast<long>(exact), stokno) != out.begin() + static_cast<long>(exact))
                continue;
            out.push_back(stokno);
        }
        return out;
    }
    static std::vector<int> search(const std::vector<std::string>& words, int limit) {
        std::vector<int> out;
        for (auto& s : db->searchStockRows(words, limit)) out.push_back(s.stokno);
        return out;
    }
    static std::string firstOf(const char* sqlText) { return raw->first(sqlText); }
};

TEST_F(Search, AnswerEqualsAScanOfTheTable) {
    std::string code = firstOf("SELECT code FROM stock WHERE stokno = 42");
    std::string oem = firstOf("SELECT oem1 FROM stock WHERE oem1 <> '' ORDER BY stokno LIMIT 1");
    std::string name = firstOf("SELECT name FROM stock WHERE stokno = 77");
    std::string nameWord = foldSearchText(name.substr(0, name.find(' ')));
    std::string ean = firstOf("SELECT barcode FROM barcode ORDER BY id LIMIT 1");
    std::string balataCode = firstOf("SELECT code FROM stock WHERE search_text LIKE '%BALATA%' ORDER BY stokno DESC LIMIT 1");
    std::string longOem = firstOf("SELECT oem1 FROM stock WHERE oem1 LIKE '77%' AND length(oem1) = 10 ORDER BY stokno LIMIT 1");
    std::string codeDigits = longestDigitRun(code), otherDigits = longestDigitRun(firstOf("SELECT code FROM stock WHERE stokno = 1000"));
    // Five-digit pieces each held by some part, never one after the other.
    std::string splicedDigits = codeDigits.substr(0, 5) + otherDigits.substr(1, 5);
    struct Case {
        const char* what;
        std::vector<std::string> words;
        int limit;
    };
    std::vector<Case> cases = {
        {"common word, cut at the cap", {"1.6"}, 500},
        {"common trigram", {"FRE"}, 500},
        {"common word, small cap", {"BALATA"}, 40},
        {"word of a name", {nameWord}, 500},
        {"two words in either order", {"FREN", "BALATA"}, 500},
        {"exact code first", {foldSearchText(code)}, 500},
        {"code prefix", {foldSearchText(code).substr(0, 4)}, 500},
        {"OEM prefix", {foldSearchText(oem).substr(0, 5)}, 500},
        {"barcode", {ean}, 500},
        {"code of one part, barcode of others", {"QX-5"}, 500},
        {"the same, cut at the limit", {"QX-5"}, 2},
        {"repeated trigrams", {"AAAAAA"}, 500},
        {"letter outside the folded alphabet", {"AÉBCD"}, 500},
        {"its inner part", {"ÉBC"}, 500},
        {"two characters only", {"AÉ"}, 500},
        {"short word beside a long one", {"FR", "BALATA"}, 500},
        // Trigrams that occur in many parts, never in this sequence.
        {"no match of common trigrams", {"DCIFILTR"}, 500},
        {"no match, short", {"DCIFIL"}, 500},
        {"no match, spliced words", {"FILFRETRE"}, 500},
        {"three words", {"FREN", "BALATA", "ON"}, 500},
        {"two common words seldom together", {"FREN", "FILTRE"}, 500},
        {"common word and a rare one", {"BALATA", foldSearchText(code).substr(0, 4)}, 500},
        // Runs of five digits or more go to the index of digit pieces.
        {"digits of a code", {codeDigits}, 500},
        {"five digits inside an OEM number", {longOem.substr(3, 5)}, 500},
        {"a barcode's first digits, small cap", {ean.substr(0, 5)}, 3},
        {"middle of a barcode", {ean.substr(4, 7)}, 500},
        {"digits beside a word", {"BALATA", longestDigitRun(balataCode)}, 500},
        {"digits in a word of letters", {foldSearchText(balataCode)}, 500},
        {"digit pieces held apart, never together", {splicedDigits}, 500},
        {"four digits: the trigram index", {codeDigits.substr(1, 4)}, 500},
        {"pieces of two words, never together", {"KLMNOP"}, 500},
        {"the same, cut at the limit", {"KLMNOP"}, 2},
        {"four letters: the piece itself", {"LMNO"}, 500},
        {"five letters", {"KLMNO"}, 500},
        {"three letters beside four", {"MNO", "KLMN"}, 500},
    };
    auto check = [&] {
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<int> expected = scan(c.words, c.limit);
            EXPECT_EQ(search(c.words, c.limit), expected);
        }
    };
    check();
    if (auto* pg = dynamic_cast<PgStorage*>(db.get())) {
        // Several words go through key-order windows before the index: small windows take a
        // search through many of them, and through the index after them.
        for (int window : {1, 7, 60}) {
            SCOPED_TRACE("window " + std::to_string(window));
            pg->setSearchWindow(window);
            check();
        }
        pg->setSearchWindow(4000);
    }
    // The fixture really holds the cases it is meant to.
    EXPECT_EQ(scan({"1.6"}, 500).size(), 500u);
    EXPECT_TRUE(scan({"DCIFILTR"}, 500).empty());
    EXPECT_EQ(scan({"AÉBCD"}, 500), std::vector<int>{900001});
    EXPECT_EQ(scan({foldSearchText(code)}, 500).front(), 42);
    EXPECT_EQ(codeDigits.size(), 6u);
    EXPECT_EQ(longOem.size(), 10u);
    EXPECT_GT(scan({ean.substr(0, 5)}, 500).size(), 3u);
    EXPECT_TRUE(scan({splicedDigits}, 500).empty());
    EXPECT_FALSE(scan({"BALATA", longestDigitRun(balataCode)}, 500).empty());
    EXPECT_EQ(scan({"KLMNOP"}, 500), (std::vector<int>{910000, 910030, 910080}));
    EXPECT_EQ(scan({"MNO", "KLMN"}, 500).size(), 110u);
    if (!teststore::postgres()) {
        // What makes such a word cheap: its five-letter pieces are offered only by the parts that
        // hold it, where its four-letter pieces and its trigrams are offered by the 107 that do not
        // as well.
        auto offered = [](const char* index, const std::vector<std::string>& terms) {
            std::string match;
            for (auto& t : terms) match += (match.empty() ? "\"" : " AND \"") + t + "\"";
            return raw->rows(std::string("SELECT count(*) FROM ") + index + " WHERE " + index + " MATCH ?1 AND rowid >= 910000",
                             {match})[0][0];
        };
        EXPECT_EQ(offered("stock_search_pieces", piecesToMatch({"KLMNOP"})), "3");
        EXPECT_EQ(offered("stock_search_pieces", piecesOf("KLMNOP", 4, 4)), "110");
        EXPECT_EQ(offered("stock_search", {"KLM", "LMN", "MNO", "NOP"}), "110");
    }
}

// A store that held parts before the digit index and the index of pieces existed finds them by
// their digits and pieces once it is migrated: the migrations fill both indexes from the parts
// already there.
TEST(SearchIndexes, FilledWhenAnOlderStoreIsMigrated) {
    if (teststore::postgres()) GTEST_SKIP() << "these indexes are the SQLite store's";
    teststore::DemoDb d = teststore::emptyDb("digits-upgrade");
    d.open();
    {
        teststore::Sql raw(d.db);
        raw.exec("DROP TABLE stock_search_digits");
        raw.exec("DROP VIEW stock_search_digit_text");
        raw.exec("DROP TABLE stock_search_pieces");
        raw.exec("DROP VIEW stock_search_piece_text");
        raw.exec("DELETE FROM schema_migration WHERE version IN (5, 6, 7)");
        raw.exec("INSERT INTO stock(stokno, code, name, search_text) VALUES "
                 "(1, 'AB-123456', 'X', 'AB-123456 X'), (2, 'CD-9123456', 'Y', 'CD-9123456 Y'), "
                 "(3, 'EF-12345', 'Z', 'EF-12345 Z 1234'), (4, 'GH-1234', 'W', 'GH-1234 W 12 345 DİSK')");
        raw.exec("INSERT INTO stock_search(stock_search) VALUES('rebuild')");
    }
    auto store = d.open();
    auto found = [&store](const std::vector<std::string>& words) {
        std::vector<int> out;
        for (auto& s : store->searchStockRows(words, 500)) out.push_back(s.stokno);
        return out;
    };
    EXPECT_EQ(found({"123456"}), (std::vector<int>{1, 2}));
    EXPECT_EQ(found({"12345"}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(found({"9123456"}), (std::vector<int>{2}));
    EXPECT_EQ(found({"AB-123456"}), (std::vector<int>{1}));  // exact code
    EXPECT_EQ(found({"1234"}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(found({"-123"}), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(found({"DİSK"}), (std::vector<int>{4}));
    EXPECT_EQ(found({"-1234"}), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(found({"B-123"}), (std::vector<int>{1}));
    EXPECT_TRUE(found({"2345Z"}).empty());  // across a space
    store.reset();
    {
        // A store that built the index of four-letter pieces (the former step 6) loses it to step 7.
        teststore::Sql raw(d.db);
        raw.exec("DROP TABLE stock_search_pieces");
        raw.exec("DROP VIEW stock_search_piece_text");
        raw.exec("DELETE FROM schema_migration WHERE version = 7");
        raw.exec("CREATE VIEW stock_search_quad_text AS SELECT s.stokno, quad_grams(s.search_text) AS quad_grams "
                 "FROM stock s");
        raw.exec("CREATE VIRTUAL TABLE stock_search_quads USING fts5(quad_grams, content='stock_search_quad_text', "
                 "content_rowid='stokno', tokenize='ascii', detail='none', columnsize=0)");
    }
    store = d.open();
    EXPECT_EQ(found({"DİSK"}), (std::vector<int>{4}));
    EXPECT_EQ(teststore::Sql(d.db).first("SELECT count(*) FROM sqlite_master WHERE name LIKE 'stock_search_quad%'"), "0");
    store.reset();
    d.drop();
}

// A store made before the stock rows kept their answer text gets it when it is migrated: the
// table is built again with its rows, and what points at them, or fires on them, still does.
TEST(StockAnswerText, AddedWhenAnOlderStoreIsMigrated) {
    if (teststore::postgres()) GTEST_SKIP() << "the answer text is the SQLite store's";
    teststore::DemoDb d = teststore::emptyDb("answer-upgrade");
    d.open();
    {
        teststore::Sql raw(d.db);
        // The stock table as it was before.
        const std::string table =
            "CREATE TABLE stock_before(stokno INTEGER PRIMARY KEY, barcode_no INTEGER NOT NULL DEFAULT 0, "
            "code TEXT NOT NULL, name TEXT NOT NULL, other_name TEXT NOT NULL DEFAULT '', "
            "finish_code TEXT NOT NULL DEFAULT '', maker_code TEXT NOT NULL DEFAULT '', "
            "oem1 TEXT NOT NULL DEFAULT '', oem2 TEXT NOT NULL DEFAULT '', oem3 TEXT NOT NULL DEFAULT '', "
            "oem4 TEXT NOT NULL DEFAULT '', oem_no TEXT NOT NULL DEFAULT '', special_code TEXT NOT NULL DEFAULT '', "
            "dept_code TEXT NOT NULL DEFAULT '', product_code TEXT NOT NULL DEFAULT '', "
            "brand_id INTEGER REFERENCES brand(id), model_id INTEGER REFERENCES vehicle_model(id), "
            "group_id INTEGER REFERENCES stock_group(id), unit TEXT NOT NULL DEFAULT 'ADET', "
            "vat INTEGER NOT NULL DEFAULT 20, list_price REAL NOT NULL DEFAULT 0, "
            "campaign_price REAL NOT NULL DEFAULT 0, state INTEGER NOT NULL DEFAULT 1, "
            "warehouse2 INTEGER NOT NULL DEFAULT 0, on_hand REAL NOT NULL DEFAULT 0, "
            "supplier_orders REAL NOT NULL DEFAULT 0, is_new INTEGER NOT NULL DEFAULT 0, "
            "is_campaign INTEGER NOT NULL DEFAULT 0, search_text TEXT NOT NULL DEFAULT '', "
            "has_picture INTEGER NOT NULL DEFAULT 0, open_order_qty REAL NOT NULL DEFAULT 0)";
        raw.exec("PRAGMA foreign_keys=OFF");
        raw.exec("BEGIN");
        raw.exec(table);
        raw.exec("DROP TABLE stock");
        raw.exec("PRAGMA legacy_alter_table=ON");
        raw.exec("ALTER TABLE stock_before RENAME TO stock");
        raw.exec("PRAGMA legacy_alter_table=OFF");
        raw.exec("DELETE FROM schema_migration WHERE version = 8");
        raw.exec("COMMIT");
        raw.exec("PRAGMA foreign_keys=ON");
        raw.exec("INSERT INTO brand(id, name) VALUES(5, 'BOSCH')");
        raw.exec("INSERT INTO stock(stokno, code, name, brand_id, list_price, on_hand, search_text) VALUES "
                 "(1, 'AB-1', 'ŞAFT', 5, 10.5, 3, 'AB-1 AB1 ŞAFT QZQZQ'), (2, 'AB-2', 'PUL', NULL, 1, 0, 'AB-2 AB2 PUL QZQZQ')");
        raw.exec("INSERT INTO barcode(stokno, barcode) VALUES(1, '8690001')");
        raw.exec("INSERT INTO picture(stokno, mime, bytes) VALUES(2, 'image/jpeg', x'00')");
        // A row that already pointed at nothing stops no migration.
        raw.exec("PRAGMA foreign_keys=OFF");
        raw.exec("INSERT INTO barcode(stokno, barcode) VALUES(99, 'ORPHAN')");
        EXPECT_EQ(raw.first("SELECT count(*) FROM pragma_table_xinfo('stock') WHERE name = 'answer_text'"), "0");
    }
    auto store = d.open();
    {
        sql::Connection lite(d.db);
        SqliteStorage::rebuildSearchIndexes(lite);
    }
    teststore::Sql raw(d.db);
    EXPECT_EQ(raw.first("SELECT count(*) FROM schema_migration WHERE version = 8"), "1");
    auto rows = store->searchStockRows({"QZQZQ"}, 500);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "ŞAFT");
    EXPECT_EQ(rows[0].brand, "BOSCH");
    EXPECT_EQ(rows[0].listPrice, 10.5);
    EXPECT_EQ(rows[0].onHand, 3);
    EXPECT_TRUE(rows[1].hasPicture);
    for (const Stock& s : rows) EXPECT_EQ(s, *store->stock(s.stokno)) << s.stokno;
    // The triggers on pictures still mark the row, the indexes still serve, the keys still hold.
    raw.exec("DELETE FROM picture WHERE stokno = 2");
    EXPECT_FALSE(store->searchStockRows({"QZQZQ"}, 500)[1].hasPicture);
    EXPECT_EQ(store->searchStockRows({"AB-1"}, 500).front().stokno, 1);
    EXPECT_EQ(raw.first("SELECT count(*) FROM pragma_index_list('stock')"), "3");
    EXPECT_EQ(raw.first("SELECT count(*) FROM pragma_foreign_key_check"), "1");  // the orphan only
    EXPECT_THROW(raw.exec("INSERT INTO barcode(stokno, barcode) VALUES(77, 'NONE')"), std::exception);
    EXPECT_THROW(raw.exec("DELETE FROM stock WHERE stokno = 1"), std::exception);
    store.reset();
    d.drop();
}

// A search reads the brand, model and group names apart from the rows; every record must still
// read as the part itself does, also a part without them.
TEST_F(Search, RowsReadAsThePartItself) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"FRE"}, {"ECROU"}}) {
        auto rows = db->searchStockRows(words, 500);
        ASSERT_FALSE(rows.empty());
        for (const Stock& s : rows) {
            auto alone = db->stock(s.stokno);
            ASSERT_TRUE(alone);
            EXPECT_EQ(s, *alone) << s.stokno;
        }
    }
    auto parts = db->searchStockRows({"FRE"}, 500);
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const Stock& s) {
        return !s.brand.empty() && !s.model.empty() && !s.group.empty();
    }));
    EXPECT_TRUE(db->searchStockRows({"ECROU"}, 500).front().brand.empty());
}

// The rows of a search come from what the store keeps for answers; after any change of a part
// they must still read exactly as the part's own columns do, whatever its texts hold.
TEST_F(Search, PartsOfAnyTextsAndNumbersReadAsThemselves) {
    std::vector<Stock> rows;
    auto compare = [&rows](const char* when) {
        SCOPED_TRACE(when);
        rows = db->searchStockRows({"QZQZQ"}, 500);
        ASSERT_EQ(rows.size(), 3u);
        for (const Stock& s : rows) {
            auto alone = db->stock(s.stokno);
            ASSERT_TRUE(alone);
            EXPECT_EQ(s, *alone) << s.stokno;
        }
    };
    compare("as inserted");
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].stokno, 930001);
    EXPECT_EQ(rows[0].code, "ÇŞ-1:2");
    EXPECT_EQ(rows[0].name, "12:ŞİŞE ĞÜÖ");
    EXPECT_EQ(rows[0].barcodeNo, 9223372036854775807LL);
    EXPECT_FALSE(rows[0].brand.empty());
    EXPECT_TRUE(rows[0].isNew && rows[0].isCampaign && rows[0].warehouse2);
    EXPECT_EQ(rows[1].barcodeNo, -1);
    EXPECT_TRUE(rows[1].code.empty() && rows[1].unit.empty() && rows[1].brand.empty());
    EXPECT_EQ(rows[2].name.size(), 1000u);
    EXPECT_EQ(rows[2].code.size(), 2u + 300u * 2u);

    raw->exec("UPDATE stock SET name = 'YENİ AD', vat = 8, state = 2, brand_id = NULL, oem4 = '4:', "
              "is_new = 0 WHERE stokno = 930001");
    raw->exec("UPDATE stock SET barcode_no = 42, unit = 'ÇİFT', group_id = (SELECT max(id) FROM stock_group), "
              "warehouse2 = 1 WHERE stokno = 930002");
    raw->exec("INSERT INTO picture(stokno, mime, bytes) VALUES(930003, 'image/jpeg', " +
              std::string(teststore::postgres() ? "'\\x00'" : "x'00'") + ")");
    compare("after updates");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "YENİ AD");
    EXPECT_EQ(rows[0].vat, 8);
    EXPECT_TRUE(rows[0].brand.empty());
    EXPECT_EQ(rows[0].oem[3], "4:");
    EXPECT_EQ(rows[1].unit, "ÇİFT");
    EXPECT_FALSE(rows[1].group.empty());
    EXPECT_TRUE(rows[2].hasPicture);
}

TEST(AnswerText, ReadsItsFormAndRefusesAnyOther) {
    rows::StockNames names;
    names.brand[7] = "BOSCH";
    names.group[2] = "FREN";
    const std::string good = "123 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET";
    StockView s;
    ASSERT_TRUE(rows::readAnswerText(good, s, names));
    EXPECT_EQ(s.barcodeNo, 123);
    EXPECT_EQ(s.brand, "BOSCH");
    EXPECT_EQ(s.model, "");
    EXPECT_EQ(s.group, "FREN");
    EXPECT_EQ(s.vat, 18);
    EXPECT_EQ(s.state, 3);
    EXPECT_TRUE(s.warehouse2 && !s.isNew && s.isCampaign);
    EXPECT_EQ(s.code, "AB:CD");
    EXPECT_EQ(s.name, "ŞE");
    EXPECT_EQ(s.otherName, "");
    EXPECT_EQ(s.finishCode, " ");
    EXPECT_EQ(s.unit, "ADET");

    // The ends of the range of whole numbers.
    ASSERT_TRUE(rows::readAnswerText("-9223372036854775808 9223372036854775807 -1 0 0 0 0 0 0 "
                                     "0:0:0:0:0:0:0:0:0:0:0:0:0:0:", s, names));
    EXPECT_EQ(s.barcodeNo, INT64_MIN);
    EXPECT_EQ(s.brand, "");
    EXPECT_EQ(s.code, "");

    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> bad = {
        {"empty", ""},
        {"a number short", "123 7 0 2 18 3 1 0 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"a number without its space", "123 7 0 2 18 3 1 0 1"},
        {"a number that is not one", "123 7 x 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"a number too large", "99999999999999999999 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"one past the largest", "9223372036854775808 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"one past the smallest", "-9223372036854775809 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"a sign alone", "- 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"a text short", "123 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:"},
        {"a text longer than what is left", "123 7 0 2 18 3 1 0 1 5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:5:ADET"},
        {"a length without its colon", "123 7 0 2 18 3 1 0 1 5AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"a negative length", "123 7 0 2 18 3 1 0 1 -5:AB:CD3:ŞE0:1: 0:0:0:0:0:0:0:0:0:4:ADET"},
        {"something after the last text", good + "X"},
    };
    for (auto& c : bad) {
        SCOPED_TRACE(c.what);
        StockView v;
        EXPECT_FALSE(rows::readAnswerText(c.text, v, names));
    }
}

// The rows are handed on while the store reads them: what the caller throws must come out as it
// was thrown, and the store must search on afterwards.
TEST_F(Search, CallersErrorEndsTheSearchUnchanged) {
    struct Full : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    for (const std::vector<std::string>& words : {std::vector<std::string>{"FRE"}, {"FREN", "BALATA"}}) {
        int seen = 0;
        try {
            db->eachStockFound(words, 500, [&seen](const StockView&) {
                if (++seen == 3) throw Full("answer full");
            });
            ADD_FAILURE() << "the caller's error was lost";
        } catch (const Full& e) {
            EXPECT_STREQ(e.what(), "answer full");
        }
        EXPECT_EQ(seen, 3);
        EXPECT_EQ(search(words, 500), scan(words, 500));
    }
    if (dynamic_cast<SqliteStorage*>(db.get())) {
        // A search from inside another's row would reuse the statement being read: refused.
        EXPECT_THROW(db->eachStockFound({"FRE"}, 5, [](const StockView&) { db->searchStockRows({"BALATA"}, 5); }),
                     std::logic_error);
        EXPECT_EQ(search({"BALATA"}, 40), scan({"BALATA"}, 40));
    }
}

TEST(DigitGrams, PiecesCoverEveryRunOfFiveOrMore) {
    using V = std::vector<std::string_view>;
    struct Case {
        const char* what;
        std::vector<std::string> words;
        V expected;
    };
    std::vector<Case> cases = {
        {"no run of five", {"AB-1234", "12 345", "FREN"}, {}},
        {"exactly five", {"77043"}, {"77043"}},
        {"a code's run: from the start and the last five", {"SAC-103269"}, {"10326", "03269"}},
        {"pieces every five, then the last", {"86912345678901"}, {"86912", "34567", "78901"}},
        {"a run of ten needs no extra last piece", {"7701208174"}, {"77012", "08174"}},
        {"every run of every word, duplicates once", {"12345A67890", "X12345"}, {"12345", "67890"}},
        {"digits outside ASCII break a run", {"1234٥6789"}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(digitGramsToMatch(c.words), c.expected);
    }
}

TEST(SearchPieces, PiecesOfEachWordAndWhatAWordAsksFor) {
    using V = std::vector<std::string>;
    auto hex = [](const std::vector<std::string_view>& pieces) {
        V out;
        for (std::string_view piece : pieces) {
            std::string& h = out.emplace_back();
            for (unsigned char ch : piece) {
                h += "0123456789abcdef"[ch >> 4];
                h += "0123456789abcdef"[ch & 0xF];
            }
        }
        std::sort(out.begin(), out.end());  // the hex of sorted bytes sorts alike
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
        std::size_t shortest, longest;
        std::vector<std::string_view> pieces;
    };
    std::vector<Case> cases = {
        {"a word of four", "FREN", 4, 4, {"FREN"}},
        {"each piece of a longer word", "BALATA", 4, 4, {"ALAT", "BALA", "LATA"}},
        {"pieces of four and five", "BALATA", 4, 5, {"ALAT", "BALA", "LATA", "BALAT", "ALATA"}},
        {"no piece across a space, none of a short word", "ON FREN AB-1", 4, 5, {"AB-1", "FREN"}},
        {"spaces at either end and doubled", "  ABCD  ABCD ", 4, 4, {"ABCD"}},
        {"duplicates once", "ABABAB", 4, 5, {"ABAB", "BABA", "ABABA", "BABAB"}},
        {"a letter outside ASCII stays whole", "DİSKİ", 4, 5, {"DİSK", "İSKİ", "DİSKİ"}},
        {"three characters of two bytes are not four", "ÇÖŞ", 4, 5, {}},
        {"empty", "", 4, 5, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(piecesOf(c.text, c.shortest, c.longest), hex(c.pieces));
    }
    EXPECT_EQ(piecesOf("FREN", 4, 4), V{"4652454e"});

    struct Asked {
        const char* what;
        std::vector<std::string> words;
        std::vector<std::string_view> pieces;
    };
    std::vector<Asked> asked = {
        {"a word of four asks for itself", {"FREN"}, {"FREN"}},
        {"a longer word for its five-letter pieces", {"DERODO"}, {"DEROD", "ERODO"}},
        {"a word of five is its one piece", {"BALAT"}, {"BALAT"}},
        {"words of three are not asked here", {"FIL", "ON"}, {}},
        {"words of either length together, duplicates once", {"FREN", "ABCDE", "FREN", "ÇÖŞİ"}, {"FREN", "ABCDE", "ÇÖŞİ"}},
    };
    for (auto& a : asked) {
        SCOPED_TRACE(a.what);
        V got = piecesToMatch(a.words);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, hex(a.pieces));
    }

    // What a connection of the server gives the index for a part; NULL stays NULL.
    const std::string path = (std::filesystem::temp_directory_path() / "korvel-search-pieces.db").string();
    std::filesystem::remove(path);
    {
        sql::Connection c(path);
        auto q = c.prepare("SELECT search_pieces('ON FREN BALA'), search_pieces('ABCDE'), search_pieces(NULL) IS NULL");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.text(0), "42414c41 4652454e");
        EXPECT_EQ(q.text(1), "41424344 4142434445 42434445");
        EXPECT_EQ(q.int32(2), 1);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}

}  // namespace
