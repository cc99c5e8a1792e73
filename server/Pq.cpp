/*
 * Wraps libpq for the server. Parameter lists are built as text or binary values. Results are read
 * row by row with number, text and bytea conversions. Each connection prepares every distinct SQL
 * text once and caches the statement name. A bounded pool hands connections out and takes them
 * back. Storage code calls Pool::query, which leases a connection, runs the statement through
 * Connection::query and Connection::run, and retries once when the connection was lost. Every
 * libpq failure is thrown as an Error carrying the SQLSTATE, so callers can tell kinds of failure
 * apart.
 */
#include "server/Pq.h"

#include <libpq-fe.h>

#include <charconv>
#include <random>
#include <thread>

namespace server::pg {

namespace {

// Prefers the result's message, falls back to the connection's message, and trims the trailing
// newlines and spaces libpq appends.
std::string errorOf(const PGresult* r, pg_conn* c) {
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    std::string s = (m && *m) ? m : (c ? PQerrorMessage(c) : "no connection");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The SQLSTATE is empty when there is no result or libpq reported none, as when the connection
// itself failed.
[[noreturn]] void fail(const PGresult* r, pg_conn* c, std::string_view what) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    throw Error(std::string(what) + ": " + errorOf(r, c), state ? state : "");
}

// Returns -1 for any non-hex character so blob() can reject malformed bytea text.
int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

// Recognises only URIs and key=value strings that begin with host= or dbname=; "user=x host=y" is
// not recognised because it starts with user=.
bool isConnectionString(std::string_view db) {
    auto starts = [&](std::string_view p) { return db.substr(0, p.size()) == p; };
    return starts("postgresql://") || starts("postgres://") || starts("host=") || starts("dbname=");
}

// Turns ?1, ?2 placeholders into PostgreSQL's $1, $2, leaving text inside single or double quotes
// untouched: "a = ?1 AND b = '?2'" becomes "a = $1 AND b = '?2'". Only the ? is replaced and the
// digits are copied as they are. A ? not followed by a digit is kept.
std::string dollarParameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char ch = sql[i];
        if (quote) {
            if (ch == quote) quote = 0;  // a doubled quote closes and reopens: same result
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            ch = '$';
        }
        out += ch;
    }
    return out;
}

// ---------------------------------------------------------------- parameters

Params& Params::add(std::int64_t v) {
    // Integers are sent as decimal text. The three vectors grow together, so each holds one entry
    // per parameter.
    values_.push_back(std::to_string(v));
    isNull_.push_back(0);
    binary_.push_back(0);
    return *this;
}

Params& Params::add(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    values_.emplace_back(buf, r.ptr);
    isNull_.push_back(0);
    binary_.push_back(0);
    return *this;
}

Params& Params::add(std::string_view v) {
    // Text parameters travel NUL-terminated; a NUL inside would cut the value silently.
    if (v.find('\0') != std::string_view::npos) throw std::invalid_argument("Metin NUL karakteri içeremez");
    values_.emplace_back(v);
    isNull_.push_back(0);
    binary_.push_back(0);
    return *this;
}

// Blob bytes are sent in binary format with an explicit length, so embedded NULs survive, unlike
// text parameters.
Params& Params::addBlob(std::string_view bytes) {
    values_.emplace_back(bytes);
    isNull_.push_back(0);
    binary_.push_back(1);
    return *this;
}

// A null keeps an empty string so the vectors stay aligned; run() passes nullptr for it.
Params& Params::addNull() {
    values_.emplace_back();
    isNull_.push_back(1);
    binary_.push_back(0);
    return *this;
}

// ---------------------------------------------------------------- results

Result::~Result() { PQclear(r_); }

// Frees the current result before taking the other's, and leaves the source holding null so its
// destructor frees nothing twice.
Result& Result::operator=(Result&& o) noexcept {
    if (this != &o) {
        PQclear(r_);
        r_ = std::exchange(o.r_, nullptr);
    }
    return *this;
}

// A default-constructed or moved-from Result reports zero rows and columns.
int Result::rows() const { return r_ ? PQntuples(r_) : 0; }
int Result::columns() const { return r_ ? PQnfields(r_) : 0; }

// PQcmdTuples gives the count as text. It is empty for statements that report no count, and that
// reads as 0.
int Result::affected() const {
    const char* n = r_ ? PQcmdTuples(r_) : "";
    return (n && *n) ? std::atoi(n) : 0;
}

// Throws instead of reading row 0 of an empty result.
Row Result::first() const {
    if (rows() == 0) throw Error("query returned no row");
    return row(0);
}

bool Row::isNull(int col) const { return PQgetisnull(r_->handle(), row_, col) != 0; }

// An empty field, which is also how NULL reads, gives 0. from_chars stops at the first non-digit,
// so "12.7" reads as 12. The real() fallback is taken only when no integer parses at the start.
std::int64_t Row::int64(int col) const {
    const char* p = PQgetvalue(r_->handle(), row_, col);
    int len = PQgetlength(r_->handle(), row_, col);
    std::int64_t v = 0;
    if (len == 0) return 0;
    auto res = std::from_chars(p, p + len, v);
    if (res.ec != std::errc()) {
        // A numeric result (SUM of integers) may come with a fraction part.
        double d = real(col);
        return static_cast<std::int64_t>(d);
    }
    return v;
}

// Throws on text that does not begin with a number; an empty field gives 0.
double Row::real(int col) const {
    const char* p = PQgetvalue(r_->handle(), row_, col);
    int len = PQgetlength(r_->handle(), row_, col);
    double v = 0;
    if (len == 0) return 0;
    auto res = std::from_chars(p, p + len, v);
    if (res.ec != std::errc()) throw Error(std::string("not a number: ") + std::string(p, static_cast<std::size_t>(len)));
    return v;
}

// The view points into the result's storage and is valid only while that Result lives.
std::string_view Row::textView(int col) const {
    return std::string_view(PQgetvalue(r_->handle(), row_, col), static_cast<std::size_t>(PQgetlength(r_->handle(), row_, col)));
}

std::string Row::text(int col) const {
    return std::string(PQgetvalue(r_->handle(), row_, col), static_cast<std::size_t>(PQgetlength(r_->handle(), row_, col)));
}

// Decodes PostgreSQL's hex output (\x followed by two hex digits per byte) directly. Any other
// form goes through PQunescapeBytea, whose buffer is copied and then freed.
std::string Row::blob(int col) const {
    const char* p = PQgetvalue(r_->handle(), row_, col);
    int len = PQgetlength(r_->handle(), row_, col);
    std::string out;
    if (len >= 2 && p[0] == '\\' && p[1] == 'x') {
        out.reserve(static_cast<std::size_t>(len - 2) / 2);
        for (int i = 2; i + 1 < len; i += 2) {
            int hi = hexValue(p[i]), lo = hexValue(p[i + 1]);
            if (hi < 0 || lo < 0) throw Error("bad bytea text");
            out += static_cast<char>(hi * 16 + lo);
        }
        return out;
    }
    std::size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
    if (!raw) throw Error("bad bytea text");
    out.assign(reinterpret_cast<char*>(raw), n);
    PQfreemem(raw);
    return out;
}

// ---------------------------------------------------------------- connection

Connection::Connection(const std::string& conninfo) {
    // On failure the message is copied before PQfinish frees the half-open handle, so neither the
    // handle nor the message is lost.
    c_ = PQconnectdb(conninfo.c_str());
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
        std::string msg = c_ ? PQerrorMessage(c_) : "out of memory";
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        PQfinish(c_);
        c_ = nullptr;
        throw Error("PostgreSQL bağlantısı kurulamadı: " + msg);
    }
    // Quiet notices (IF NOT EXISTS ...), UTF-8 text, and no statement waits forever on a lock.
    exec("SET client_min_messages = warning; SET client_encoding = 'UTF8'; SET lock_timeout = '30s'");
}

Connection::~Connection() { PQfinish(c_); }

// Runs plain SQL with no parameters, possibly several statements separated by semicolons; it is
// used for session settings and ROLLBACK.
void Connection::exec(std::string_view sqlText) {
    std::string s(sqlText);
    Result r(PQexec(c_, s.c_str()));
    auto st = PQresultStatus(r.handle());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r.handle(), c_, "sql");
}

// The first time an SQL text is seen on this connection, it is prepared under the name k1, k2,
// ..., numbered by the cache size, and later calls reuse that name. The cache key is the text
// before the ? translation. The cache is per connection because prepared statements live only in
// their session.
Result Connection::query(std::string_view sqlText, const Params& p) {
    std::string key(sqlText);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        std::string name = "k" + std::to_string(prepared_.size() + 1);
        std::string text = dollarParameters(sqlText);
        Result r(PQprepare(c_, name.c_str(), text.c_str(), 0, nullptr));
        if (PQresultStatus(r.handle()) != PGRES_COMMAND_OK) fail(r.handle(), c_, "prepare");
        it = prepared_.emplace(std::move(key), std::move(name)).first;
    }
    return run(&it->second, nullptr, p);
}

// Sends the text unprepared, so the server plans it for these exact values on every call.
Result Connection::queryPlannedEachTime(std::string_view sqlText, const Params& p) {
    std::string text = dollarParameters(sqlText);
    return run(nullptr, &text, p);
}

// Exactly one of name and text is used. A name selects PQexecPrepared; otherwise PQexecParams runs
// with parameter types left to the server. Results come back as text.
Result Connection::run(const std::string* name, const std::string* text, const Params& p) {
    std::vector<const char*> values(p.size());
    std::vector<int> lengths(p.size()), formats(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        values[i] = p.isNull_[i] ? nullptr : p.values_[i].c_str();
        lengths[i] = static_cast<int>(p.values_[i].size());
        formats[i] = p.binary_[i];
    }
    Result r(name ? PQexecPrepared(c_, name->c_str(), static_cast<int>(p.size()), values.data(), lengths.data(),
                                   formats.data(), 0)
                  : PQexecParams(c_, text->c_str(), static_cast<int>(p.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), 0));
    auto st = PQresultStatus(r.handle());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(r.handle(), c_, "sql");
    return r;
}

// Starts COPY, lets feed push bytes through the callback, batches them into chunks of just over 1
// MiB, then ends the copy and checks every result.
void Connection::copyIn(const std::string& copySql,
                        const std::function<void(const std::function<void(std::string_view)>&)>& feed) {
    {
        Result r(PQexec(c_, copySql.c_str()));
        if (PQresultStatus(r.handle()) != PGRES_COPY_IN) fail(r.handle(), c_, "copy");
    }
    std::string buffer;
    auto flush = [&] {
        if (!buffer.empty() && PQputCopyData(c_, buffer.data(), static_cast<int>(buffer.size())) != 1)
            throw Error("copy: " + std::string(PQerrorMessage(c_)));
        buffer.clear();
    };
    try {
        feed([&](std::string_view bytes) {
            buffer.append(bytes);
            if (buffer.size() > (1u << 20)) flush();
        });
        flush();
    } catch (...) {
        PQputCopyEnd(c_, "cancelled");
        while (PGresult* r = PQgetResult(c_)) PQclear(r);
        throw;
    }
    if (PQputCopyEnd(c_, nullptr) != 1) throw Error("copy: " + std::string(PQerrorMessage(c_)));
    Result last;
    // The first non-OK result is owned by a Result and the remaining results are drained before
    // throwing.
    while (PGresult* r = PQgetResult(c_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            Result bad(r);
            while (PGresult* more = PQgetResult(c_)) PQclear(more);
            fail(bad.handle(), c_, "copy");
        }
        PQclear(r);
    }
}

bool Connection::healthy() const { return c_ && PQstatus(c_) == CONNECTION_OK; }
// Any status other than idle, an aborted transaction included, counts as being in a transaction.
bool Connection::inTransaction() const { return c_ && PQtransactionStatus(c_) != PQTRANS_IDLE; }

// ---------------------------------------------------------------- pool

Pool::Pool(std::string conninfo, int maxSize) : conninfo_(std::move(conninfo)), maxSize_(std::max(1, maxSize)) {
    // Fail at start, not on the first call, when the database cannot be reached.
    auto first = acquire();
}

Pool::~Pool() = default;

// Waits until a connection is idle or fewer than maxSize_ are open, and reuses the most recently
// returned idle one. Otherwise open_ is counted before connecting outside the lock, so concurrent
// callers cannot exceed the limit. The count is undone, with a wakeup, if connecting fails.
Pool::Lease Pool::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < maxSize_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
    }
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<Connection>(conninfo_));
    } catch (...) {
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    // A broken connection or one left inside a transaction is closed, not reused.
    bool keep = c->healthy() && !c->inTransaction();
    // The connection is closed before the lock is taken, so other threads are not blocked while it
    // shuts down.
    if (!keep) c.reset();
    std::lock_guard lock(mutex_);
    if (keep)
        idle_.push_back(std::move(c));
    else
        --open_;
    freed_.notify_one();
}

// A lost connection gets one retry on a new lease. An error on a healthy connection, any other
// kind of error, and a second failure are all rethrown.
Result Pool::query(std::string_view sqlText, const Params& params) {
    for (int attempt = 1;; ++attempt) {
        Lease c = acquire();
        try {
            return c->query(sqlText, params);
        } catch (const Error& e) {
            if (attempt >= 2 || c->healthy() || !e.connectionLost()) throw;
        }
    }
}

Result Pool::queryPlannedEachTime(std::string_view sqlText, const Params& params) {
    for (int attempt = 1;; ++attempt) {
        Lease c = acquire();
        try {
            return c->queryPlannedEachTime(sqlText, params);
        } catch (const Error& e) {
            if (attempt >= 2 || c->healthy() || !e.connectionLost()) throw;
        }
    }
}

// Swallows any error from ROLLBACK so it can run on cleanup paths; a broken connection is left for
// giveBack to discard.
void Pool::rollback(Connection& c) {
    try {
        if (c.healthy()) c.exec("ROLLBACK");
    } catch (...) {
    }
}

// Sleeps a random 1 ms up to a ceiling that doubles with each attempt and is capped at 50. Attempt
// 1 gives 1–2 ms, attempt 3 gives 1–8 ms, and attempt 6 or later gives 1–50 ms. The randomness
// keeps servers retrying the same conflict from waking together.
void Pool::backOff(int attempt) {
    // A generator per thread, so threads never share its state.
    thread_local std::minstd_rand rng(std::random_device{}());
    int ceiling = std::min(50, 1 << std::min(attempt, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + static_cast<int>(rng() % static_cast<unsigned>(ceiling))));
}

}  // namespace server::pg
