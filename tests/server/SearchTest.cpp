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
        if (!teststore::postgres())  // the SQLite store's index is kept by hand
            raw->exec("INSERT INTO stock_search(rowid, search_text) VALUES(900001, 'ZX-1 ZX1 AÉBCD ECROU')");
        // "KLMNOP" in three parts, and 69 parts between them whose texts hold its first and last
        // trigrams but not the word: asked by those two alone, the index offers rows that are
        // refused until the search asks again with another trigram, from the last row it read.
        // Its inner trigrams stand in 29 more parts, too many to be asked for at first.
        for (int stokno = 910000; stokno <= 910109; ++stokno) {
            const bool holds = stokno == 910000 || stokno == 910030 || stokno == 910080;
            if (!holds && stokno > 910070 && stokno < 910080) continue;
            const std::string text = holds ? "KLMNOP" : stokno > 910080 ? "LMN MNO" : "KLMXX NOPYY";
            raw->exec("INSERT INTO stock(stokno, code, name, search_text) VALUES(" + std::to_string(stokno) +
                      ", 'KL-" + std::to_string(stokno) + "', 'SOMUN', '" + text + "')");
            if (!teststore::postgres())
                raw->exec("INSERT INTO stock_search(rowid, search_text) VALUES(" + std::to_string(stokno) + ", '" +
                          text + "')");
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
        {"many rows refused, then a wider query from the last", {"KLMNOP"}, 500},
        {"cut at the limit before the wider query", {"KLMNOP"}, 2},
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
    EXPECT_EQ(codeDigits.size(), 6u);
    EXPECT_EQ(longOem.size(), 10u);
    EXPECT_GT(scan({ean.substr(0, 5)}, 500).size(), 3u);
    EXPECT_TRUE(scan({splicedDigits}, 500).empty());
    EXPECT_FALSE(scan({"BALATA", longestDigitRun(balataCode)}, 500).empty());
    EXPECT_EQ(scan({"KLMNOP"}, 500), (std::vector<int>{910000, 910030, 910080}));
}

// A store that held parts before the digit index existed finds them by their digits once it is
// migrated: the migration fills the index from the parts already there.
TEST(SearchDigits, IndexFilledWhenAnOlderStoreIsMigrated) {
    if (teststore::postgres()) GTEST_SKIP() << "the digit index is the SQLite store's";
    teststore::DemoDb d = teststore::emptyDb("digits-upgrade");
    d.open();
    {
        teststore::Sql raw(d.db);
        raw.exec("DROP TABLE stock_search_digits");
        raw.exec("DROP VIEW stock_search_digit_text");
        raw.exec("DELETE FROM schema_migration WHERE version = 5");
        raw.exec("INSERT INTO stock(stokno, code, name, search_text) VALUES "
                 "(1, 'AB-123456', 'X', 'AB-123456 X'), (2, 'CD-9123456', 'Y', 'CD-9123456 Y'), "
                 "(3, 'EF-12345', 'Z', 'EF-12345 Z 1234'), (4, 'GH-1234', 'W', 'GH-1234 W 12 345')");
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
        TopUp topUp = TopUp::Rarest;
    };
    // Each word as its trigrams in order.
    std::vector<Case> cases = {
        // The two rarest ("CDE", "BCD") would leave the word's first letter unasked.
        {"a word is covered end to end", {trigramsOf("ABCDE")}, 2, {"CDE", "ABC"}},
        {"the rarest others fill up to the most", {trigramsOf("ABCDE")}, 3, {"CDE", "BCD", "ABC"}},
        // "BCD" is held by more than a quarter as many texts as "CDE".
        {"no top-up about as common as the covers", {trigramsOf("ABCDE")}, 3, {"CDE", "ABC"}, TopUp::FarRarerOnly},
        {"a long cover keeps its rarest", {trigramsOf("ABCQ")}, 1, {"BCQ"}},
        {"duplicates once", {trigramsOf("ABCABC")}, 3, {"BCA", "CAB", "ABC"}},
        {"every word keeps its cover", {trigramsOf("XYZ"), trigramsOf("ABCD")}, 1, {"XYZ", "BCD"}},
        {"a trigram two words share goes in once", {trigramsOf("XABC"), trigramsOf("ABC")}, 2, {"XAB", "ABC"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trigramsToMatch(c.words, &counts, c.most, c.topUp), c.expected);
    }
    {
        // "KLM" and "NOP" in nine texts, "LMN" in one, "MNO" in four.
        TrigramCounts spread;
        for (const char* t : {"KLMNOP", "KLM NOP MNO", "KLM NOP MNO", "KLM NOP MNO"}) spread.add(t);
        for (int i = 0; i < 5; ++i) spread.add("KLM NOP");
        EXPECT_EQ(trigramsToMatch({trigramsOf("KLMNOP")}, &spread, 3, TopUp::FarRarerOnly), (V{"LMN", "NOP", "KLM"}))
            << "a top-up held by at most a quarter as many texts goes in";
        EXPECT_EQ(trigramsToMatch({trigramsOf("KLMNOP")}, &spread, 4, TopUp::FarRarerOnly), (V{"LMN", "NOP", "KLM"}))
            << "one held by almost half as many does not";
        EXPECT_EQ(trigramsToMatch({trigramsOf("KLMNOP")}, &spread, 4), (V{"LMN", "MNO", "NOP", "KLM"}));
    }
    // Without counts every distinct trigram is asked for.
    EXPECT_EQ(trigramsToMatch({{"ABC", "BCD"}, {"BCD", "XYZ"}}, nullptr, 1), (V{"ABC", "BCD", "XYZ"}));
    // Trigrams are made of characters, not bytes.
    EXPECT_EQ(trigramsOf("AÉBC"), (V{"AÉB", "ÉBC"}));
    EXPECT_TRUE(trigramsOf("AÉ").empty());
}

}  // namespace
