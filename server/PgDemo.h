#pragma once
// Demo data for a PostgreSQL database: the same generator as for SQLite writes a temporary
// SQLite file, whose tables are then copied (COPY) into the empty PostgreSQL database in one
// transaction, so a fill that stops half-way leaves the database empty.

#include <string>

#include "server/DemoData.h"

namespace server {

DemoResult generatePgDemoData(const std::string& conninfo, const DemoOptions& options);

// The same from an SQLite demo database already made (a benchmark's large one, say); the file
// is only read.
DemoResult copyDemoIntoPg(const std::string& sqlitePath, const std::string& conninfo);

}  // namespace server
