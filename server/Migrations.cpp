#include "server/Migrations.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "server/Sql.h"

namespace server {

namespace {
struct File {
    const char* name;
    const char* sql;
};
const File kFiles[] = {
#include "MigrationFiles.inc"
};
}  // namespace

std::vector<Migration> migrationsFor(std::string_view dialect) {
    std::vector<Migration> out;
    for (const File& f : kFiles) {
        std::string_view n = f.name;
        auto underscore = n.find('_');
        if (underscore == std::string_view::npos || underscore == 0)
            throw std::logic_error("migration file without a number: " + std::string(n));
        int version = std::atoi(std::string(n.substr(0, underscore)).c_str());
        std::string_view stem = n.substr(0, n.size() - 4);  // without ".sql"
        auto dot = stem.rfind('.');
        std::string_view fileDialect = dot == std::string_view::npos ? std::string_view() : stem.substr(dot + 1);
        if (!fileDialect.empty() && fileDialect != dialect) continue;
        out.push_back({version, std::string(n), f.sql});
    }
    std::sort(out.begin(), out.end(), [](const Migration& a, const Migration& b) { return a.version < b.version; });
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].version == out[i - 1].version)
            throw std::logic_error("two migrations numbered " + std::to_string(out[i].version) + ": " +
                                   out[i - 1].name + ", " + out[i].name);
    return out;
}

namespace {

// How many rows point at a row that is not there.
long long foreignKeyViolations(sql::Connection& db) {
    auto q = db.prepare("PRAGMA foreign_key_check");
    long long n = 0;
    while (q.step()) ++n;
    return n;
}

}  // namespace

void migrateSqlite(sql::Connection& db) {
    db.exec("CREATE TABLE IF NOT EXISTS schema_migration(version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // A migration may build a table again (a new one filled, the old one dropped, the new one
    // renamed), which foreign keys refuse half-way: they are off while migrations run, and a
    // migration that leaves more rows pointing at nothing than it found is rolled back.
    bool keysOn = false;
    {
        auto q = db.prepare("PRAGMA foreign_keys");
        keysOn = q.step() && q.int32(0) != 0;
    }
    db.exec("PRAGMA foreign_keys=OFF");
    struct Restore {
        sql::Connection& db;
        bool on;
        ~Restore() {
            try {
                if (on) db.exec("PRAGMA foreign_keys=ON");
            } catch (...) {
            }
        }
    } restore{db, keysOn};
    long long violations = -1;  // counted once a migration is about to run
    for (const Migration& m : migrationsFor("sqlite")) {
        sql::Transaction t(db);  // BEGIN IMMEDIATE: a second process waits, then sees it applied
        auto q = db.prepare("SELECT 1 FROM schema_migration WHERE version = ?1");
        q.bind(1, m.version);
        bool applied = q.step();
        q.reset();
        if (applied) continue;
        if (violations < 0) violations = foreignKeyViolations(db);
        db.exec(m.sql);
        long long after = foreignKeyViolations(db);
        if (after > violations)
            throw std::runtime_error("migration " + m.name + " leaves " + std::to_string(after - violations) +
                                     " rows pointing at rows that are not there");
        violations = after;
        auto ins = db.prepare("INSERT INTO schema_migration(version, name) VALUES(?1, ?2)");
        ins.bindAll(m.version, m.name);
        ins.run();
        t.commit();
    }
}

}  // namespace server
