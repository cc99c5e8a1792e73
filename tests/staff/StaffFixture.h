#pragma once
// What the sales staff tests share: one real korvel-server with demo data for the suite, a user
// bound to a test computer ID, the session that server hands out for it, and a scripted server
// for answers the demo data cannot give (a count of 0, a cut report stream).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

#include "FakeServices.h"
#include "ServerLogin.h"
#include "ReachableControls.h"
#include "SkipOpeningAdvertisement.h"
#include "WaitFor.h"
#include "data/MemTable.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "tests/remote/ScriptedDispatcher.h"
#include "tests/server/ServerProcess.h"
#include "wire/TestServer.h"
#include "platform/Text.h"

namespace staff_test {

using platform::u;

using testing_support::waitFor;

inline std::string cellText(const wire::Table& t, std::size_t row, const char* field) {
    const int c = t.columnIndex(field);
    return c < 0 ? std::string() : data::cellToString(t.at(row, static_cast<std::size_t>(c)));
}
inline double cellNumber(const wire::Table& t, std::size_t row, const char* field) {
    const int c = t.columnIndex(field);
    return c < 0 ? 0.0 : data::cellToFloat(t.at(row, static_cast<std::size_t>(c)));
}

// The suite's real server. Its demo data is made once; each test logs in as the user it needs.
class StaffServer : public ::testing::Test {
protected:
    static constexpr const char* kComputer = "PC-STAFF-TESTS";

    static void SetUpTestSuite() {
        server = new testing_support::DemoServer(kComputer);
        db = server->db();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override { testing_support::pointAt(bagc, server->port()); }

    // Binds the test computer to the user and takes the session the server hands out.
    void logInAs(const char* user) {
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", user, "--computer-id", kComputer}), 0) << user;
        // The demo passwords are the user name and "123" (staff and the first customers).
        bagc.setCredentials(kComputer, user, QString::fromLatin1(user) + "123");
        testing_support::takeSession(*toSuiteServer(), kComputer, sbilgi);
        ASSERT_EQ(sbilgi.ADI(), user);
    }

    // A proxy call on a connection of its own to the suite's server, as the logged-in user.
    template <class F>
    auto call(F f) {
        return testing_support::callFresh(*toSuiteServer(), f);
    }
    // A copy of bagc pointed at the suite's server (a test may have pointed bagc elsewhere).
    std::unique_ptr<remote::Connection> toSuiteServer() const {
        std::unique_ptr<remote::Connection> c = bagc.clone();
        c->setPort(server->port());
        return c;
    }
    std::unique_ptr<TSonucBilgisi> session() const { return testing_support::sessionCopy(sbilgi); }
    // The customers the logged-in user sees for a search text.
    wire::Table customers(const QString& text) {
        return call([&](remote::TServerMethods1Client& p) { return *p.CariAra(session(), text); });
    }

    static inline testing_support::DemoServer* server = nullptr;
    static inline std::string db;

    testing_support::ScopedFakeServices fake;
    testing_support::SkipOpeningAdvertisement noAdvertisement;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
};

// A scripted server on loopback for the answers the demo data cannot give.
struct ScriptedServer {
    testing_support::ScriptedDispatcher dispatcher;
    wire::TestServer test{dispatcher};

    void connect(remote::Connection& c) {
        testing_support::pointAt(c, test.port());
    }
    std::vector<wire::Call> callsOf(const std::string& method) const {
        std::vector<wire::Call> out;
        for (const auto& c : dispatcher.calls())
            if (c.command == "TServerMethods1." + method) out.push_back(c);
        return out;
    }
};

// A customer table with the columns the picker relies on, rows given as (CARINO, CARIKOD, CARIADI, SATICISI).
inline wire::Table customerRows(const std::vector<std::tuple<int, std::string, std::string, std::string>>& rows) {
    wire::Table t;
    t.columns = {{"CARINO", wire::FieldType::Integer, 0}, {"CARIKOD", wire::FieldType::Text, 25},
                 {"CARIADI", wire::FieldType::Text, 100}, {"SATICISI", wire::FieldType::Text, 50},
                 {"TLBAKIYE", wire::FieldType::Float, 0}, {"DURUM", wire::FieldType::Text, 10}};
    for (const auto& [no, kod, adi, satici] : rows)
        t.appendRow({std::int64_t(no), kod, adi, satici, 1234.5, std::string("(B)")});
    return t;
}

}  // namespace staff_test

