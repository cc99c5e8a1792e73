#pragma once
// What the sales staff tests share: one real korvel-server with demo data for the suite, a user
// bound to a test computer ID, the session that server hands out for it, and a scripted server
// for answers the demo data cannot give (a count of 0, a cut report stream).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <memory>

#include "FakeServices.h"
#include "SkipOpeningAdvertisement.h"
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

template <class Cond>
bool waitFor(Cond cond, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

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
        dir = new QTemporaryDir;
        db = dir->filePath("k.db").toStdString();
        server = new ServerProcess({"--db", db, "--demo", "--parts", "2000", "--computer-id", kComputer, "--port", "0",
                                    "--web-port", "0", "--host", "127.0.0.1", "--quiet"});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete dir;
        dir = nullptr;
    }

    void SetUp() override {
        bagc.setHostName("127.0.0.1");
        bagc.setPort(server->port);
        bagc.setRetryPause([] {});
    }

    // Binds the test computer to the user and takes the session the server hands out.
    void logInAs(const char* user) {
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", user, "--computer-id", kComputer}), 0) << user;
        // The demo passwords are the user name and "123" (staff and the first customers).
        bagc.setCredentials(kComputer, user, QString::fromLatin1(user) + "123");
        call([&](remote::TServerMethods1Client& p) {
            TSonucBilgisi* s = p.BuyukGetir(kComputer);
            if (s) sbilgi.Kopyala(*s);
            return 0;
        });
        ASSERT_EQ(sbilgi.ADI(), user);
    }

    // A proxy call on a connection of its own.
    template <class F>
    auto call(F f) -> decltype(f(std::declval<remote::TServerMethods1Client&>())) {
        remote::Connection c;
        c.setHostName("127.0.0.1");
        c.setPort(server->port);
        const wire::Credentials& who = bagc.credentials();
        c.setCredentials(QString::fromStdString(who.computerId), QString::fromStdString(who.user),
                         QString::fromStdString(who.password));
        c.open();
        remote::TServerMethods1Client proxy(c);
        return f(proxy);
    }
    std::unique_ptr<TSonucBilgisi> session() const {
        auto s = std::make_unique<TSonucBilgisi>();
        s->Kopyala(sbilgi);
        return s;
    }
    // The customers the logged-in user sees for a search text.
    wire::Table customers(const QString& text) {
        return call([&](remote::TServerMethods1Client& p) { return *p.CariAra(session(), text); });
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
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
        c.setHostName("127.0.0.1");
        c.setPort(test.port());
        c.setRetryPause([] {});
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
