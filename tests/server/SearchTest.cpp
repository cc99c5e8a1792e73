// The catalogue search of the storage against a plain scan of the same table: whatever the index
// does to find candidates, the answer must be the rows whose search text holds every word, exact
// code or barcode first, in part-number order, cut at the limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "server/DemoData.h"
#include "server/Rules.h"
#include "server/Sql.h"
#include "server/PgStorage.h"
#include "server/SqliteStorage.h"
#include "server/Storage.h"
#include "server/TrigramCounts.h"
#include "TestStore.h"

using namespace server;

namespace {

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
        if (!teststore::postgres())  // the SQLite store's index is kept by hand
            raw->exec("INSERT INTO stock_search(rowid, search_text) VALUES(900001, 'ZX-1 ZX1 AÉBCD ECROU')");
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
    };
    auto check = [&] {
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<int> expected = scan(c.words, c.limit);
            EXPECT_EQ(search(c.words, c.limit), expected);
        }
    };
    // The same answers whichever trigrams the SQLite index is asked for: all of them while the
    // trigram counts are being made, the rarest few once they are ready.
    for (bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "with the trigram counts" : "while the counts are made");
        if (auto* lite = dynamic_cast<SqliteStorage*>(db.get()); lite && counted) lite->waitForSearchStatistics();
        check();
    }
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

TEST(TrigramChoice, EveryWordCoveredThenTheRarest) {
    TrigramCounts counts;
    // "ABC" in every text, "BCD" in three, "XYZ" in one, "XYQ" in none.
    for (const char* t : {"ABCD ABCD", "ABCD", "ABCDE", "ABC", "ABC XYZ"}) counts.add(t);
    EXPECT_EQ(counts.count("ABC"), 5u);  // once per text, however often it stands there
    EXPECT_EQ(counts.count("BCD"), 3u);
    EXPECT_EQ(counts.count("XYZ"), 1u);
    EXPECT_EQ(counts.count("QQQ"), 0u);
    EXPECT_EQ(counts.texts(), 5u);

    using V = std::vector<std::string_view>;
    struct Case {
        const char* what;
        std::vector<V> words;
        std::size_t most;
        V expected;
    };
    // Each word as its trigrams in order.
    std::vector<Case> cases = {
        // The two rarest ("CDE", "BCD") would leave the word's first letter unasked.
        {"a word is covered end to end", {trigramsOf("ABCDE")}, 2, {"CDE", "ABC"}},
        {"the rarest others fill up to the most", {trigramsOf("ABCDE")}, 3, {"CDE", "BCD", "ABC"}},
        {"a long cover keeps its rarest", {trigramsOf("ABCQ")}, 1, {"BCQ"}},
        {"duplicates once", {trigramsOf("ABCABC")}, 3, {"BCA", "CAB", "ABC"}},
        {"every word keeps its cover", {trigramsOf("XYZ"), trigramsOf("ABCD")}, 1, {"XYZ", "BCD"}},
        {"a trigram two words share goes in once", {trigramsOf("XABC"), trigramsOf("ABC")}, 2, {"XAB", "ABC"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trigramsToMatch(c.words, &counts, c.most), c.expected);
    }
    // Without counts every distinct trigram is asked for.
    EXPECT_EQ(trigramsToMatch({{"ABC", "BCD"}, {"BCD", "XYZ"}}, nullptr, 1), (V{"ABC", "BCD", "XYZ"}));
    // Trigrams are made of characters, not bytes.
    EXPECT_EQ(trigramsOf("AÉBC"), (V{"AÉB", "ÉBC"}));
    EXPECT_TRUE(trigramsOf("AÉ").empty());
}

}  // namespace
