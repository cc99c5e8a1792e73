#pragma once
// A thin layer over libpq: connections with their prepared statements, results read as text,
// a pool shared by the server's threads, and transactions that are retried when PostgreSQL
// reports a serialization failure or a deadlock.
//
// Statements are written with SQLite-style positional parameters (?1, ?2 ...) and turned into
// PostgreSQL's $1, $2 ... when prepared, so one text can serve both stores.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server::pg {

class Error : public std::runtime_error {
public:
    Error(const std::string& what, std::string sqlstate = {})
        : std::runtime_error(what), sqlstate_(std::move(sqlstate)) {}
    const std::string& sqlstate() const { return sqlstate_; }
    // Serialization failure or deadlock: the transaction may be run again from its start.
    bool retryable() const { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }
    // The connection is gone (or never came): no SQLSTATE, or class 08.
    bool connectionLost() const { return sqlstate_.empty() || sqlstate_.rfind("08", 0) == 0 || sqlstate_ == "57P01"; }

private:
    std::string sqlstate_;
};

// True for the connection strings this store accepts: postgresql:// and postgres:// URIs and
// key=value strings that begin with host= or dbname=.
bool isConnectionString(std::string_view db);

// Turns ?N into $N outside quoted text and identifiers.
std::string dollarParameters(std::string_view sql);

// Parameters as text (or binary for blobs); a null is sent as SQL NULL.
class Params {
public:
    Params() = default;
    template <class... T>
    static Params of(const T&... v) {
        Params p;
        (p.add(v), ...);
        return p;
    }
    Params& add(int v) { return add(static_cast<std::int64_t>(v)); }
    Params& add(std::int64_t v);
    Params& add(double v);
    Params& add(std::string_view v);
    Params& add(const std::string& v) { return add(std::string_view(v)); }
    Params& add(const char* v) { return add(std::string_view(v)); }
    Params& addBlob(std::string_view bytes);
    Params& addNull();
    // A reference: 0 or less is stored as NULL.
    Params& addRef(int v) { return v > 0 ? add(v) : addNull(); }

    std::size_t size() const { return values_.size(); }

private:
    friend class Connection;
    std::vector<std::string> values_;
    std::vector<char> isNull_, binary_;
};

class Result;

class Row {
public:
    Row(const Result& r, int row) : r_(&r), row_(row) {}
    bool isNull(int col) const;
    std::int64_t int64(int col) const;
    int int32(int col) const { return static_cast<int>(int64(col)); }
    double real(int col) const;
    std::string text(int col) const;
    std::string_view textView(int col) const;
    std::string blob(int col) const;  // bytea

private:
    const Result* r_;
    int row_;
};

class Result {
public:
    explicit Result(pg_result* r = nullptr) : r_(r) {}
    ~Result();
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Result& operator=(Result&& o) noexcept;
    Result(const Result&) = delete;

    int rows() const;
    int columns() const;
    int affected() const;  // rows changed by INSERT/UPDATE/DELETE
    Row row(int i) const { return Row(*this, i); }
    Row first() const;  // throws when there is no row
    pg_result* handle() const { return r_; }

private:
    pg_result* r_;
};

class Connection {
public:
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One or more statements without parameters.
    void exec(std::string_view sql);
    // A statement with parameters, prepared once per connection and kept.
    Result query(std::string_view sql, const Params& params = {});
    // A statement planned for these very values each time: for queries whose best plan depends
    // on them (a LIKE pattern decides whether the trigram index or the key order is cheaper),
    // which a kept generic plan would get wrong.
    Result queryPlannedEachTime(std::string_view sql, const Params& params);
    // COPY table(columns) FROM STDIN in text format; `feed` writes rows through put() until done.
    void copyIn(const std::string& copySql, const std::function<void(const std::function<void(std::string_view)>&)>& feed);
    bool healthy() const;
    bool inTransaction() const;

private:
    Result run(const std::string* name, const std::string* text, const Params& p);
    pg_conn* c_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
};

// Connections to one database, shared by threads; at most `maxSize` open at once.
class Pool {
public:
    Pool(std::string conninfo, int maxSize);
    ~Pool();

    class Lease {
    public:
        Lease(Pool& p, std::unique_ptr<Connection> c) : pool_(&p), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) {}
        Lease(const Lease&) = delete;
        ~Lease() {
            if (c_) pool_->giveBack(std::move(c_));
        }
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
    };

    Lease acquire();
    const std::string& conninfo() const { return conninfo_; }

    // One statement outside a transaction; run once more on a fresh connection when the
    // connection it had turned out to be lost (the database restarted, say).
    Result query(std::string_view sql, const Params& params = {});
    Result queryPlannedEachTime(std::string_view sql, const Params& params);

    // Runs `work(connection)` in one SERIALIZABLE transaction and commits it; runs it again from
    // the start after a serialization failure or deadlock. `work` must do nothing but database
    // work (it may run more than once). Other errors roll back and propagate.
    template <class F>
    auto transaction(F&& work) -> std::invoke_result_t<F&, Connection&> {
        for (int attempt = 1;; ++attempt) {
            Lease c = acquire();
            try {
                c->exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
                if constexpr (std::is_void_v<std::invoke_result_t<F&, Connection&>>) {
                    work(*c);
                    c->exec("COMMIT");
                    return;
                } else {
                    auto r = work(*c);
                    c->exec("COMMIT");
                    return r;
                }
            } catch (const Error& e) {
                rollback(*c);
                if (!e.retryable() || attempt >= kMaxAttempts) throw;
                backOff(attempt);
            } catch (...) {
                rollback(*c);
                throw;
            }
        }
    }

    static constexpr int kMaxAttempts = 30;

private:
    void giveBack(std::unique_ptr<Connection> c);
    static void rollback(Connection& c);
    static void backOff(int attempt);

    std::string conninfo_;
    int maxSize_;
    int open_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server::pg
