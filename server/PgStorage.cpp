/*
 * Implements Storage on PostgreSQL through a connection pool. Reads go through q with row readers
 * from StoreRows, and each write runs inside pool_.transaction, so its statements commit together.
 * The constructor brings the schema up to date under an advisory lock before the store is used;
 * the demo fill also calls migrate directly. Readers take columns by position, so each SELECT's
 * column order must match its reader. Races between servers on one database are settled in SQL, by
 * row locks, conditional UPDATEs and identity sequences, rather than by locks inside the process.
 */
#include "server/PgStorage.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "server/Migrations.h"
#include "server/Rules.h"
#include "server/StoreRows.h"

namespace server {

using namespace rows;
using pg::Params;

namespace {
// The advisory lock the servers of one database take while they migrate the schema.
constexpr long long kMigrationLock = 0x4B6F7276'0001LL;

// Reserves room for every row and maps each one with read, keeping the query's order.
template <class T, class F>
std::vector<T> all(const pg::Result& r, F read) {
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(read(r.row(i)));
    return out;
}

Stock stockOf(const pg::Row& r) { return readStock(r); }

// Only the first row is read; any further rows are ignored, and no row gives nullopt.
template <class T, class F>
std::optional<T> one(const pg::Result& r, F read) {
    if (r.rows() == 0) return std::nullopt;
    return read(r.row(0));
}

// A LIKE pattern that finds `word` anywhere, its own %, _ and \ taken literally.
std::string containsPattern(std::string_view word) {
    // For the word 50%_X the pattern becomes %50\%\_X%, which LIKE's default backslash escape
    // reads as the literal text.
    std::string p = "%";
    for (char ch : word) {
        if (ch == '%' || ch == '_' || ch == '\\') p += '\\';
        p += ch;
    }
    p += '%';
    return p;
}

// Counts UTF-8 code points by skipping continuation bytes (top bits 10): ÇA is three bytes but two
// characters. Search words are measured this way because the three-letter test is about letters,
// not bytes.
std::size_t characters(std::string_view w) {
    std::size_t n = 0;
    for (char ch : w) n += (static_cast<unsigned char>(ch) & 0xC0u) != 0x80u;
    return n;
}
}  // namespace

// Every server constructed against the database migrates it on one pooled connection before
// serving.
PgStorage::PgStorage(std::string conninfo, int poolSize) : pool_(std::move(conninfo), poolSize) {
    auto c = pool_.acquire();
    migrate(*c);
}

PgStorage::~PgStorage() = default;

// The whole run is one transaction under the migration lock. A second server waits, then finds
// every version recorded and skips them. A failing migration also rolls back the ones applied
// earlier in the same run, so recorded versions match the schema.
void PgStorage::migrate(pg::Connection& c) {
    c.exec("BEGIN");
    try {
        c.query("SELECT pg_advisory_xact_lock(?1)", Params::of(static_cast<std::int64_t>(kMigrationLock)));
        c.exec("CREATE TABLE IF NOT EXISTS schema_migration(version integer PRIMARY KEY, name text NOT NULL, "
               "applied_at timestamptz NOT NULL DEFAULT now())");
        for (const Migration& m : migrationsFor("postgresql")) {
            // Migrations are matched by version alone, so each migration's SQL runs once per
            // database; its name is only stored.
            if (c.query("SELECT 1 FROM schema_migration WHERE version = ?1", Params::of(m.version)).rows() > 0)
                continue;
            c.exec(m.sql);
            c.query("INSERT INTO schema_migration(version, name) VALUES(?1, ?2)", Params::of(m.version, m.name));
        }
        c.exec("COMMIT");
    } catch (...) {
        try {
            c.exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// True when the statement touched at least one row, which tells callers whether the key, and any
// extra condition in the WHERE, matched.
bool PgStorage::changeOne(std::string_view sqlText, const Params& p) {
    return pool_.transaction([&](pg::Connection& c) { return c.query(sqlText, p).affected() > 0; });
}

// ---------------------------------------------------------------- users

std::optional<User> PgStorage::userByComputer(const std::string& computerId) {
    // An unknown computer, or one bound to no user, gives no row and so nullopt.
    return one<User>(q(std::string(kUserSelect) +
                           "WHERE id = (SELECT user_id FROM computer WHERE computer_id = ?1)",
                       Params::of(computerId)),
                     readUser<pg::Row>);
}

std::optional<User> PgStorage::user(int id) {
    return one<User>(q(std::string(kUserSelect) + "WHERE id = ?1", Params::of(id)), readUser<pg::Row>);
}

std::optional<User> PgStorage::userByName(const std::string& name) {
    return one<User>(q(std::string(kUserSelect) + "WHERE name = ?1", Params::of(name)), readUser<pg::Row>);
}

Storage::UserAtComputer PgStorage::userAtComputer(const std::string& name, const std::string& computerId) {
    // Built once, on the first call, and shared by every instance.
    static const std::string byNameAndComputer = userAtComputerSelect();
    auto r = q(byNameAndComputer, Params::of(name, computerId));
    UserAtComputer out;
    if (r.rows() > 0) {
        out.user = readUser(r.row(0));
        // The owner's id is the column right after the user columns, so userAtComputerSelect must
        // place it at kUserColumnCount. With no row, out keeps its default values.
        out.computerOwner = r.row(0).int32(kUserColumnCount);
    }
    return out;
}

void PgStorage::bindComputer(const std::string& computerId, int userId) {
    pool_.transaction([&](pg::Connection& c) {
        // A computer that is already bound is moved to the new user by the upsert instead of
        // failing on its key.
        c.query("INSERT INTO computer(computer_id, user_id) VALUES(?1, ?2) "
                "ON CONFLICT(computer_id) DO UPDATE SET user_id = excluded.user_id",
                Params::of(computerId, userId));
    });
}

std::string PgStorage::computerOfUser(int userId) {
    // COLLATE "C" orders by bytes, so which computer is chosen does not depend on the database's
    // locale; a user with no computer gives an empty string.
    auto r = q("SELECT computer_id FROM computer WHERE user_id = ?1 ORDER BY computer_id COLLATE \"C\" LIMIT 1",
               Params::of(userId));
    return r.rows() ? r.row(0).text(0) : std::string();
}

std::vector<User> PgStorage::users() {
    return all<User>(q(std::string(kUserSelect) + "ORDER BY id"), readUser<pg::Row>);
}

void PgStorage::setUserPassword(int userId, const std::string& stored) {
    // An unknown user id changes nothing, and the result of changeOne is not passed on.
    changeOne("UPDATE app_user SET password = ?2 WHERE id = ?1", Params::of(userId, stored));
}

// ---------------------------------------------------------------- customers

std::optional<SalesRep> PgStorage::salesRep(int id) {
    return one<SalesRep>(q("SELECT id, name, phone, email FROM sales_rep WHERE id = ?1", Params::of(id)),
                         [](const pg::Row& r) { return SalesRep{r.int32(0), r.text(1), r.text(2), r.text(3)}; });
}

std::optional<Customer> PgStorage::customer(int carino) {
    return one<Customer>(q(std::string(kCustomerSelect) + kCustomerFrom + "WHERE c.carino = ?1", Params::of(carino)),
                         readCustomer<pg::Row>);
}

// Builds one query with subselects per customer: debit and credit sums, the number of cart lines
// and one order count per state. Then come the shared customer FROM, the rep filter as ?1 and the
// caller's extra condition, which may use ?2.
std::vector<CustomerSummary> PgStorage::readSummaries(std::string_view where, const Params& p) {
    std::string sqlText = std::string(kCustomerSelect) +
                          ", (SELECT COALESCE(SUM(debit),0) FROM movement m WHERE m.carino = c.carino)"
                          ", (SELECT COALESCE(SUM(credit),0) FROM movement m WHERE m.carino = c.carino)"
                          ", (SELECT COUNT(*) FROM cart_line l WHERE l.carino = c.carino)";
    // One count column is added per state from kReceived to kShipped, after debit, credit and cart
    // lines; the reader below takes six state counts at these offsets, so this loop must produce
    // exactly six columns.
    for (int s = kReceived; s <= kShipped; ++s)
        sqlText += ", (SELECT COUNT(*) FROM customer_order o WHERE o.carino = c.carino AND o.state = " +
                   std::to_string(s) + ")";
    sqlText += " ";
    sqlText += kCustomerFrom;
    // A repId of 0 takes the customers of every rep.
    sqlText += "WHERE (?1 = 0 OR c.rep_id = ?1) ";
    sqlText += where;
    sqlText += " ORDER BY c.name";
    return all<CustomerSummary>(q(sqlText, p), [](const pg::Row& r) {
        CustomerSummary s;
        s.customer = readCustomer(r);
        s.debit = r.real(kCustomerCols);
        s.credit = r.real(kCustomerCols + 1);
        s.cartLines = r.int32(kCustomerCols + 2);
        for (int i = 0; i < 6; ++i) s.states[static_cast<std::size_t>(i)] = r.int32(kCustomerCols + 3 + i);
        return s;
    });
}

std::vector<CustomerSummary> PgStorage::searchCustomers(const std::string& foldedText, int repId) {
    // strpos is a plain substring test on c.search, so the caller's text must be folded the same
    // way the stored search column is.
    return readSummaries("AND strpos(c.search, ?2) > 0", Params::of(repId, foldedText));
}

std::vector<CustomerSummary> PgStorage::customersByState(int state, int repId) {
    // State 1 is answered from cart_line, not from customer_order; every other value is matched
    // against the order state.
    if (state == 1)
        return readSummaries("AND EXISTS(SELECT 1 FROM cart_line l WHERE l.carino = c.carino)", Params::of(repId));
    return readSummaries("AND EXISTS(SELECT 1 FROM customer_order o WHERE o.carino = c.carino AND o.state = ?2)",
                         Params::of(repId, state));
}

int PgStorage::customersWithCart(int repId) {
    // DISTINCT counts a customer with many cart lines once.
    return q("SELECT COUNT(DISTINCT l.carino) FROM cart_line l JOIN customer c ON c.carino = l.carino "
             "WHERE (?1 = 0 OR c.rep_id = ?1)",
             Params::of(repId))
        .first()
        .int32(0);
}

std::array<int, 6> PgStorage::orderStateCounts(int repId) {
    auto r = q("SELECT o.state, COUNT(*) FROM customer_order o JOIN customer c ON c.carino = o.carino "
               "WHERE (?1 = 0 OR c.rep_id = ?1) GROUP BY o.state",
               Params::of(repId));
    // Zero-filled, with index 0 for kReceived; states outside kReceived..kShipped are dropped.
    std::array<int, 6> out{};
    for (int i = 0; i < r.rows(); ++i) {
        int s = r.row(i).int32(0);
        if (s >= kReceived && s <= kShipped) out[static_cast<std::size_t>(s - kReceived)] = r.row(i).int32(1);
    }
    return out;
}

std::pair<double, double> PgStorage::debitCredit(int carino) {
    auto r = q("SELECT COALESCE(SUM(debit),0), COALESCE(SUM(credit),0) FROM movement WHERE carino = ?1",
               Params::of(carino));
    return {r.first().real(0), r.first().real(1)};
}

std::pair<double, double> PgStorage::overdue(int carino, double today) {
    // Credits pay the oldest debits first; what remains of debits already due is overdue.
    auto r = q("SELECT debit, credit, due_date FROM movement WHERE carino = ?1 ORDER BY due_date, idno",
               Params::of(carino));
    std::vector<std::pair<double, double>> debits;  // amount, due date
    double credits = 0;
    for (int i = 0; i < r.rows(); ++i) {
        auto row = r.row(i);
        // Only positive debits become debts, while every row's credit goes into one pool
        // regardless of its date.
        if (row.real(0) > 0) debits.emplace_back(row.real(0), row.real(2));
        credits += row.real(1);
    }
    double overdueAmount = 0, oldest = 0;
    // Debits of 100 due on day 10 and 50 due on day 20, with 120 of credits and today at 25: the
    // first is paid in full and the second keeps 30 open, giving {30, 20}.
    for (auto& [amount, due] : debits) {
        double paid = std::min(credits, amount);
        credits -= paid;
        double open = amount - paid;
        // Leftovers under 0.005 are rounding and count as paid. A debit due today is not yet
        // overdue. Because rows come in due-date order, the first overdue debit is the oldest, and
        // an oldest of 0 means none is overdue.
        if (open > 0.005 && due < today) {
            overdueAmount += open;
            if (oldest == 0) oldest = due;
        }
    }
    return {overdueAmount, oldest};
}

// ---------------------------------------------------------------- stock

// Exact code or barcode of a one-word search first, then the parts whose search text holds every
// word, in part-number order.
//
// One word: the planner sees the pattern and picks the trigram index (rare words) or the key
// order with the pattern as a filter (common words, where the first 500 come early). Several
// words: the planner multiplies their frequencies as if independent, while search words usually
// come together ("FREN BALATA"), and it would fetch every match through the index to sort them.
// So they are first looked for in key order, window by window, as long as the windows show the
// combination is common enough for that to end soon; what is left goes to the index.
std::vector<Stock> PgStorage::searchStockRows(const std::vector<std::string>& words, int limit) {
    std::vector<Stock> out;
    // No words, or a non-positive limit, returns an empty list without a query.
    if (words.empty() || limit <= 0) return out;
    if (words.size() == 1) {
        // Parts whose code or barcode equals the single word come first; UNION drops a part found
        // both ways.
        out = all<Stock>(q(std::string(kStockSelect) +
                               "WHERE s.stokno IN (SELECT stokno FROM stock WHERE code = ?1 UNION "
                               "SELECT stokno FROM barcode WHERE barcode = ?1) ORDER BY s.stokno LIMIT ?2",
                           Params::of(words[0], limit)),
                         stockOf);
    }
    bool indexable = std::any_of(words.begin(), words.end(), [](const std::string& w) { return characters(w) >= 3; });
    if (!indexable) return out;  // every word under three letters: nothing indexable
    const std::size_t exact = out.size();  // later rows may repeat only these
    // Later matches may repeat the exact rows and then be skipped, so limit + exact candidates are
    // gathered: a limit of 500 with one exact row asks for 501.
    const int want = limit + static_cast<int>(exact);
    // One LIKE per word, with parameters from ?3 on, because ?1 and ?2 hold each query's own
    // values.
    auto likesOf = [&](const char* alias) {
        std::string t;
        for (std::size_t i = 0; i < words.size(); ++i)
            t += std::string(i ? " AND " : "") + alias + ".search_text LIKE ?" + std::to_string(i + 3);
        return t;
    };
    auto withPatterns = [&](Params p) {
        for (auto& w : words) p.add(containsPattern(w));
        return p;
    };
    // Rows are added until out holds limit, skipping any part already among the exact rows. Only
    // those can repeat, since windowed ids and the final query come in rising stokno without
    // overlap.
    auto take = [&](const pg::Result& r) {
        for (int i = 0; i < r.rows() && static_cast<int>(out.size()) < limit; ++i) {
            Stock st = readStock(r.row(i));
            bool seen = false;
            for (std::size_t k = 0; k < exact; ++k) seen = seen || out[k].stokno == st.stokno;
            if (!seen) out.push_back(std::move(st));
        }
    };

    // Starting at the smallest int lets the first window, or the final query, begin at the table's
    // first part.
    std::int64_t after = std::numeric_limits<int>::min();  // parts up to this number are looked at
    if (words.size() > 1) {
        std::string ids;  // matches in key order, comma-separated
        int found = 0;
        std::int64_t scanned = 0;
        std::int64_t window = searchWindow_;
        // One round trip per window: it reads the next window of parts in key order and returns
        // the last stokno seen, how many rows the window held, and the matching stoknos in order
        // as a comma-separated list.
        const std::string windowSql =
            "SELECT MAX(w.stokno), COUNT(*), COALESCE(string_agg(w.stokno::text, ',' ORDER BY w.stokno) FILTER (WHERE " +
            likesOf("w") + "), '') FROM (SELECT stokno, search_text FROM stock WHERE stokno > ?1 ORDER BY stokno LIMIT ?2) w";
        bool more = true;
        while (more) {
            auto r = q(windowSql, withPatterns(Params::of(after, window)));
            auto row = r.first();
            std::int64_t rowsSeen = row.int64(1);
            if (rowsSeen == 0) {  // the end of the table
                more = false;
                // INT_MAX marks the table as scanned to its end, which makes the final index query
                // unnecessary.
                after = std::numeric_limits<int>::max();
                break;
            }
            after = row.int64(0);
            scanned += rowsSeen;
            std::string hits = row.text(2);
            // Ids are taken only up to want, so a window with more hits than needed is cut short;
            // hits looks like 12,40,77.
            for (std::size_t p = 0; p < hits.size() && found < want;) {
                std::size_t comma = hits.find(',', p);
                if (comma == std::string::npos) comma = hits.size();
                ids += (ids.empty() ? "" : ",") + hits.substr(p, comma - p);
                ++found;
                p = comma + 1;
            }
            if (found >= want) break;
            // A window shorter than asked for means the table ended inside it.
            if (rowsSeen < window) {
                after = std::numeric_limits<int>::max();
                break;
            }
            // The share of matches seen so far: 100 hits among 10000 scanned parts is 0.01, while
            // 20 among 10000 (0.002) stops the scan and leaves the rest, after the last scanned
            // part, to the index.
            double share = static_cast<double>(found) / static_cast<double>(scanned);
            if (share < 0.005) break;  // rare: the index finds the rest faster
            // The next window is sized to reach the missing matches at the observed rate, plus a
            // quarter: want 501, found 100 and share 0.01 give 50125 rows, then clamped between
            // searchWindow_ and fifty times it.
            window = std::clamp<std::int64_t>(static_cast<std::int64_t>((want - found) / share * 1.25), searchWindow_,
                                              50 * static_cast<std::int64_t>(searchWindow_));
        }
        // The windowed matches are read in one query through an array literal such as {12,40,77}.
        if (!ids.empty())
            take(q(std::string(kStockSelect) + "WHERE s.stokno = ANY(CAST(?1 AS integer[])) ORDER BY s.stokno",
                   Params::of("{" + ids + "}")));
        // Once enough ids are found or the whole table is scanned, the index query is skipped.
        if (found >= want || after == std::numeric_limits<int>::max()) return out;
    }
    // The limit still open plus exact for possible repeats is asked for, after the last scanned
    // part: limit 500, one exact row and 200 rows in out give 301. The query is planned for these
    // values, so the plan follows the actual words.
    take(pool_.queryPlannedEachTime(std::string(kStockSelect) + "WHERE s.stokno > ?2 AND " + likesOf("s") +
                                        " ORDER BY s.stokno LIMIT ?1",
                                    withPatterns(Params::of(limit - static_cast<int>(out.size()) + static_cast<int>(exact), after))));
    return out;
}

std::optional<Stock> PgStorage::stock(int stokno) {
    return one<Stock>(q(std::string(kStockSelect) + "WHERE s.stokno = ?1", Params::of(stokno)), stockOf);
}

std::vector<Stock> PgStorage::newStocks(int limit) {
    return all<Stock>(q(std::string(kStockSelect) + "WHERE s.is_new = 1 ORDER BY s.stokno DESC LIMIT ?1",
                        Params::of(limit)),
                      stockOf);
}

std::vector<Stock> PgStorage::campaignStocks(int limit) {
    return all<Stock>(q(std::string(kStockSelect) + "WHERE s.is_campaign = 1 ORDER BY s.stokno LIMIT ?1",
                        Params::of(limit)),
                      stockOf);
}

int PgStorage::newStockCount() { return q("SELECT COUNT(*) FROM stock WHERE is_new = 1").first().int32(0); }

int PgStorage::campaignStockCount() {
    return q("SELECT COUNT(*) FROM stock WHERE is_campaign = 1").first().int32(0);
}

std::optional<Picture> PgStorage::picture(int stokno) {
    return one<Picture>(q("SELECT mime, bytes FROM picture WHERE stokno = ?1", Params::of(stokno)),
                        [](const pg::Row& r) { return Picture{r.text(0), r.blob(1)}; });
}

// False when any user of the customer has type 4; a customer with no users is allowed campaigns.
bool PgStorage::campaignsAllowed(int carino) {
    return q("SELECT CAST(NOT EXISTS(SELECT 1 FROM app_user WHERE carino = ?1 AND type = 4) AS INTEGER)",
             Params::of(carino))
               .first()
               .int32(0) != 0;
}

// ---------------------------------------------------------------- cart

std::vector<CartLine> PgStorage::cart(int carino) {
    // Each line's part is read with a separate stock lookup; a line whose part is gone keeps the
    // item as the cart row left it.
    auto out = all<CartLine>(q(std::string(kCartSelect) + "WHERE c.carino = ?1 ORDER BY c.sirano", Params::of(carino)),
                             readCartLine<pg::Row>);
    for (auto& l : out)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return out;
}

std::optional<CartLine> PgStorage::cartLine(int sirano) {
    auto out = one<CartLine>(q(std::string(kCartSelect) + "WHERE c.sirano = ?1", Params::of(sirano)),
                             readCartLine<pg::Row>);
    if (out)
        if (auto s = stock(out->stokno)) out->item = std::move(*s);
    return out;
}

int PgStorage::addCartLine(const CartLine& l) {
    Params p = Params::of(l.carino, l.stokno, l.code, l.name, l.qty, l.price, l.vat, l.discounts[0], l.discounts[1],
                          l.discounts[2], l.discounts[3], l.campaign, l.selected);
    p.addRef(l.addedBy).add(l.addedAt).add(l.note);
    return pool_.transaction([&](pg::Connection& c) {
        return c
            .query("INSERT INTO cart_line(carino, stokno, code, name, qty, price, vat, d1, d2, d3, d4, campaign, "
                   "selected, added_by, added_at, note) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16) "
                   "RETURNING sirano",
                   p)
            .first()
            .int32(0);
    });
}

bool PgStorage::updateCartLine(const CartLine& l) {
    // The carino in the WHERE keeps a line id from changing another customer's cart.
    return changeOne("UPDATE cart_line SET qty = ?1, price = ?2, vat = ?3, d1 = ?4, d2 = ?5, d3 = ?6, d4 = ?7 "
                     "WHERE sirano = ?8 AND carino = ?9",
                     Params::of(l.qty, l.price, l.vat, l.discounts[0], l.discounts[1], l.discounts[2], l.discounts[3],
                                l.sirano, l.carino));
}

bool PgStorage::setCartSelection(int sirano, int selected) {
    return changeOne("UPDATE cart_line SET selected = ?1 WHERE sirano = ?2", Params::of(selected, sirano));
}

bool PgStorage::deleteCartLine(int sirano, int carino) {
    return changeOne("DELETE FROM cart_line WHERE sirano = ?1 AND carino = ?2", Params::of(sirano, carino));
}

int PgStorage::clearCart(int carino) {
    // Returns how many lines were removed, 0 for an empty cart.
    return pool_.transaction(
        [&](pg::Connection& c) { return c.query("DELETE FROM cart_line WHERE carino = ?1", Params::of(carino)).affected(); });
}

// Locks the selected lines, returns nullopt when none is selected, inserts the header in state
// kReceived, then copies each line, numbered from 1 with nothing delivered, and removes it from
// the cart, all in one transaction.
std::optional<int> PgStorage::saveOrder(const Order& h) {
    return pool_.transaction([&](pg::Connection& c) -> std::optional<int> {
        // The selected lines are locked: a save of the same cart on another server waits, then
        // finds them gone (or the serializable check sends one of the two round again).
        auto lines = all<CartLine>(c.query(std::string(kCartSelect) +
                                               "WHERE c.carino = ?1 AND c.selected = 1 ORDER BY c.sirano FOR UPDATE OF c",
                                           Params::of(h.carino)),
                                   readCartLine<pg::Row>);
        if (lines.empty()) return std::nullopt;
        Params hp = Params::of(h.carino, h.date, static_cast<int>(kReceived));
        hp.addRef(h.deliveryKind).addRef(h.cargoKind).addRef(h.cargoCompany).add(h.message).addRef(h.givenBy);
        int idno = c.query("INSERT INTO customer_order(carino, date, state, delivery_kind, cargo_kind, cargo_company, "
                           "message, note, seller_note, given_by) VALUES(?1,?2,?3,?4,?5,?6,?7,'','',?8) RETURNING idno",
                           hp)
                       .first()
                       .int32(0);
        int lineNo = 0;
        for (auto& l : lines) {
            // ?8 fills both price and first_price, so the ordered price is kept while setLinePrice
            // later changes only price.
            c.query("INSERT INTO order_line(idno, line_no, cart_sirano, stokno, code, name, qty, delivered, price, "
                    "first_price, vat, d1, d2, d3, d4, campaign) VALUES(?1,?2,?3,?4,?5,?6,?7,0,?8,?8,?9,?10,?11,"
                    "?12,?13,?14)",
                    Params::of(idno, ++lineNo, l.sirano, l.stokno, l.code, l.name, l.qty, l.price, l.vat, l.discounts[0],
                               l.discounts[1], l.discounts[2], l.discounts[3], l.campaign));
            // The error carries SQLSTATE 40001, PostgreSQL's serialization-failure code, the same
            // code a serializable conflict yields.
            if (c.query("DELETE FROM cart_line WHERE sirano = ?1", Params::of(l.sirano)).affected() != 1)
                throw pg::Error("cart line vanished during the order", "40001");
        }
        return idno;
    });
}

// ---------------------------------------------------------------- orders

std::vector<Order> PgStorage::orders(int carino) {
    // Newest orders first, by descending idno.
    return all<Order>(q(std::string(kOrderSelect) + "WHERE o.carino = ?1 ORDER BY o.idno DESC", Params::of(carino)),
                      readOrder<pg::Row>);
}

std::optional<Order> PgStorage::order(int idno) {
    return one<Order>(q(std::string(kOrderSelect) + "WHERE o.idno = ?1", Params::of(idno)), readOrder<pg::Row>);
}

// One stock lookup per line; lines whose part no longer exists keep their item as read.
void PgStorage::fillItems(std::vector<OrderLine>& lines) {
    for (auto& l : lines)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
}

std::vector<OrderLine> PgStorage::readOrderLines(std::string_view where, const Params& p) {
    auto out = all<OrderLine>(q(std::string(kOrderLineSelect) + std::string(where), p), readOrderLine<pg::Row>);
    fillItems(out);
    return out;
}

std::vector<OrderLine> PgStorage::orderLines(int idno) {
    return readOrderLines("WHERE ol.idno = ?1 ORDER BY ol.line_no", Params::of(idno));
}

std::vector<OrderLine> PgStorage::balances(int carino) {
    // Open balances only: lines not closed that were ordered beyond what was delivered, oldest
    // orders first.
    return readOrderLines("WHERE o.carino = ?1 AND ol.closed = 0 AND ol.qty > ol.delivered "
                          "ORDER BY o.date, ol.idno, ol.line_no",
                          Params::of(carino));
}

std::vector<OrderLine> PgStorage::orderLinesOf(int carino, int stokno) {
    // A stokno of 0 takes the lines of every part.
    return readOrderLines("WHERE o.carino = ?1 AND (?2 = 0 OR ol.stokno = ?2) ORDER BY o.date DESC, ol.line_no",
                          Params::of(carino, stokno));
}

std::optional<OrderLine> PgStorage::orderLine(int id) {
    auto v = readOrderLines("WHERE ol.id = ?1", Params::of(id));
    if (v.empty()) return std::nullopt;
    return v.front();
}

bool PgStorage::closeBalance(int lineId) {
    // closed = 0 in the WHERE makes a second close of the same line return false.
    return changeOne("UPDATE order_line SET closed = 1 WHERE id = ?1 AND closed = 0", Params::of(lineId));
}

bool PgStorage::setBalance(int lineId, double outstanding) {
    // Sets qty so that qty minus delivered equals the given outstanding amount: with 4 delivered
    // and 6 outstanding, qty becomes 10. Closed lines are left untouched.
    return changeOne("UPDATE order_line SET qty = delivered + ?1 WHERE id = ?2 AND closed = 0",
                     Params::of(outstanding, lineId));
}

bool PgStorage::setLinePrice(int lineId, double price, double discount1) {
    return changeOne("UPDATE order_line SET price = ?1, d1 = ?2 WHERE id = ?3 AND closed = 0",
                     Params::of(price, discount1, lineId));
}

std::vector<Order> PgStorage::ordersBetween(double from, double to, int repId) {
    // from is inclusive and to exclusive; a repId of 0 takes every rep.
    return all<Order>(q(std::string(kOrderSelect) +
                            "WHERE o.date >= ?1 AND o.date < ?2 AND (?3 = 0 OR c.rep_id = ?3) ORDER BY r.name, o.date",
                        Params::of(from, to, repId)),
                      readOrder<pg::Row>);
}

std::vector<OrderLine> PgStorage::orderLinesBetween(double from, double to, int repId) {
    return readOrderLines("WHERE o.date >= ?1 AND o.date < ?2 AND (?3 = 0 OR c.rep_id = ?3) ORDER BY ol.stokno",
                          Params::of(from, to, repId));
}

std::vector<Kind> PgStorage::deliveryKinds() {
    return all<Kind>(q("SELECT id, name FROM delivery_kind ORDER BY id"),
                     [](const pg::Row& r) { return Kind{r.int32(0), r.text(1), {}}; });
}

std::vector<Kind> PgStorage::cargoKinds() {
    return all<Kind>(q("SELECT id, name FROM cargo_kind ORDER BY id"),
                     [](const pg::Row& r) { return Kind{r.int32(0), r.text(1), {}}; });
}

std::vector<Kind> PgStorage::cargoCompanies(int cargoKind) {
    return all<Kind>(q("SELECT id, name, warning FROM cargo_company WHERE kind_id = ?1 ORDER BY name",
                       Params::of(cargoKind)),
                     [](const pg::Row& r) { return Kind{r.int32(0), r.text(1), r.text(2)}; });
}

// ---------------------------------------------------------------- account

std::vector<Movement> PgStorage::movements(int carino) {
    return all<Movement>(q(std::string(kMovementSelect) + "WHERE carino = ?1 ORDER BY date, idno", Params::of(carino)),
                         readMovement<pg::Row>);
}

namespace {
InvoiceLine readInvoiceLine(const pg::Row& r) {
    InvoiceLine l;
    l.id = r.int32(0);
    l.idno = r.int32(1);
    l.stokno = r.int32(2);
    l.qty = r.real(3);
    l.price = r.real(4);
    l.vat = r.int32(5);
    for (int i = 0; i < 4; ++i) l.discounts[static_cast<std::size_t>(i)] = r.real(6 + i);
    return l;
}
}  // namespace

// The movement is read first; an unknown idno returns nullopt before any line is read.
std::optional<Invoice> PgStorage::invoice(int idno) {
    Invoice inv;
    {
        auto r = q("SELECT m.idno, m.carino, m.date, m.due_date, m.type, m.doc_no, m.currency, m.description, "
                   "m.debit, m.credit, COALESCE(r.name,'') FROM movement m "
                   "LEFT JOIN sales_rep r ON r.id = m.rep_id WHERE m.idno = ?1",
                   Params::of(idno));
        if (r.rows() == 0) return std::nullopt;
        inv.movement = readMovement(r.row(0));
        inv.repName = r.row(0).text(10);
    }
    // The day difference is rounded to the nearest whole day: a date of 100 due at 130.6 gives 31.
    inv.dueDays = static_cast<int>(inv.movement.dueDate - inv.movement.date + 0.5);
    inv.lines = all<InvoiceLine>(q("SELECT id, idno, stokno, qty, price, vat, d1, d2, d3, d4 FROM invoice_line "
                                   "WHERE idno = ?1 ORDER BY id",
                                   Params::of(idno)),
                                 readInvoiceLine);
    for (auto& l : inv.lines)
        if (auto s = stock(l.stokno)) l.item = std::move(*s);
    return inv;
}

std::vector<InvoiceLine> PgStorage::invoiceLinesOf(int carino, int stokno) {
    // A carino of 0 takes the lines of every customer; stokno always has to match.
    return all<InvoiceLine>(q("SELECT l.id, l.idno, l.stokno, l.qty, l.price, l.vat, l.d1, l.d2, l.d3, l.d4 "
                              "FROM invoice_line l JOIN movement m ON m.idno = l.idno "
                              "WHERE l.stokno = ?2 AND (?1 = 0 OR m.carino = ?1) ORDER BY m.date, l.id",
                              Params::of(carino, stokno)),
                            readInvoiceLine);
}

std::vector<CollectionEntry> PgStorage::collection(int idno) {
    return all<CollectionEntry>(
        q("SELECT e.idno, e.date, e.due_date, e.kind, e.doc_no, e.description, e.ref, e.amount, "
          "e.card_sirano, m.carino FROM collection_entry e JOIN movement m ON m.idno = e.idno "
          "WHERE e.idno = ?1 ORDER BY e.id",
          Params::of(idno)),
        [](const pg::Row& r) {
            CollectionEntry e;
            e.idno = r.int32(0);
            e.date = r.real(1);
            e.dueDate = r.real(2);
            e.kind = r.text(3);
            e.docNo = r.text(4);
            e.description = r.text(5);
            e.ref = r.text(6);
            e.amount = r.real(7);
            e.cardSirano = r.int32(8);
            e.carino = r.int32(9);
            return e;
        });
}

std::optional<CardPayment> PgStorage::cardPayment(int sirano) {
    return one<CardPayment>(q("SELECT sirano, collection_idno, carino, date, amount, holder, card_masked, auth_code, "
                              "bank, installments FROM card_payment WHERE sirano = ?1",
                              Params::of(sirano)),
                            [](const pg::Row& r) {
                                CardPayment p;
                                p.sirano = r.int32(0);
                                p.collectionIdno = r.int32(1);
                                p.carino = r.int32(2);
                                p.date = r.real(3);
                                p.amount = r.real(4);
                                p.holder = r.text(5);
                                p.cardMasked = r.text(6);
                                p.authCode = r.text(7);
                                p.bank = r.text(8);
                                p.installments = r.int32(9);
                                return p;
                            });
}

// Numbers come from the identity sequences, so payments taken by two servers at once never
// collide (the SQLite store's MAX + 1 is safe only with one writer).
namespace {

// The card payment's collection movement, entry and record, inside the caller's transaction.
int insertCardPayment(pg::Connection& c, const CardPayment& p) {
    // The number is drawn from the sequence before the inserts, so the document number built from
    // it (42 gives POS42) can go into the movement and the entry.
    int sirano = c.query("SELECT nextval(pg_get_serial_sequence('card_payment', 'sirano'))").first().int32(0);
    std::string doc = "POS" + std::to_string(sirano);
    // INSERT … SELECT takes the customer's rep_id along; for an unknown carino it inserts nothing
    // and returns no row.
    auto m = c.query("INSERT INTO movement(carino, date, due_date, type, doc_no, description, debit, credit, rep_id) "
                     "SELECT carino, ?1, ?1, 'Tahsilat', ?2, 'Sanal pos kredi kartı tahsilatı', 0, ?3, rep_id "
                     "FROM customer WHERE carino = ?4 RETURNING idno",
                     Params::of(p.date, doc, p.amount, p.carino));
    if (m.rows() == 0) throw std::invalid_argument("Cari bulunamadı: " + std::to_string(p.carino));
    int movementId = m.first().int32(0);
    c.query("INSERT INTO card_payment(sirano, collection_idno, carino, date, amount, holder, card_masked, "
            "auth_code, bank, installments) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)",
            Params::of(sirano, movementId, p.carino, p.date, p.amount, p.holder, p.cardMasked, p.authCode, p.bank,
                       p.installments));
    // The entry points back at the movement through idno and at the card record through
    // card_sirano.
    c.query("INSERT INTO collection_entry(idno, date, due_date, kind, doc_no, description, ref, amount, "
            "card_sirano) VALUES(?1, ?2, ?2, 'Kredi Kartı', ?3, 'Sanal pos ödemesi', ?4, ?5, ?6)",
            Params::of(movementId, p.date, doc, doc, p.amount, sirano));
    return sirano;
}

}  // namespace

int PgStorage::recordCardPayment(const CardPayment& p) {
    return pool_.transaction([&](pg::Connection& c) { return insertCardPayment(c, p); });
}

void PgStorage::createPendingPayment(const PendingPayment& p) {
    pool_.transaction([&](pg::Connection& c) {
        c.query("INSERT INTO pending_payment(reference, carino, amount, created, expires) VALUES(?1,?2,?3,?4,?5)",
                Params::of(p.reference, p.carino, p.amount, p.created, p.expires));
        return 0;
    });
}

std::optional<Storage::PendingPayment> PgStorage::pendingPayment(const std::string& reference) {
    return one<PendingPayment>(q(kPendingPaymentSelect, Params::of(reference)), readPendingPayment<pg::Row>);
}

// With no payment, only the pending row's state and report are written and no card record is made.
bool PgStorage::settlePendingPayment(const PendingPayment& o, const CardPayment* payment) {
    return pool_.transaction([&](pg::Connection& c) {
        // Only from "pending": of two confirmations of one reference, one settles it (the other
        // waits for the row and then finds it settled, or is run again after a conflict).
        auto r = c.query("UPDATE pending_payment SET state = ?2, settled = ?3, reported_amount = ?4, "
                         "reported_result = ?5 WHERE reference = ?1 AND state = 'pending' RETURNING reference",
                         Params::of(o.reference, o.state, o.settled, o.reportedAmount, o.reportedResult));
        if (r.rows() == 0) return false;
        if (payment) {
            const int sirano = insertCardPayment(c, *payment);
            // The link is set after insertCardPayment because the card number exists only then.
            c.query("UPDATE pending_payment SET card_sirano = ?2 WHERE reference = ?1", Params::of(o.reference, sirano));
        }
        return true;
    });
}

// ---------------------------------------------------------------- notices

std::vector<Announcement> PgStorage::announcements(bool advertisements) {
    // COALESCE makes an announcement without a picture read as an empty blob.
    return all<Announcement>(q("SELECT sira, title, target, COALESCE(jpeg, ''::bytea) FROM announcement "
                               "WHERE is_ad = ?1 ORDER BY sira, id",
                               Params::of(advertisements ? 1 : 0)),
                             [](const pg::Row& r) { return Announcement{r.int32(0), r.text(1), r.text(2), r.blob(3)}; });
}

int PgStorage::announcementCount(bool advertisements) {
    return q("SELECT COUNT(*) FROM announcement WHERE is_ad = ?1", Params::of(advertisements ? 1 : 0)).first().int32(0);
}

std::optional<Picture> PgStorage::banner(int slot) {
    return one<Picture>(q("SELECT mime, bytes FROM banner WHERE slot = ?1", Params::of(slot)),
                        [](const pg::Row& r) { return Picture{r.text(0), r.blob(1)}; });
}

std::string PgStorage::setting(const std::string& key) {
    auto r = q("SELECT value FROM meta WHERE key = ?1", Params::of(key));
    // A missing key gives an empty string, the same as a key stored with an empty value.
    return r.rows() ? r.row(0).text(0) : std::string();
}

int PgStorage::storeMessage(const OutboxMessage& m) {
    // The creation time is taken by nowAsDays when the call is made, before the transaction
    // starts.
    Params p = Params::of(m.kind, m.computerId, m.subject, m.body, nowAsDays());
    return pool_.transaction([&](pg::Connection& c) {
        return c
            .query("INSERT INTO outbox(kind, computer_id, subject, body, created) VALUES(?1,?2,?3,?4,?5) RETURNING id",
                   p)
            .first()
            .int32(0);
    });
}

}  // namespace server
