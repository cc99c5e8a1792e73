// docs/protocol.md's method reference is the method table written out: the committed document must
// be what the table produces today.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/Methods.h"
#include "server/OpenStorage.h"
#include "server/methods/Reference.h"

namespace {

// Opened in binary so the comparison sees the bytes as committed; a file that cannot be opened
// yields an empty string, which the test's emptiness check then refuses.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first line where the two texts differ, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        bool ea = !std::getline(x, la), eb = !std::getline(y, lb);
        if (ea && eb) return "none";
        if (ea || eb || la != lb)
            return "line " + std::to_string(line) + ":\n  document: " + (ea ? "<end>" : la) +
                   "\n  table:    " + (eb ? "<end>" : lb);
    }
}

// Each test gets its own empty database in a fresh folder, and methods built over it with default
// auth options.
struct MethodTable : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<server::Storage> db;
    std::unique_ptr<server::ServerMethods> methods;

    void SetUp() override {
        char tmpl[] = "/tmp/korvel-reference-XXXXXX";
        dir = mkdtemp(tmpl);
        db = server::openStorage((dir / "empty.db").string());
        methods = std::make_unique<server::ServerMethods>(*db, false);
    }
    void TearDown() override {
        // The methods go before the storage they were built over, and both before their folder is
        // removed.
        methods.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

}  // namespace

TEST_F(MethodTable, ProtocolDocumentHoldsTheReferenceTheTableProduces) {
    const char* source = std::getenv("KORVEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through CTest, or set KORVEL_SOURCE_DIR to the repository";
    const std::filesystem::path doc = std::filesystem::path(source) / "docs" / "protocol.md";
    const std::string committed = readFile(doc);
    ASSERT_FALSE(committed.empty()) << doc;

    // Only the marked section of the committed text is replaced, so the two strings are equal
    // exactly when that section is already what the table produces now.
    const std::string wanted = server::methods::withReference(
        committed, server::methods::methodReference(methods->methodTable()));
    // The document is rewritten only on request and only when it differs, and the test then skips
    // rather than passes, so the rewrite shows in the run.
    if (wanted != committed && std::getenv("KORVEL_WRITE_METHOD_REFERENCE")) {
        std::ofstream(doc, std::ios::binary | std::ios::trunc) << wanted;
        GTEST_SKIP() << "rewrote the method reference in " << doc;
    }
    EXPECT_TRUE(wanted == committed)
        << "docs/protocol.md's method reference differs from the method table in server/methods/ at "
        << firstDifference(committed, wanted)
        << "\nRegenerate it: KORVEL_WRITE_METHOD_REFERENCE=1 KORVEL_SOURCE_DIR=$PWD "
           "build/tests/server/server_reference_tests";
}

// Records are tied to Object kinds and column lists to RowSet or DataPacket results, both ways, so
// neither can appear without the other.
TEST_F(MethodTable, EveryMethodIsDeclaredCompletely) {
    for (const server::methods::Method* m : methods->methodTable()) {
        EXPECT_FALSE(m->purpose.empty()) << m->name;
        for (const auto& p : m->params) {
            EXPECT_FALSE(p.meaning.empty()) << m->name << "." << p.name;
            EXPECT_EQ(p.kind == wire::Kind::Object, !p.record.empty()) << m->name << "." << p.name;
        }
        const auto& r = m->result;
        if (r.kind != wire::Kind::Null) {
            EXPECT_FALSE(r.meaning.empty()) << m->name;
        }
        EXPECT_EQ(r.kind == wire::Kind::Object, !r.record.empty()) << m->name;
        const bool table = r.kind == wire::Kind::RowSet || r.kind == wire::Kind::DataPacket;
        EXPECT_EQ(table, !r.columns.empty()) << m->name;
    }
}

TEST(MethodReferenceMarkers, MissingOrReversedMarkersAreRefused) {
    using server::methods::withReference;
    EXPECT_THROW(withReference("no markers", "x"), std::runtime_error);
    EXPECT_THROW(withReference("<!-- methods:end --> <!-- methods:begin -->", "x"), std::runtime_error);
    // The new text goes between the markers wrapped in newlines, and the text outside them is kept
    // as it was.
    EXPECT_EQ(withReference("a <!-- methods:begin -->old<!-- methods:end --> b", "new"),
              "a <!-- methods:begin -->\nnew\n<!-- methods:end --> b");
}
