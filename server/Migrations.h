#pragma once
// The schema's numbered migrations, from server/migrations/NNNN_name[.dialect].sql: a file
// without a dialect serves both stores, NNNN_name.sqlite.sql and NNNN_name.postgresql.sql serve
// one. Each store records what it applied in its schema_migration table and applies the rest in
// order at start.

#include <string>
#include <string_view>
#include <vector>

namespace server {

namespace sql {
class Connection;
}

struct Migration {
    int version = 0;
    std::string name;  // the file name
    std::string sql;
};

// The migrations of "sqlite" or "postgresql", in version order.
std::vector<Migration> migrationsFor(std::string_view dialect);

// Brings an SQLite database up to the newest schema; each migration is one transaction.
void migrateSqlite(sql::Connection& db);

}  // namespace server
