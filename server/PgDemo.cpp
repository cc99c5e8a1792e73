/*
 * Fills an empty PostgreSQL database with demo data by reading an SQLite demo file and streaming
 * each listed table into PostgreSQL in COPY's text format. fillFrom migrates the schema first.
 * Then, in one transaction under an advisory lock, it leaves a database that already has parts or
 * users untouched and only after that asks its callback for the SQLite path, so the generator runs
 * only for an empty database. Secondary indexes are dropped before the copy and rebuilt after it,
 * identity sequences are moved past the copied keys, and any failure rolls back and rethrows.
 * generatePgDemoData generates into a temporary folder that it removes afterwards; copyDemoIntoPg
 * reads an existing file.
 */
#include "server/PgDemo.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "server/PgStorage.h"
#include "server/Pq.h"
#include "server/Sql.h"

namespace server {

namespace {
// Referenced tables before those that refer to them.
const char* const kTables[] = {"meta", "sales_rep", "customer", "app_user", "computer", "brand", "vehicle_model",
                               "stock_group", "stock", "barcode", "picture", "delivery_kind", "cargo_kind",
                               "cargo_company", "cart_line", "customer_order", "order_line", "movement",
                               "invoice_line", "collection_entry", "card_payment", "pending_payment", "announcement",
                               "banner", "outbox"};

// Advisory-lock key for the demo fill; it differs from the migration lock's key, so the fill and
// PgStorage::migrate never wait on each other's lock.
constexpr long long kDemoLock = 0x4B6F7276'0002LL;

// Escapes a value for COPY's text format, where a tab separates columns, a newline ends a row and
// a backslash starts an escape; without it, a note holding a tab would shift every later column of
// its row.
void appendText(std::string& out, std::string_view s) {
    for (char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += ch;
        }
    }
}

// Writes the bytes in bytea hex form, two lowercase digits per byte: bytes 0x3F 0xA0 arrive in
// PostgreSQL as \x3fa0 once COPY has unescaped the doubled backslash.
void appendBytea(std::string& out, std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    out += "\\\\x";  // COPY text unescapes this to \x, bytea's hex form
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
}

struct Column {
    std::string name, type;
};

// Lists the SQLite table's columns in declaration order, with declared types upper-cased so that a
// column declared as integer still matches the INTEGER test in copyTable; a table that does not
// exist yields an empty list.
std::vector<Column> columnsOf(sql::Connection& db, const std::string& table) {
    std::vector<Column> out;
    auto q = db.prepare("SELECT name, upper(type) FROM pragma_table_info(?1) ORDER BY cid");
    q.bind(1, table);
    while (q.step()) out.push_back({q.text(0), q.text(1)});
    return out;
}

// Uses the SQLite column list for both the SELECT and the COPY, so the PostgreSQL table must have
// columns of the same names. Values are converted by the column's declared SQLite type, not by the
// type of each stored value.
void copyTable(sql::Connection& from, pg::Connection& to, const std::string& table) {
    auto cols = columnsOf(from, table);
    // An empty column list means the source file lacks a table named in kTables, so the whole fill
    // stops before writing it.
    if (cols.empty()) throw std::runtime_error("demo: table missing: " + table);
    std::string list;
    for (auto& c : cols) list += (list.empty() ? "" : ", ") + c.name;
    auto q = from.prepare("SELECT " + list + " FROM " + table);
    to.copyIn("COPY " + table + "(" + list + ") FROM STDIN", [&](const std::function<void(std::string_view)>& put) {
        std::string line;
        char num[64];
        while (q.step()) {
            line.clear();
            for (std::size_t i = 0; i < cols.size(); ++i) {
                int col = static_cast<int>(i);
                if (i) line += '\t';
                if (q.isNull(col)) {
                    // \N is COPY text's null marker; a null written as nothing would load as an
                    // empty string, or fail in a numeric column.
                    line += "\\N";
                } else if (cols[i].type == "INTEGER") {
                    line += std::to_string(q.int64(col));
                } else if (cols[i].type == "REAL") {
                    // to_chars without a precision writes the shortest text that reads back to the
                    // same double, so REAL values cross without rounding; 64 bytes holds any
                    // double.
                    auto r = std::to_chars(num, num + sizeof num, q.real(col));
                    line.append(num, r.ptr);
                } else if (cols[i].type == "BLOB") {
                    appendBytea(line, q.blob(col));
                } else {
                    // Every other declared type, TEXT or none at all, goes across as escaped text.
                    appendText(line, q.text(col));
                }
            }
            line += '\n';
            // One put per row, the line including its final newline.
            put(line);
        }
    });
}

// Fills the database from the SQLite file `makeSource` gives (called only when the database is
// empty), in one transaction under an advisory lock.
DemoResult fillFrom(const std::string& conninfo, const std::function<std::string(DemoResult&)>& makeSource) {
    auto started = std::chrono::steady_clock::now();
    DemoResult result;
    pg::Connection pgc(conninfo);
    // Migration runs in its own transaction before BEGIN, so the tables to fill exist even on a
    // brand-new database.
    PgStorage::migrate(pgc);
    pgc.exec("BEGIN");
    try {
        // Two servers started with --demo at once: the second waits and then finds the data.
        pgc.query("SELECT pg_advisory_xact_lock(?1)", pg::Params::of(static_cast<std::int64_t>(kDemoLock)));
        // Any part or user means the database is already filled or in use. It is left as it is,
        // created stays false, seconds is not measured and only the part count is reported.
        if (pgc.query("SELECT (SELECT COUNT(*) FROM stock) + (SELECT COUNT(*) FROM app_user)").first().int64(0) > 0) {
            result.parts = pgc.query("SELECT COUNT(*) FROM stock").first().int32(0);
            pgc.exec("COMMIT");
            return result;
        }
        // makeSource runs only past the emptiness check, so a filled database never causes a
        // temporary SQLite file to be generated.
        sql::Connection lite(makeSource(result));

        // Every table of the generator is copied: a new table must be added to the list.
        {
            std::set<std::string> listed(std::begin(kTables), std::end(kTables));
            // Full-text search tables, SQLite's own tables and the migration log are left out of
            // the check; any other source table missing from kTables fails the fill before a row
            // is copied.
            auto q = lite.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'stock_search%' "
                                  "AND name NOT LIKE 'sqlite_%' AND name <> 'schema_migration'");
            while (q.step())
                if (!listed.count(q.text(0))) throw std::logic_error("demo: table not copied to PostgreSQL: " + q.text(0));
        }

        // Secondary indexes are built once after the load instead of row by row, with room to
        // sort (the trigram index of a million parts builds several times faster than in 64 MB).
        pgc.exec("SET LOCAL maintenance_work_mem = '256MB'");
        // Only indexes that back no constraint are dropped: primary-key and unique indexes share
        // their constraint's name and stay. The kept definitions are the exact CREATE INDEX text
        // used to rebuild them.
        auto idx = pgc.query("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                             "AND indexname NOT IN (SELECT conname FROM pg_constraint)");
        std::vector<std::string> rebuild;
        for (int i = 0; i < idx.rows(); ++i) {
            // The name is quoted so mixed-case names match. The drop is inside the transaction, so
            // a failed fill gets the indexes back on rollback.
            pgc.exec("DROP INDEX \"" + idx.row(i).text(0) + "\"");
            rebuild.push_back(idx.row(i).text(1));
        }
        // Tables are copied in kTables order, so each table's referenced rows are already present
        // when its own rows arrive.
        for (const char* t : kTables) copyTable(lite, pgc, t);
        for (auto& def : rebuild) pgc.exec(def);

        // Identity columns continue after the copied keys.
        auto ids = pgc.query("SELECT table_name, column_name FROM information_schema.columns "
                             "WHERE table_schema = current_schema() AND is_identity = 'YES'");
        for (int i = 0; i < ids.rows(); ++i) {
            std::string t = ids.row(i).text(0), c = ids.row(i).text(1);
            // With false, the next nextval returns exactly the value set: a MAX of 250 gives 251,
            // and an empty table gives 1. Names come from the catalog and are quoted for the same
            // reason as in DROP INDEX.
            pgc.query("SELECT setval(pg_get_serial_sequence(?1, ?2), (SELECT COALESCE(MAX(\"" + c + "\"), 0) + 1 FROM \"" +
                          t + "\"), false)",
                      pg::Params::of(t, c));
        }
        result.parts = pgc.query("SELECT COUNT(*) FROM stock").first().int32(0);
        pgc.exec("COMMIT");
        // ANALYZE runs after COMMIT, outside the transaction, so the planner has statistics for
        // the freshly loaded tables.
        pgc.exec("ANALYZE");
        result.created = true;
    } catch (...) {
        try {
            // Errors of the ROLLBACK itself are swallowed, so the caller gets the exception that
            // stopped the fill.
            pgc.exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    // The time covers migration, generation of the source file and the copy.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}
}  // namespace

// Cleanup removes the temporary folder however this function ends, by return or by exception. dir
// stays empty when makeSource never ran because the database was already filled, and then nothing
// is removed.
DemoResult generatePgDemoData(const std::string& conninfo, const DemoOptions& options) {
    std::filesystem::path dir;
    struct Cleanup {
        std::filesystem::path& d;
        ~Cleanup() {
            std::error_code ec;
            if (!d.empty()) std::filesystem::remove_all(d, ec);
        }
    } cleanup{dir};
    return fillFrom(conninfo, [&](DemoResult&) {
        char tmpl[] = "/tmp/korvel-demo-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX of tmpl in place with a unique name and creates the
        // folder.
        if (!mkdtemp(tmpl)) throw std::runtime_error("demo: no temporary folder");
        dir = tmpl;
        generateDemoData((dir / "demo.db").string(), options);
        return (dir / "demo.db").string();
    });
}

DemoResult copyDemoIntoPg(const std::string& sqlitePath, const std::string& conninfo) {
    // The file is checked before fillFrom, so a wrong path fails before any connection or
    // migration.
    if (!std::filesystem::exists(sqlitePath)) throw std::runtime_error("demo: no such file: " + sqlitePath);
    return fillFrom(conninfo, [&](DemoResult&) { return sqlitePath; });
}

}  // namespace server
