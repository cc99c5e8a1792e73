#pragma once
// The store the server tests run against: SQLite files by default, PostgreSQL when CTest runs the
// same test program as its "_pg" variant (KORVEL_TEST_STORE=postgresql). The private PostgreSQL
// cluster is started by the postgres_cluster fixture, which leaves its connection string in the
// file KORVEL_PG_CONNINFO_FILE names; each store here is a fresh database in that cluster.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/DemoData.h"
#include "server/OpenStorage.h"
#include "server/Pq.h"
#include "server/Sql.h"
#include "server/Storage.h"

namespace teststore {

inline bool postgres() {
    const char* s = std::getenv("KORVEL_TEST_STORE");
    return s && std::string(s) == "postgresql";
}

// The cluster's connection string without a database name; throws with the reason when the
// cluster is not there (the tests then fail, they are not skipped).
inline std::string clusterConninfo() {
    const char* file = std::getenv("KORVEL_PG_CONNINFO_FILE");
    if (!file) throw std::runtime_error("KORVEL_PG_CONNINFO_FILE is not set: run the PostgreSQL tests through CTest");
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || line.empty())
        throw std::runtime_error(std::string("the private PostgreSQL cluster is not running (no connection string in ") +
                                 file + "); see the postgres_cluster_start test's output");
    return line;
}

// Runs plain SQL (?1-style parameters) on a store's database, for what a test checks behind the
// storage's back.
class Sql {
public:
    explicit Sql(const std::string& db) {
        if (server::isPostgresDb(db))
            pg_ = std::make_unique<server::pg::Connection>(db);
        else
            lite_ = std::make_unique<server::sql::Connection>(db);
    }
    void exec(const std::string& text) {
        if (pg_)
            pg_->exec(text);
        else
            lite_->exec(text);
    }
    // Every row of the answer, each column as text.
    std::vector<std::vector<std::string>> rows(const std::string& text, const std::vector<std::string>& params = {}) {
        std::vector<std::vector<std::string>> out;
        if (pg_) {
            server::pg::Params p;
            for (auto& v : params) p.add(v);
            auto r = pg_->query(text, p);
            for (int i = 0; i < r.rows(); ++i) {
                std::vector<std::string> row;
                for (int c = 0; c < r.columns(); ++c) row.push_back(r.row(i).text(c));
                out.push_back(std::move(row));
            }
        } else {
            auto q = lite_->prepare(text);
            for (std::size_t i = 0; i < params.size(); ++i) q.bind(static_cast<int>(i) + 1, params[i]);
            while (q.step()) {
                std::vector<std::string> row;
                for (int c = 0; c < q.columns(); ++c) row.push_back(q.text(c));
                out.push_back(std::move(row));
            }
        }
        return out;
    }
    std::string first(const std::string& text, const std::vector<std::string>& params = {}) {
        auto r = rows(text, params);
        if (r.empty() || r[0].empty()) throw std::runtime_error("no row: " + text);
        return r[0][0];
    }

private:
    std::unique_ptr<server::pg::Connection> pg_;
    std::unique_ptr<server::sql::Connection> lite_;
};

// A demo database of the test's store kind, removed again by drop().
struct DemoDb {
    std::string db;  // the --db argument: a file path or a connection string
    std::filesystem::path dir;
    std::string pgName;

    std::unique_ptr<server::Storage> open() const { return server::openStorage(db, 8); }
    void drop() {
        if (!pgName.empty()) {
            server::pg::Connection admin(clusterConninfo() + " dbname=postgres");
            admin.exec("DROP DATABASE IF EXISTS " + pgName + " WITH (FORCE)");
            pgName.clear();
        }
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            dir.clear();
        }
    }
};

// An empty database of the test's store kind (no schema yet).
inline DemoDb emptyDb(const std::string& tag) {
    DemoDb d;
    if (!postgres()) {
        char tmpl[] = "/tmp/korvel-store-XXXXXX";
        d.dir = mkdtemp(tmpl);
        d.db = (d.dir / (tag + ".db")).string();
        return d;
    }
    static std::atomic<int> counter{0};
    d.pgName = "korvel_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    server::pg::Connection admin(clusterConninfo() + " dbname=postgres");
    admin.exec("DROP DATABASE IF EXISTS " + d.pgName + " WITH (FORCE)");
    admin.exec("CREATE DATABASE " + d.pgName);
    d.db = clusterConninfo() + " dbname=" + d.pgName;
    return d;
}

// A database filled with the demo data.
inline DemoDb demoDb(const std::string& tag, const server::DemoOptions& o) {
    DemoDb d = emptyDb(tag);
    if (!server::generateDemo(d.db, o).created) throw std::runtime_error("demo data not created in " + d.db);
    return d;
}

}  // namespace teststore
