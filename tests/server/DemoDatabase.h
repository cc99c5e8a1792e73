#pragma once
// What the in-process method suites share: a demo database generated into a folder of its own
// for the suite, computers bound to their users, and the methods over it. `Suite` keeps each
// suite's database apart.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "server/Auth.h"
#include "server/DemoData.h"
#include "server/Methods.h"
#include "server/SqliteStorage.h"

template <class Suite>
class DemoDatabaseTest : public ::testing::Test {
protected:
    static inline std::filesystem::path dir;
    static inline std::unique_ptr<server::SqliteStorage> db;
    static inline std::unique_ptr<server::ServerMethods> methods;

    // Generates `parts` parts and 12 customers under /tmp/korvel-<name>-..., binds each
    // (computer, user) and opens the methods. Failed logins never start the back-off: the suites
    // send refused credentials in bulk.
    static void openDemo(const char* name, int parts,
                         std::initializer_list<std::pair<const char*, const char*>> computers) {
        std::string tmpl = std::string("/tmp/korvel-") + name + "-XXXXXX";
        dir = mkdtemp(tmpl.data());
        server::DemoOptions o;
        o.parts = parts;
        o.customers = 12;
        ASSERT_TRUE(server::generateDemoData((dir / "t.db").string(), o).created);
        db = std::make_unique<server::SqliteStorage>((dir / "t.db").string());
        for (const auto& [computer, user] : computers) db->bindComputer(computer, db->userByName(user)->id);
        server::AuthOptions auth;
        auth.freeFailures = 1000000;
        methods = std::make_unique<server::ServerMethods>(*db, false, auth);
    }

    static void TearDownTestSuite() {
        methods.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};
