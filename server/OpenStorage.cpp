/*
 * Picks the store from the --db text: when pg::isConnectionString accepts it, a pooled PostgreSQL
 * store and the PostgreSQL demo fill; any other text is taken as an SQLite file path for both.
 */
#include "server/OpenStorage.h"

#include "server/PgDemo.h"
#include "server/PgStorage.h"
#include "server/Pq.h"
#include "server/SqliteStorage.h"

namespace server {

bool isPostgresDb(const std::string& db) { return pg::isConnectionString(db); }

std::unique_ptr<Storage> openStorage(const std::string& db, int poolSize) {
    if (isPostgresDb(db)) return std::make_unique<PgStorage>(db, poolSize);
    return std::make_unique<SqliteStorage>(db);
}

DemoResult generateDemo(const std::string& db, const DemoOptions& options) {
    return isPostgresDb(db) ? generatePgDemoData(db, options) : generateDemoData(db, options);
}

}  // namespace server
