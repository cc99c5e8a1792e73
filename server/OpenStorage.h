#pragma once
// The server's database by its --db argument: a PostgreSQL connection string (postgresql://...,
// postgres://..., or key=value text beginning with host= or dbname=) or an SQLite file path.

#include <memory>
#include <string>

#include "server/DemoData.h"
#include "server/Storage.h"

namespace server {

bool isPostgresDb(const std::string& db);

// Opens the store and brings its schema up to date. `poolSize`: PostgreSQL connections at most.
std::unique_ptr<Storage> openStorage(const std::string& db, int poolSize = 16);

// Fills an empty database of either kind with the demo data.
DemoResult generateDemo(const std::string& db, const DemoOptions& options);

}  // namespace server
