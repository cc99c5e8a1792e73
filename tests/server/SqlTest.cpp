// The server's SQLite connections open their files through the prefetching VFS: they must read
// through the mapped file, and read and write exactly what the default VFS would.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "server/PrefetchVfs.h"
#include "server/Sql.h"

namespace {

using server::sql::Connection;
namespace fs = std::filesystem;

// Fixture giving each test its own empty directory under the system temp path, named after the
// process id so test processes running side by side never share database files; it is removed
// before use, so leftovers of an earlier run with the same id are gone, and removed again
// afterwards.
class PrefetchingVfs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvel-sql-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

std::int64_t number(Connection& c, const char* sql) {
    auto q = c.prepare(sql);
    if (!q.step()) throw std::runtime_error(std::string("no row: ") + sql);
    return q.int64(0);
}

// Asks SQLite which VFS the "main" database of the connection was opened through; on failure it
// returns an empty name, which can never equal the expected VFS name, so the check fails.
std::string vfsName(Connection& c) {
    sqlite3_vfs* vfs = nullptr;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs) return "";
    return vfs->zName;
}

// A row's text, long enough that the table spans thousands of pages.
std::string body(std::int64_t id, int version) {
    // The "id/version:" prefix makes every row and version distinct, and the rest is letters up to
    // 300 characters; for id 1, version 1 the prefix "1/1:" has size 4, so the next letter is 'a'
    // + (7 + 1 + 4) % 26 = 'm'.
    std::string s = std::to_string(id) + "/" + std::to_string(version) + ":";
    while (s.size() < 300) s += static_cast<char>('a' + (id * 7 + version + static_cast<std::int64_t>(s.size())) % 26);
    return s;
}

// Every row as the connection reads it.
std::map<std::int64_t, std::string> rows(Connection& c) {
    std::map<std::int64_t, std::string> out;
    // Reading every row touches every page of the table, so any page read wrongly through the
    // mapping shows up in the compared map.
    auto q = c.prepare("SELECT id, body FROM t ORDER BY id");
    while (q.step()) out[q.int64(0)] = q.text(1);
    return out;
}

TEST_F(PrefetchingVfs, ConnectionsOpenThroughItAndKeepTheFileMapped) {
    Connection c(file("a.db"));
    EXPECT_EQ(vfsName(c), server::sql::prefetchingVfs());
    EXPECT_EQ(vfsName(c), "korvel-prefetch");
    // SQLite quietly maps nothing through a file that offers fewer calls than the default one.
    EXPECT_EQ(number(c, "PRAGMA mmap_size=268435456"), 268435456);
    auto mode = c.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
}

// Three connections share one file: one writes, one reads through the mapping and one reads with
// mmap_size 0 as a control; after every step both readers must see exactly the rows that the
// writes committed.
TEST_F(PrefetchingVfs, MappedReadsSeeEveryWriteBeforeAndAfterTheCheckpoint) {
    Connection writer(file("b.db"));
    Connection mapped(file("b.db"));
    Connection unmapped(file("b.db"));
    mapped.exec("PRAGMA mmap_size=268435456");
    unmapped.exec("PRAGMA mmap_size=0");
    std::map<std::int64_t, std::string> expected;
    // Each batch is one transaction, and `expected` is updated row by row beside it, so it mirrors
    // the committed table; INSERT OR REPLACE overwrites an existing id, which is how a later
    // version replaces a row's body.
    auto write = [&](std::int64_t from, std::int64_t to, int version) {
        writer.exec("BEGIN");
        auto q = writer.prepare("INSERT OR REPLACE INTO t(id, body) VALUES (?1, ?2)");
        for (std::int64_t id = from; id < to; ++id) {
            q.bind(1, id).bind(2, body(id, version)).run();
            // The statement is reset so it can be bound again for the next row.
            q.reset();
            expected[id] = body(id, version);
        }
        writer.exec("COMMIT");
    };
    writer.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    write(0, 20000, 1);
    // A TRUNCATE checkpoint moves the WAL's pages into the database file and empties the WAL, so
    // the first step reads from the file alone.
    writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // 20000 rows of 300 bytes is about 6 MB of text, so the table must spread over more than 1000
    // pages.
    ASSERT_GT(number(writer, "PRAGMA page_count"), 1000);
    struct Step {
        const char* what;
        std::int64_t from, to;
        int version;
        bool checkpoint;
    };
    // The steps build on one another, and from == to means no write; for example, step four adds
    // ids 20000 to 39999 and checkpoints, so the file becomes larger than it was when the readers
    // mapped it.
    const Step steps[] = {
        {"all of it from the file", 0, 0, 1, false},
        {"half of it changed, in the WAL only", 0, 10000, 2, false},
        {"the changes moved into the file", 0, 0, 2, true},
        {"the file grown past what was mapped", 20000, 40000, 3, true},
        {"rows changed again, in the WAL only", 5000, 25000, 4, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.to > s.from) write(s.from, s.to, s.version);
        if (s.checkpoint) writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        EXPECT_TRUE(rows(mapped) == expected);
        EXPECT_TRUE(rows(unmapped) == expected);
    }
    // Ids 0 to 39999 exist after step four; step five only rewrites ids in the range 5000 to
    // 24999, so the count stays 40000.
    EXPECT_EQ(number(mapped, "SELECT count(*) FROM t"), 40000);
    auto check = mapped.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
}

// Opening in a folder that does not exist must throw server::sql::Error with "cannot open
// database" in its text; a later open in the fixture's directory then shows the VFS still works.
TEST_F(PrefetchingVfs, AFileThatCannotBeOpenedIsRefused) {
    try {
        Connection c(file("missing-folder/c.db"));
        FAIL() << "opened a file in a missing folder";
    } catch (const server::sql::Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open database"), std::string::npos) << e.what();
    }
    // The VFS is still usable after the refusal.
    Connection c(file("c.db"));
    c.exec("CREATE TABLE x(a); INSERT INTO x VALUES (1)");
    EXPECT_EQ(number(c, "SELECT count(*) FROM x"), 1);
}

}  // namespace
