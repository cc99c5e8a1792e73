/*
 * Serves the storage calls from SQLite. Each thread gets its own Conn for each storage object,
 * found through a thread-local map keyed by the storage's id. st() hands out prepared statements
 * cached on that connection by their SQL text. Reads join the current CallScope's read transaction
 * through reading(); every write first calls writing() to end that snapshot and then wraps its
 * statements in an sql::Transaction. The stock search picks a full-text index, and the query
 * itself delivers each matching row through the SQL function stock_row() into the connection's
 * StockRowSink, which passes it to the caller's function.
 */
#include "server/SqliteStorage.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "server/AnswerText.h"
#include "server/CallScope.h"
#include "server/Migrations.h"
#include "server/SearchGrams.h"
#include "server/StoreRows.h"

namespace server {

// Maps an order state to the name shown for it; any value outside the known states gets the
// fallback name instead of failing.
const char* orderStateName(int state) {
    switch (state) {
    case kReceived: return "Alındı";
    case kApproved: return "Onaylandı";
    case kSeen: return "Görüldü";
    case kPartlyPrepared: return "Parçalı Hazırlandı";
    case kPrepared: return "Hazırlandı";
    case kShipped: return "Sevk Edildi";
    default: return "Bilinmiyor";
    }
}


namespace {
// Gives each storage object its own key in the per-thread connection maps; the counter only grows,
// so a storage created where a destroyed one lived does not pick up the old connection pointer.
std::atomic<std::uint64_t> nextStorageId{1};
}  // namespace

using namespace rows;  // the column lists and record readers both stores share

namespace {

// The arguments of an SQL function call read like a result row.
struct ArgumentRow {
    // The argument array SQLite passes to a function; it holds only during that call.
    sqlite3_value** v;
    std::int64_t int64(int i) const { return sqlite3_value_int64(v[i]); }
    int int32(int i) const { return static_cast<int>(int64(i)); }
    double real(int i) const { return sqlite3_value_double(v[i]); }
    std::string_view textView(int i) const {
        // As bytes: a text is not copied to be terminated.
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v[i]));
        // A NULL argument gives a null pointer and so an empty view.
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v[i]))) : std::string_view();
    }
};

// contains_text(text, piece): whether the text holds the piece, byte for byte (NULL when either is
// NULL); for valid UTF-8 what instr(text, piece) > 0 tells, but instr() compares at every
// character while this jumps between the places the piece's first byte occurs. The search checks
// every row the index offers against every typed word.
void containsText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const ArgumentRow a{argv};
    const std::string_view text = a.textView(0), piece = a.textView(1);
    // An empty piece is found at offset 0, so it matches every text.
    sqlite3_result_int(ctx, text.find(piece) != std::string_view::npos);
}

}  // namespace

// Search rows reach the caller from inside the statement: SQLite calls stock_row() once per
// result row with the row's columns as its arguments, which spares reading every column back
// through the result interface. The arguments are the part number, its answer_text (see
// readAnswerText) and the columns not in that text, in kAnswerArguments' order. The call answers 1
// for a row handed on, 0 for a row skipped.
constexpr const char* kAnswerArguments =
    "s.stokno, s.answer_text, s.has_picture, s.list_price, s.campaign_price, s.on_hand, s.supplier_orders, "
    "s.open_order_qty";
// One more than the commas in kAnswerArguments, counted at compile time; this holds only while no
// argument expression holds a comma of its own.
constexpr int kAnswerArgumentCount = [] {
    int n = 1;
    for (const char* p = kAnswerArguments; *p; ++p) n += *p == ',';
    return n;
}();
static_assert(kAnswerArgumentCount == 8);  // what StockRowSink::call reads

// What one running search needs. names, skip and each are set by eachStockFound for the length of
// its statement and cleared after it; row is reused for every result row.
struct SqliteStorage::StockRowSink {
    const StockNames* names = nullptr;
    const std::vector<int>* skip = nullptr;
    const std::function<void(const StockView&)>* each = nullptr;
    StockView row;  // its texts borrow from the call's arguments
    std::exception_ptr failed;

    // SQLite hands back the Conn's own sink as user data, so the call reaches the search running
    // on that connection.
    static void call(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        auto* self = static_cast<StockRowSink*>(sqlite3_user_data(ctx));
        // Outside a search `each` is null, so a statement calling stock_row() on its own gets an
        // SQL error instead of reaching stale pointers.
        if (!self->each || !self->names || argc != kAnswerArgumentCount) {
            sqlite3_result_error(ctx, "stock_row() is only for the stock search", -1);
            return;
        }
        ArgumentRow a{argv};
        const int stokno = a.int32(0);
        // Parts already handed on as exact code or barcode matches answer 0 here, so they are
        // neither repeated nor counted twice.
        if (self->skip && std::find(self->skip->begin(), self->skip->end(), stokno) != self->skip->end()) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        StockView& s = self->row;
        s.stokno = stokno;
        // An unreadable text becomes an SQL error, which makes step() throw in eachStockFound.
        if (!readAnswerText(a.textView(1), s, *self->names)) {
            const std::string what = "stock " + std::to_string(stokno) + ": its answer_text cannot be read";
            sqlite3_result_error(ctx, what.c_str(), -1);
            return;
        }
        // The arguments after the answer text follow kAnswerArguments' order, from index 2 on.
        s.hasPicture = a.int32(2) != 0;
        s.listPrice = a.real(3);
        s.campaignPrice = a.real(4);
        s.onHand = a.real(5);
        s.supplierOrders = a.real(6);
        s.customerOrders = a.real(7);
        try {  // nothing may be thrown through SQLite
            (*self->each)(s);
            sqlite3_result_int(ctx, 1);
        } catch (...) {
            // Kept so eachStockFound can rethrow the caller's own exception in place of the SQL
            // error that step() raises.
            self->failed = std::current_exception();
            sqlite3_result_error(ctx, "search row not taken", -1);
        }
    }
};

// Inside a CallScope the connection's reads share one read transaction, begun by the first
// statement of the call and ended with the scope: the handshake's user lookup and the method's
// reads take the WAL read lock once, not once per statement. A write ends that snapshot first
// and runs in its own BEGIN IMMEDIATE transaction; reads after it start a fresh one, so a call
// always sees what it wrote and what was committed before it started reading.
struct SqliteStorage::Conn final : CallScope::Participant {
    // db is declared before the three statements, so it is already open when they are prepared
    // here.
    explicit Conn(const std::string& path)
        : db(path), begin(db.prepare("BEGIN")), commit(db.prepare("COMMIT")), rollback(db.prepare("ROLLBACK")) {
        // Reads map the file instead of copying each page through a read() call; a larger page
        // cache keeps the search index's hot pages per connection.
        db.exec("PRAGMA mmap_size=4294967296; PRAGMA cache_size=-65536;");
        // Any argument count (-1) is accepted, and call() checks the count itself.
        // SQLITE_DIRECTONLY keeps the function out of triggers and views. The sink's address stays
        // fixed because each Conn lives on the heap, owned by its storage.
        if (sqlite3_create_function_v2(db.handle(), "stock_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &stockRows,
                                       &StockRowSink::call, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw sql::Error(std::string("cannot register stock_row(): ") + sqlite3_errmsg(db.handle()));
        // Deterministic and innocuous, so SQL in views and indexes may use it as well as the
        // searches.
        if (sqlite3_create_function_v2(db.handle(), "contains_text", 2,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &containsText,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw sql::Error(std::string("cannot register contains_text(): ") + sqlite3_errmsg(db.handle()));
    }
    // Before a statement: joins the current call's read transaction, starting it when needed.
    void reading() {
        // Begins nothing in three cases: the call already holds the snapshot, no CallScope is
        // active, or the connection is already inside a transaction. In the last case, as within a
        // write's sql::Transaction, statements read inside that transaction.
        if (inCall || !CallScope::active() || !sqlite3_get_autocommit(db.handle())) return;
        begin.run();  // deferred: the snapshot is taken by the first read
        inCall = true;
        // Joining lets the scope call endOfCall() when it closes.
        CallScope::join(this);
    }
    // Before a write transaction.
    sql::Connection& writing() {
        // BEGIN IMMEDIATE would fail inside the open deferred transaction, so the snapshot is
        // ended and the scope left first; later reads in the call begin a new snapshot.
        if (inCall) {
            CallScope::leave(this);
            endOfCall();
        }
        return db;
    }
    // Returns at once when no snapshot is held, so leaving through writing() and the scope's own
    // end do not commit twice. When COMMIT fails, ROLLBACK is tried so the connection does not
    // stay in the transaction; this is noexcept, so a failure of both is swallowed.
    void endOfCall() noexcept override {
        if (!inCall) return;
        inCall = false;
        try {
            commit.run();  // nothing was written: this only lets go of the snapshot
        } catch (...) {
            try {
                rollback.run();
            } catch (...) {
            }
        }
    }

    sql::Connection db;
    sql::Statement begin, commit, rollback;
    // True while this connection holds the call's read transaction.
    bool inCall = false;
    // Looked up by the statement's text as it is given: no key is built for a statement known.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Statements stay prepared for the connection's life. Nodes of an unordered_map do not move on
    // rehash, so a statement handed out keeps its address while later texts are added.
    std::unordered_map<std::string, sql::Statement, TextHash, std::equal_to<>> cache;
    // Its address is the user data of stock_row().
    StockRowSink stockRows;
};

// Opening the first connection here also brings the schema up to date before any call is served.
SqliteStorage::SqliteStorage(std::string path) : path_(std::move(path)), id_(nextStorageId++) {
    auto& c = conn();
    createSchema(c.db);
}

SqliteStorage::~SqliteStorage() = default;

void SqliteStorage::createSchema(sql::Connection& db) {
    migrateSqlite(db);
}

// FTS5 commands: 'rebuild' refills an index from its content and 'optimize' merges its segments
// into one; each of the three indexes gets both, in that order.
void SqliteStorage::rebuildSearchIndexes(sql::Connection& db) {
    // Merged after the rebuild: a list kept in several segments is merged by every query.
    for (const char* index : {"stock_search", "stock_search_digits", "stock_search_pieces"})
        db.exec(std::string("INSERT INTO ") + index + "(" + index + ") VALUES('rebuild'); INSERT INTO " + index + "(" +
                index + ") VALUES('optimize')");
}

// A thread reaching this storage for the first time opens its own connection, so each connection,
// opened without SQLite's mutex, is used by one thread. The storage owns every Conn in conns_,
// under mutex_ since threads add to it at once, while each thread's map only keeps a pointer. When
// the Conn constructor throws, nothing is recorded and the next call tries again.
SqliteStorage::Conn& SqliteStorage::conn() {
    thread_local std::unordered_map<std::uint64_t, Conn*> mine;
    auto it = mine.find(id_);
    if (it != mine.end()) return *it->second;
    auto c = std::make_unique<Conn>(path_);
    Conn* raw = c.get();
    {
        std::lock_guard lock(mutex_);
        conns_.push_back(std::move(c));
    }
    mine.emplace(id_, raw);
    return *raw;
}

// reading() comes first so the statement runs inside the call's read transaction. Each distinct
// text is prepared once per connection. reset clears the last use's bindings and any rows it left
// unread. Calling st() again with the same text returns that same statement reset, so the earlier
// use must be finished by then.
SqliteStorage::Use SqliteStorage::st(std::string_view sqlText) {
    auto& c = conn();
    c.reading();
    auto it = c.cache.find(sqlText);
    if (it == c.cache.end()) it = c.cache.emplace(std::string(sqlText), c.db.prepare(sqlText)).first;
    it->second.reset();
    return Use(it->second);
}

// ---------------------------------------------------------------- users

std::optional<User> SqliteStorage::userByComputer(const std::string& computerId) {
    // Every connection's handshake asks: the text is made once.
    static const std::string byComputer =
        std::string(kUserSelect) + "WHERE id = (SELECT user_id FROM computer WHERE computer_id = ?1)";
    auto&& q = st(byComputer);
    q.bind(1, computerId);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<User> SqliteStorage::user(int id) {
    // Built on every call, but the cache still finds the statement prepared for an equal text.
    auto&& q = st(std::string(kUserSelect) + "WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<User> SqliteStorage::userByName(const std::string& name) {
    static const std::string byName = std::string(kUserSelect) + "WHERE name = ?1";
    auto&& q = st(byName);
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

Storage::UserAtComputer SqliteStorage::userAtComputer(const std::string& name, const std::string& computerId) {
    static const std::string byNameAndComputer = userAtComputerSelect();
    auto&& q = st(byNameAndComputer);
    q.bind(1, name).bind(2, computerId);
    UserAtComputer out;
    if (q.step()) {
        out.user = readUser(q);
        // The computer owner's id is the column right after the user's columns; when no row
        // matches, out keeps its defaults.
        out.computerOwner = q.int32(kUserColumnCount);
    }
    return out;
}

void SqliteStorage::bindComputer(const std::string& computerId, int userId) {
    auto& c = conn();
    // writing() runs before BEGIN IMMEDIATE and ends the call's read snapshot. st() inside the
    // transaction then finds autocommit off and begins nothing.
    sql::Transaction t(c.writing());
    // An upsert: a computer already bound moves to the new user instead of failing on the unique
    // computer_id.
    auto&& q = st("INSERT INTO computer(computer_id, user_id) VALUES(?1, ?2) "
                 "ON CONFLICT(computer_id) DO UPDATE SET user_id = excluded.user_id");
    q.bindAll(computerId, userId);
    q.run();
    t.commit();
}

std::string SqliteStorage::computerOfUser(int userId) {
    auto&& q = st("SELECT computer_id FROM computer WHERE user_id = ?1 ORDER BY computer_id LIMIT 1");
    q.bind(1, userId);
    // The lowest computer id when the user has several, and empty text when none.
    return q.step() ? q.text(0) : std::string();
}

std::vector<User> SqliteStorage::users() {
    auto&& q = st(std::string(kUserSelect) + "ORDER BY id");
    std::vector<User> out;
    while (q.step()) out.push_back(readUser(q));
    return out;
}

void SqliteStorage::setUserPassword(int userId, const std::string& stored) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    // An unknown user changes nothing and raises no error.
    auto&& q = st("UPDATE app_user SET password = ?2 WHERE id = ?1");
    q.bindAll(userId, stored);
    q.run();
    t.commit();
}

// ---------------------------------------------------------------- customers

std::optional<SalesRep> SqliteStorage::salesRep(int id) {
    auto&& q = st("SELECT id, name, phone, email FROM sales_rep WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    return SalesRep{q.int32(0), q.text(1), q.text(2), q.text(3)};
}

std::optional<Customer> SqliteStorage::customer(int carino) {
    auto&& q = st(std::string(kCustomerSelect) + kCustomerFrom + "WHERE c.carino = ?1");
    q.bind(1, carino);
    if (!q.step()) return std::nullopt;
    return readCustomer(q);
}

std::vector<CustomerSummary> SqliteStorage::readSummaries(std::string_view where,
                                                          const std::vector<std::string>& args, int repId) {
    // One row per customer: its columns, then total debit, total credit and cart line count, then
    // one order count per state from kReceived to kShipped. They are read back in that order
    // below.
    std::string sqlText = std::string(kCustomerSelect) +
                          ", (SELECT COALESCE(SUM(debit),0) FROM movement m WHERE m.carino = c.carino)"
                          ", (SELECT COALESCE(SUM(credit),0) FROM movement m WHERE m.carino = c.carino)"
                          ", (SELECT COUNT(*) FROM cart_line l WHERE l.carino = c.carino)";
    for (int s = kReceived; s <= kShipped; ++s)
        sqlText += ", (SELECT COUNT(*) FROM customer_order o WHERE o.carino = c.carino AND o.state = " +
                   std::to_string(s) + ")";
    sqlText += " ";
    sqlText += kCustomerFrom;
    // repId 0 takes every representative's customers. `where` adds a condition whose parameters
    // start at ?2, bound from args as text.
    sqlText += "WHERE (?1 = 0 OR c.rep_id = ?1) ";
    sqlText += where;
    sqlText += " ORDER BY c.name";
    // Each distinct `where` makes a different text and so its own cached statement.
    auto&& q = st(sqlText);
    q.bind(1, repId);
    for (std::size_t i = 0; i < args.size(); ++i) q.bind(static_cast<int>(i) + 2, args[i]);
    std::vector<CustomerSummary> out;
    while (q.step()) {
        CustomerSummary s;
        s.customer = readCustomer(q);
        s.debit = q.real(kCustomerCols);
        s.credit = q.real(kCustomerCols + 1);
        s.cartLines = q.int32(kCustomerCols + 2);
        for (int i = 0; i < 6; ++i) s.states[static_cast<std::size_t>(i)] = q.int32(kCustomerCols + 3 + i);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<CustomerSummary> SqliteStorage::searchCustomers(const std::string& foldedText, int repId) {
    // An empty text matches every customer, since contains_text finds an empty piece anywhere.
    return readSummaries("AND contains_text(c.search, ?2)", {foldedText}, repId);
}

std::vector<CustomerSummary> SqliteStorage::customersByState(int state, int repId) {
    // State 1 selects customers with cart lines, not an order state.
    if (state == 1)
        return readSummaries("AND EXISTS(SELECT 1 FROM cart_line l WHERE l.carino = c.carino)", {}, repId);
    return readSummaries("AND EXISTS(SELECT 1 FROM customer_order o WHERE o.carino = c.carino AND o.state = ?2)",
                         {std::to_string(state)}, repId);
}

int SqliteStorage::customersWithCart(int repId) {
    auto&& q = st("SELECT COUNT(DISTINCT l.carino) FROM cart_line l JOIN customer c ON c.carino = l.carino "
                 "WHERE (?1 = 0 OR c.rep_id = ?1)");
    q.bind(1, repId);
    // An aggregate without GROUP BY always yields one row, so step() is not checked.
    q.step();
    return q.int32(0);
}

std::array<int, 6> SqliteStorage::orderStateCounts(int repId) {
    auto&& q = st("SELECT o.state, COUNT(*) FROM customer_order o JOIN customer c ON c.carino = o.carino "
                 "WHERE (?1 = 0 OR c.rep_id = ?1) GROUP BY o.state");
    q.bind(1, repId);
    std::array<int, 6> out{};
    while (q.step()) {
        int s = q.int32(0);
        // States outside the range are dropped, and a state with no orders stays 0.
        if (s >= kReceived && s <= kShipped) out[static_cast<std::size_t>(s - kReceived)] = q.int32(1);
    }
    return out;
}

std::pair<double, double> SqliteStorage::debitCredit(int carino) {
    // COALESCE turns the sums over no rows into 0.
    auto&& q = st("SELECT COALESCE(SUM(debit),0), COALESCE(SUM(credit),0) FROM movement WHERE carino = ?1");
    q.bind(1, carino);
    q.step();
    return {q.real(0), q.real(1)};
}

// Example: debits 100 due day 10 and 50 due day 20, credits 120, today day 25. The first debit is
// paid in full; the second keeps 30 open and is past due, giving {30, 20}.
std::pair<double, double> SqliteStorage::overdue(int carino, double today) {
    // Credits pay the oldest debits first; what remains of debits already due is overdue.
    auto&& q = st("SELECT debit, credit, due_date FROM movement WHERE carino = ?1 ORDER BY due_date, idno");
    q.bind(1, carino);
    std::vector<std::pair<double, double>> debits;  // amount, due date
    double credits = 0;
    while (q.step()) {
        if (q.real(0) > 0) debits.emplace_back(q.real(0), q.real(2));
        credits += q.real(1);
    }
    double overdueAmount = 0, oldest = 0;
    for (auto& [amount, due] : debits) {
        double paid = std::min(credits, amount);
        credits -= paid;
        double open = amount - paid;
        // The 0.005 margin keeps rounding leftovers from counting as overdue; the first overdue
        // debit in due-date order sets the oldest date.
        if (open > 0.005 && due < today) {
            overdueAmount += open;
            if (oldest == 0) oldest = due;
        }
    }
    return {overdueAmount, oldest};
}

// ---------------------------------------------------------------- stock

std::vector<Stock> SqliteStorage::searchStockRows(const std::vector<std::string>& words, int limit) {
    std::vector<Stock> out;
    // A negative limit reserves nothing; eachStockFound then returns at once.
    out.reserve(static_cast<std::size_t>(std::max(limit, 0)));
    // The view's texts borrow from the row being read, so each row is copied into an owned Stock
    // before the next one.
    eachStockFound(words, limit, [&out](const StockView& s) { out.push_back(s.as<std::string>()); });
    return out;
}

// Exact code or barcode of a one-word search first, then the digit, piece or trigram index narrowed
// by contains_text().
void SqliteStorage::eachStockFound(const std::vector<std::string>& words, int limit,
                                   const std::function<void(const StockView&)>& each) {
    if (words.empty() || limit <= 0) return;
    std::vector<std::string> longWords;
    for (auto& w : words) {
        // Only words of three characters or more can reach an index; shorter ones still narrow the
        // result through contains_text below.
        if (characters(w) >= 3) longWords.push_back(w);
    }
    StockNames names;
    {
        // Brand, model and group names come in one statement, tagged 0, 1 and 2 to pick the map.
        // They are read on each search and handed to readStockInto and readAnswerText.
        auto&& q = st("SELECT 0, id, name FROM brand UNION ALL SELECT 1, id, name FROM vehicle_model "
                      "UNION ALL SELECT 2, id, name FROM stock_group");
        while (q.step()) {
            auto& byId = q.int32(0) == 0 ? names.brand : q.int32(0) == 1 ? names.model : names.group;
            byId.emplace(q.int64(1), q.text(2));
        }
    }
    static const std::string byNumber = stockSelectWithIds() + "WHERE s.stokno = ?1";
    StockView row;
    std::vector<int> exact;  // the exact matches found first; later rows may repeat only these
    int given = 0;
    // A single word may be a part code or a barcode.
    if (words.size() == 1) {
        // The parts first, by number, each once; UNION would build a temporary table on every
        // search, most of which match no code at all.
        {
            auto&& q = st("SELECT stokno FROM stock WHERE code = ?1 UNION ALL "
                          "SELECT stokno FROM barcode WHERE barcode = ?1");
            q.bind(1, words[0]);
            while (q.step()) exact.push_back(q.int32(0));
        }
        // One part can match by code and by barcode, so the numbers are sorted and deduplicated,
        // then cut to the limit.
        std::sort(exact.begin(), exact.end());
        exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
        if (exact.size() > static_cast<std::size_t>(limit)) exact.resize(static_cast<std::size_t>(limit));
        for (int stokno : exact) {
            auto&& q = st(byNumber);
            q.bind(1, stokno);
            // A number whose stock row is gone is skipped and not counted.
            if (!q.step()) continue;
            readStockInto(q, row, &names);
            each(row);
            ++given;
        }
    }
    // The exact matches found above have already been handed on.
    if (longWords.empty()) return;  // every word under three letters: nothing indexable
    // Quotes each term as an FTS5 string, doubling any quote inside, and joins the terms with AND:
    // fren and a"b become "fren" AND "a""b".
    auto matchOf = [](const auto& terms) {
        std::string match;
        for (std::string_view term : terms) {
            if (!match.empty()) match += " AND ";
            match += '"';
            for (char ch : term) {
                if (ch == '"') match += '"';
                match += ch;
            }
            match += '"';
        }
        return match;
    };
    // A run of five digits or more (codes, barcodes, OEM numbers) is looked up by its five-digit
    // pieces, each in a few hundred parts; any trigram of digits stands in tens of thousands.
    // Without such a run, words of four letters or more are looked up by their pieces of four or
    // five letters, and words of three (when no word is longer) by themselves in the trigram index.
    const std::vector<std::string_view> digitGrams = digitGramsToMatch(words);
    // Example: abc with 123456 uses the digit index. abcd with xy uses the piece index, and xy is
    // only checked by contains_text. abc alone uses the trigram index with "abc".
    const std::vector<std::string> pieces = digitGrams.empty() ? piecesToMatch(longWords) : std::vector<std::string>();
    const char* index = !digitGrams.empty() ? "stock_search_digits"
                        : !pieces.empty()    ? "stock_search_pieces"
                                             : "stock_search";
    const std::string match = !digitGrams.empty() ? matchOf(digitGrams)
                              : !pieces.empty()    ? matchOf(pieces)
                                                   : matchOf(longWords);
    // Joined, not IN (...): the index streams its matches in rowid order and the reading stops
    // at the limit. Each offered row is checked for every word in full before stock_row() hands
    // it on.
    std::string sqlText = std::string("SELECT stock_row(") + kAnswerArguments + ") FROM " + index +
                          " f JOIN stock s ON s.stokno = f.rowid WHERE " + index + " MATCH ?1";
    // Every word, short ones included, must be in the part's search text. The word count changes
    // the text, so each count has its own cached statement.
    for (std::size_t i = 0; i < words.size(); ++i)
        sqlText += " AND contains_text(s.search_text, ?" + std::to_string(i + 2) + ")";
    StockRowSink& sink = conn().stockRows;
    // A set `each` means this connection is already inside a search's row, as when `each` starts
    // another search; one sink cannot serve two.
    if (sink.each) throw std::logic_error("a stock search inside another one's row");
    sink.names = &names;
    sink.skip = &exact;
    sink.each = &each;
    // Clears the sink on every way out, throws included, so no later call sees pointers to this
    // call's locals.
    struct Done {
        StockRowSink& sink;
        ~Done() {
            sink.each = nullptr;
            sink.names = nullptr;
            sink.skip = nullptr;
            sink.failed = nullptr;
        }
    } done{sink};
    auto&& q = st(sqlText);
    q.bind(1, match);
    for (std::size_t i = 0; i < words.size(); ++i) q.bind(static_cast<int>(i) + 2, words[i]);
    try {
        while (given < limit && q.step()) given += q.int32(0);
    } catch (...) {
        if (sink.failed) std::rethrow_exception(sink.failed);  // what the caller's `each` threw
        throw;
    }
}

std::optional<Stock> SqliteStorage::stock(int stokno) {
    auto&& q = st(std::string(kStockSelect) + "WHERE s.stokno = ?1");
    q.bind(1, stokno);
    if (!q.step()) return std::nullopt;
    return readStock(q);
}

std::vector<Stock> SqliteStorage::newStocks(int limit) {
    // Newest first by part number, at most `limit` rows.
    auto&& q = st(std::string(kStockSelect) + "WHERE s.is_new = 1 ORDER BY s.stokno DESC LIMIT ?1");
    q.bind(1, limit);
    std::vector<Stock> out;
    while (q.step()) out.push_back(readStock(q));
    return out;
}

std::vector<Stock> SqliteStorage::campaignStocks(int limit) {
    auto&& q = st(std::string(kStockSelect) + "WHERE s.is_campaign = 1 ORDER BY s.stokno LIMIT ?1");
    q.bind(1, limit);
    std::vector<Stock> out;
    while (q.step()) out.push_back(readStock(q));
    return out;
}

int SqliteStorage::newStockCount() {
    auto&& q = st("SELECT COUNT(*) FROM stock WHERE is_new = 1");
    q.step();
    return q.int32(0);
}

int SqliteStorage::campaignStockCount() {
    auto&& q = st("SELECT COUNT(*) FROM stock WHERE is_campaign = 1");
    q.step();
    return q.int32(0);
}

std::optional<Picture> SqliteStorage::picture(int stokno) {
    auto&& q = st("SELECT mime, bytes FROM picture WHERE stokno = ?1");
    q.bind(1, stokno);
    if (!q.step()) return std::nullopt;
    return Picture{q.text(0), q.blob(1)};
}

bool SqliteStorage::campaignsAllowed(int carino) {
    // NOT EXISTS yields exactly one row: 1 unless a user of type 4 belongs to the customer.
    auto&& q = st("SELECT NOT EXISTS(SELECT 1 FROM app_user WHERE carino = ?1 AND type = 4)");
    q.bind(1, carino);
    q.step();
    return q.int32(0) != 0;
}

// ---------------------------------------------------------------- cart

std::vector<CartLine> SqliteStorage::cart(int carino) {
    std::vector<CartLine> out;
    {
        // All lines are read before stock() runs its own statement for each line's item.
        auto&& q = st(std::string(kCartSelect) + "WHERE c.carino = ?1 ORDER BY c.sirano");
        q.bind(1, carino);
        while (q.step()) out.push_back(readCartLine(q));
    }
    for (auto& l : out)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return out;
}

std::optional<CartLine> SqliteStorage::cartLine(int sirano) {
    std::optional<CartLine> out;
    {
        auto&& q = st(std::string(kCartSelect) + "WHERE c.sirano = ?1");
        q.bind(1, sirano);
        if (!q.step()) return std::nullopt;
        out = readCartLine(q);
    }
    if (auto s = stock(out->stokno)) out->item = std::move(*s);
    return out;
}

int SqliteStorage::addCartLine(const CartLine& l) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    auto&& q = st("INSERT INTO cart_line(carino, stokno, code, name, qty, price, vat, d1, d2, d3, d4, campaign, "
                 "selected, added_by, added_at, note) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)");
    q.bindAll(l.carino, l.stokno, l.code, l.name, l.qty, l.price, l.vat, l.discounts[0], l.discounts[1],
              l.discounts[2], l.discounts[3], l.campaign, l.selected);
    // An addedBy of zero or less is stored as NULL.
    if (l.addedBy > 0)
        q.bind(14, l.addedBy);
    else
        q.bindNull(14);
    q.bind(15, l.addedAt).bind(16, l.note);
    q.run();
    // Read before commit, on the connection that inserted, so it is this line's id.
    int id = static_cast<int>(c.db.lastInsertId());
    t.commit();
    return id;
}

bool SqliteStorage::updateCartLine(const CartLine& l) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    // carino in the WHERE keeps a line of another customer from changing; false when nothing
    // matched.
    auto&& q = st("UPDATE cart_line SET qty = ?1, price = ?2, vat = ?3, d1 = ?4, d2 = ?5, d3 = ?6, d4 = ?7 "
                 "WHERE sirano = ?8 AND carino = ?9");
    q.bindAll(l.qty, l.price, l.vat, l.discounts[0], l.discounts[1], l.discounts[2], l.discounts[3], l.sirano,
              l.carino);
    q.run();
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

bool SqliteStorage::setCartSelection(int sirano, int selected) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    auto&& q = st("UPDATE cart_line SET selected = ?1 WHERE sirano = ?2");
    q.bindAll(selected, sirano);
    q.run();
    // False when no line has that number.
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

bool SqliteStorage::deleteCartLine(int sirano, int carino) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    auto&& q = st("DELETE FROM cart_line WHERE sirano = ?1 AND carino = ?2");
    q.bindAll(sirano, carino);
    q.run();
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

int SqliteStorage::clearCart(int carino) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    auto&& q = st("DELETE FROM cart_line WHERE carino = ?1");
    q.bind(1, carino);
    q.run();
    // The number of lines removed, 0 for an empty cart.
    int n = c.db.changes();
    t.commit();
    return n;
}

std::optional<int> SqliteStorage::saveOrder(const Order& h) {
    auto& c = conn();
    // Reading the selected lines, writing the order and its lines, and emptying them from the cart
    // share one write transaction, so a throw anywhere rolls all of it back.
    sql::Transaction t(c.writing());
    std::vector<CartLine> lines;
    {
        auto&& q = st(std::string(kCartSelect) + "WHERE c.carino = ?1 AND c.selected = 1 ORDER BY c.sirano");
        q.bind(1, h.carino);
        while (q.step()) lines.push_back(readCartLine(q));
    }
    // With nothing selected, the return rolls back a transaction that wrote nothing, and no order
    // is made.
    if (lines.empty()) return std::nullopt;
    {
        auto&& q = st("INSERT INTO customer_order(carino, date, state, delivery_kind, cargo_kind, cargo_company, "
                     "message, note, seller_note, given_by) VALUES(?1,?2,?3,?4,?5,?6,?7,'','',?8)");
        // bindAll fills ?1 to ?3; every new order starts as kReceived.
        q.bindAll(h.carino, h.date, static_cast<int>(kReceived));
        // Reference ids of zero or less are stored as NULL.
        auto bindRef = [&](int i, int v) {
            if (v > 0)
                q.bind(i, v);
            else
                q.bindNull(i);
        };
        bindRef(4, h.deliveryKind);
        bindRef(5, h.cargoKind);
        bindRef(6, h.cargoCompany);
        q.bind(7, h.message);
        bindRef(8, h.givenBy);
        q.run();
    }
    int idno = static_cast<int>(c.db.lastInsertId());
    int lineNo = 0;
    for (auto& l : lines) {
        // ?8 is used twice, so first_price starts equal to price; delivered starts at 0.
        auto&& q = st("INSERT INTO order_line(idno, line_no, cart_sirano, stokno, code, name, qty, delivered, price, "
                     "first_price, vat, d1, d2, d3, d4, campaign) VALUES(?1,?2,?3,?4,?5,?6,?7,0,?8,?8,?9,?10,?11,"
                     "?12,?13,?14)");
        // Lines are numbered from 1 in cart order.
        q.bindAll(idno, ++lineNo, l.sirano, l.stokno, l.code, l.name, l.qty, l.price, l.vat, l.discounts[0],
                  l.discounts[1], l.discounts[2], l.discounts[3], l.campaign);
        q.run();
        // Each copied line leaves the cart in the same transaction.
        auto&& d = st("DELETE FROM cart_line WHERE sirano = ?1");
        d.bind(1, l.sirano);
        d.run();
    }
    t.commit();
    return idno;
}

// ---------------------------------------------------------------- orders

std::vector<Order> SqliteStorage::orders(int carino) {
    // Newest order first.
    auto&& q = st(std::string(kOrderSelect) + "WHERE o.carino = ?1 ORDER BY o.idno DESC");
    q.bind(1, carino);
    std::vector<Order> out;
    while (q.step()) out.push_back(readOrder(q));
    return out;
}

std::optional<Order> SqliteStorage::order(int idno) {
    auto&& q = st(std::string(kOrderSelect) + "WHERE o.idno = ?1");
    q.bind(1, idno);
    if (!q.step()) return std::nullopt;
    return readOrder(q);
}

// b is bound only when `where` names ?2, since otherwise the statement has no second parameter.
// All lines are read before stock() fills each item.
std::vector<OrderLine> SqliteStorage::readOrderLines(std::string_view where, int a, int b) {
    std::vector<OrderLine> out;
    {
        auto&& q = st(std::string(kOrderLineSelect) + std::string(where));
        q.bind(1, a);
        if (where.find("?2") != std::string_view::npos) q.bind(2, b);
        while (q.step()) out.push_back(readOrderLine(q));
    }
    for (auto& l : out)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return out;
}

std::vector<OrderLine> SqliteStorage::orderLines(int idno) {
    return readOrderLines("WHERE ol.idno = ?1 ORDER BY ol.line_no", idno);
}

std::vector<OrderLine> SqliteStorage::balances(int carino) {
    // Open lines still short of delivery, oldest order first.
    return readOrderLines("WHERE o.carino = ?1 AND ol.closed = 0 AND ol.qty > ol.delivered "
                          "ORDER BY o.date, ol.idno, ol.line_no",
                          carino);
}

std::vector<OrderLine> SqliteStorage::orderLinesOf(int carino, int stokno) {
    // stokno 0 takes every part.
    return readOrderLines("WHERE o.carino = ?1 AND (?2 = 0 OR ol.stokno = ?2) ORDER BY o.date DESC, ol.line_no",
                          carino, stokno);
}

std::optional<OrderLine> SqliteStorage::orderLine(int id) {
    auto v = readOrderLines("WHERE ol.id = ?1", id);
    if (v.empty()) return std::nullopt;
    return v.front();
}

bool SqliteStorage::closeBalance(int lineId) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    // The closed = 0 condition makes a second close change nothing and return false.
    auto&& q = st("UPDATE order_line SET closed = 1 WHERE id = ?1 AND closed = 0");
    q.bind(1, lineId);
    q.run();
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

bool SqliteStorage::setBalance(int lineId, double outstanding) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    // The outstanding amount is set by moving qty: delivered 3 and outstanding 2 give qty 5.
    // Closed lines are left alone.
    auto&& q = st("UPDATE order_line SET qty = delivered + ?1 WHERE id = ?2 AND closed = 0");
    q.bindAll(outstanding, lineId);
    q.run();
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

bool SqliteStorage::setLinePrice(int lineId, double price, double discount1) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    // Only the first discount is replaced.
    auto&& q = st("UPDATE order_line SET price = ?1, d1 = ?2 WHERE id = ?3 AND closed = 0");
    q.bindAll(price, discount1, lineId);
    q.run();
    bool changed = c.db.changes() > 0;
    t.commit();
    return changed;
}

std::vector<Order> SqliteStorage::ordersBetween(double from, double to, int repId) {
    auto&& q = st(std::string(kOrderSelect) +
                 "WHERE o.date >= ?1 AND o.date < ?2 AND (?3 = 0 OR c.rep_id = ?3) ORDER BY r.name, o.date");
    q.bindAll(from, to, repId);
    std::vector<Order> out;
    while (q.step()) out.push_back(readOrder(q));
    return out;
}

std::vector<OrderLine> SqliteStorage::orderLinesBetween(double from, double to, int repId) {
    std::vector<OrderLine> out;
    {
        auto&& q = st(std::string(kOrderLineSelect) +
                     "WHERE o.date >= ?1 AND o.date < ?2 AND (?3 = 0 OR c.rep_id = ?3) ORDER BY ol.stokno");
        q.bindAll(from, to, repId);
        while (q.step()) out.push_back(readOrderLine(q));
    }
    for (auto& l : out)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return out;
}

std::vector<Kind> SqliteStorage::deliveryKinds() {
    auto&& q = st("SELECT id, name FROM delivery_kind ORDER BY id");
    std::vector<Kind> out;
    while (q.step()) out.push_back({q.int32(0), q.text(1), {}});
    return out;
}

std::vector<Kind> SqliteStorage::cargoKinds() {
    auto&& q = st("SELECT id, name FROM cargo_kind ORDER BY id");
    std::vector<Kind> out;
    while (q.step()) out.push_back({q.int32(0), q.text(1), {}});
    return out;
}

std::vector<Kind> SqliteStorage::cargoCompanies(int cargoKind) {
    auto&& q = st("SELECT id, name, warning FROM cargo_company WHERE kind_id = ?1 ORDER BY name");
    q.bind(1, cargoKind);
    std::vector<Kind> out;
    while (q.step()) out.push_back({q.int32(0), q.text(1), q.text(2)});
    return out;
}

// ---------------------------------------------------------------- account

std::vector<Movement> SqliteStorage::movements(int carino) {
    auto&& q = st(std::string(kMovementSelect) + "WHERE carino = ?1 ORDER BY date, idno");
    q.bind(1, carino);
    std::vector<Movement> out;
    while (q.step()) out.push_back(readMovement(q));
    return out;
}

std::optional<Invoice> SqliteStorage::invoice(int idno) {
    Invoice inv;
    {
        auto&& q = st("SELECT m.idno, m.carino, m.date, m.due_date, m.type, m.doc_no, m.currency, m.description, "
                     "m.debit, m.credit, COALESCE(r.name,'') FROM movement m "
                     "LEFT JOIN sales_rep r ON r.id = m.rep_id WHERE m.idno = ?1");
        q.bind(1, idno);
        if (!q.step()) return std::nullopt;
        inv.movement = readMovement(q);
        inv.repName = q.text(10);
    }
    // Adding 0.5 before truncation rounds a positive day count: a difference of 29.7 gives 30.
    inv.dueDays = static_cast<int>(inv.movement.dueDate - inv.movement.date + 0.5);
    {
        auto&& q = st("SELECT id, idno, stokno, qty, price, vat, d1, d2, d3, d4 FROM invoice_line "
                     "WHERE idno = ?1 ORDER BY id");
        q.bind(1, idno);
        while (q.step()) {
            InvoiceLine l;
            l.id = q.int32(0);
            l.idno = q.int32(1);
            l.stokno = q.int32(2);
            l.qty = q.real(3);
            l.price = q.real(4);
            l.vat = q.int32(5);
            for (int i = 0; i < 4; ++i) l.discounts[static_cast<std::size_t>(i)] = q.real(6 + i);
            inv.lines.push_back(std::move(l));
        }
    }
    for (auto& l : inv.lines)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return inv;
}

std::vector<InvoiceLine> SqliteStorage::invoiceLinesOf(int carino, int stokno) {
    std::vector<InvoiceLine> out;
    {
        auto&& q = st("SELECT l.id, l.idno, l.stokno, l.qty, l.price, l.vat, l.d1, l.d2, l.d3, l.d4 "
                     "FROM invoice_line l JOIN movement m ON m.idno = l.idno "
                     "WHERE l.stokno = ?2 AND (?1 = 0 OR m.carino = ?1) ORDER BY m.date, l.id");
        q.bindAll(carino, stokno);
        while (q.step()) {
            InvoiceLine l;
            l.id = q.int32(0);
            l.idno = q.int32(1);
            l.stokno = q.int32(2);
            l.qty = q.real(3);
            l.price = q.real(4);
            l.vat = q.int32(5);
            for (int i = 0; i < 4; ++i) l.discounts[static_cast<std::size_t>(i)] = q.real(6 + i);
            out.push_back(std::move(l));
        }
    }
    return out;
}

std::vector<CollectionEntry> SqliteStorage::collection(int idno) {
    auto&& q = st("SELECT e.idno, e.date, e.due_date, e.kind, e.doc_no, e.description, e.ref, e.amount, "
                 "e.card_sirano, m.carino FROM collection_entry e JOIN movement m ON m.idno = e.idno "
                 "WHERE e.idno = ?1 ORDER BY e.id");
    q.bind(1, idno);
    std::vector<CollectionEntry> out;
    while (q.step()) {
        CollectionEntry e;
        e.idno = q.int32(0);
        e.date = q.real(1);
        e.dueDate = q.real(2);
        e.kind = q.text(3);
        e.docNo = q.text(4);
        e.description = q.text(5);
        e.ref = q.text(6);
        e.amount = q.real(7);
        e.cardSirano = q.int32(8);
        e.carino = q.int32(9);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<CardPayment> SqliteStorage::cardPayment(int sirano) {
    auto&& q = st("SELECT sirano, collection_idno, carino, date, amount, holder, card_masked, auth_code, bank, "
                 "installments FROM card_payment WHERE sirano = ?1");
    q.bind(1, sirano);
    if (!q.step()) return std::nullopt;
    CardPayment p;
    p.sirano = q.int32(0);
    p.collectionIdno = q.int32(1);
    p.carino = q.int32(2);
    p.date = q.real(3);
    p.amount = q.real(4);
    p.holder = q.text(5);
    p.cardMasked = q.text(6);
    p.authCode = q.text(7);
    p.bank = q.text(8);
    p.installments = q.int32(9);
    return p;
}

// insertCardPayment needs a write transaction around it; this gives it its own.
int SqliteStorage::recordCardPayment(const CardPayment& p) {
    sql::Transaction t(conn().writing());
    int sirano = insertCardPayment(p);
    t.commit();
    return sirano;
}

// Runs inside the caller's BEGIN IMMEDIATE transaction. That holds the write lock, so no other
// writer takes the same MAX + 1 numbers before the three inserts.
int SqliteStorage::insertCardPayment(const CardPayment& p) {
    auto& c = conn();
    int movementId = 0, sirano = 0;
    {
        // MAX over an empty table is NULL, so the first number is 1.
        auto&& q = st("SELECT COALESCE(MAX(idno),0) + 1 FROM movement");
        q.step();
        movementId = q.int32(0);
    }
    {
        auto&& q = st("SELECT COALESCE(MAX(sirano),0) + 1 FROM card_payment");
        q.step();
        sirano = q.int32(0);
    }
    // Serves as both document number and reference.
    std::string doc = "POS" + std::to_string(sirano);
    {
        // Copies the customer's representative into the movement; an unknown customer makes the
        // SELECT insert no row.
        auto&& q = st("INSERT INTO movement(idno, carino, date, due_date, type, doc_no, description, debit, credit, rep_id) "
                     "SELECT ?1, carino, ?2, ?2, 'Tahsilat', ?3, 'Sanal pos kredi kartı tahsilatı', 0, ?4, rep_id "
                     "FROM customer WHERE carino = ?5");
        q.bindAll(movementId, p.date, doc, p.amount, p.carino);
        q.run();
        // The throw leaves the caller's transaction to roll back, so no half-recorded payment
        // stays.
        if (c.db.changes() == 0) throw std::invalid_argument("Cari bulunamadı: " + std::to_string(p.carino));
    }
    {
        auto&& q = st("INSERT INTO card_payment(sirano, collection_idno, carino, date, amount, holder, card_masked, "
                     "auth_code, bank, installments) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        q.bindAll(sirano, movementId, p.carino, p.date, p.amount, p.holder, p.cardMasked, p.authCode, p.bank,
                  p.installments);
        q.run();
    }
    {
        auto&& q = st("INSERT INTO collection_entry(idno, date, due_date, kind, doc_no, description, ref, amount, "
                     "card_sirano) VALUES(?1, ?2, ?2, 'Kredi Kartı', ?3, 'Sanal pos ödemesi', ?4, ?5, ?6)");
        q.bindAll(movementId, p.date, doc, "POS" + std::to_string(sirano), p.amount, sirano);
        q.run();
    }
    return sirano;
}

void SqliteStorage::createPendingPayment(const PendingPayment& p) {
    sql::Transaction t(conn().writing());
    auto&& q = st("INSERT INTO pending_payment(reference, carino, amount, created, expires) VALUES(?1,?2,?3,?4,?5)");
    q.bindAll(p.reference, p.carino, p.amount, p.created, p.expires);
    q.run();
    t.commit();
}

std::optional<Storage::PendingPayment> SqliteStorage::pendingPayment(const std::string& reference) {
    auto&& q = st(rows::kPendingPaymentSelect);
    q.bind(1, reference);
    if (!q.step()) return std::nullopt;
    return rows::readPendingPayment(q);
}

bool SqliteStorage::settlePendingPayment(const PendingPayment& o, const CardPayment* payment) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    {
        // Only from "pending": of two confirmations of one reference, one settles it.
        auto&& q = st("UPDATE pending_payment SET state = ?2, settled = ?3, reported_amount = ?4, "
                     "reported_result = ?5 WHERE reference = ?1 AND state = 'pending'");
        q.bindAll(o.reference, o.state, o.settled, o.reportedAmount, o.reportedResult);
        q.run();
        // Already settled or unknown: returning without commit rolls the transaction back.
        if (c.db.changes() == 0) return false;
    }
    // The card payment and its link are written in the same transaction, so settlement and payment
    // stand or fall together.
    if (payment) {
        const int sirano = insertCardPayment(*payment);
        auto&& q = st("UPDATE pending_payment SET card_sirano = ?2 WHERE reference = ?1");
        q.bindAll(o.reference, sirano);
        q.run();
    }
    t.commit();
    return true;
}

// ---------------------------------------------------------------- notices

std::vector<Announcement> SqliteStorage::announcements(bool advertisements) {
    // Ordered by sira, then id.
    auto&& q = st("SELECT sira, title, target, COALESCE(jpeg, x'') FROM announcement WHERE is_ad = ?1 ORDER BY sira, id");
    q.bind(1, advertisements ? 1 : 0);
    std::vector<Announcement> out;
    while (q.step()) out.push_back({q.int32(0), q.text(1), q.text(2), q.blob(3)});
    return out;
}

int SqliteStorage::announcementCount(bool advertisements) {
    auto&& q = st("SELECT COUNT(*) FROM announcement WHERE is_ad = ?1");
    q.bind(1, advertisements ? 1 : 0);
    q.step();
    return q.int32(0);
}

std::optional<Picture> SqliteStorage::banner(int slot) {
    auto&& q = st("SELECT mime, bytes FROM banner WHERE slot = ?1");
    q.bind(1, slot);
    if (!q.step()) return std::nullopt;
    return Picture{q.text(0), q.blob(1)};
}

std::string SqliteStorage::setting(const std::string& key) {
    auto&& q = st("SELECT value FROM meta WHERE key = ?1");
    q.bind(1, key);
    // A missing key and an empty value both give empty text.
    return q.step() ? q.text(0) : std::string();
}

int SqliteStorage::storeMessage(const OutboxMessage& m) {
    auto& c = conn();
    sql::Transaction t(c.writing());
    auto&& q = st("INSERT INTO outbox(kind, computer_id, subject, body, created) VALUES(?1,?2,?3,?4,?5)");
    q.bindAll(m.kind, m.computerId, m.subject, m.body, nowAsDays());
    q.run();
    // Read before commit, on the same connection, so it is this message's id.
    int id = static_cast<int>(c.db.lastInsertId());
    t.commit();
    return id;
}

}  // namespace server
