/*
 * The fixture points the process-wide endpoint settings at a loopback application server and a
 * local HTTP responder, and TearDown puts the built-in settings back. The login call BuyukGetir is
 * answered with a copy of serverRecord taken when the call arrives, so a test can change the
 * record before it logs in. The update URL serves a 300 KiB installer signed with a key made for
 * this run, and the client is given the matching public key. ipRequests and loginCalls count what
 * the servers have seen so far.
 */
#pragma once
// A scripted application server, a web side for the external address and the installer, a
// temporary settings folder and the fake services: what a login needs, all on this machine.

#include <gtest/gtest.h>

#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "FakeServices.h"
#include "HttpResponder.h"
#include "LoopbackEndpoints.h"
#include "remote/Connection.h"
#include "session/ServerEndpoints.h"
#include "records/Records.h"
#include "tests/remote/ScriptedDispatcher.h"
#include "wire/TestServer.h"
#include "platform/Signature.h"
#include "platform/Text.h"

namespace testing_support {

using platform::u;

class LoginFixture : public ::testing::Test {
protected:
    // kOwnIp is configured as the client's own public address, while the /ip lookup answers
    // kOtherIp by default, so the two differ unless a test changes the answer.
    static constexpr const char* kOwnIp = "203.0.113.10";
    static constexpr const char* kOtherIp = "198.51.100.7";

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        testing_support::useHome(home);
        // Exits are only recorded, so after GirisYap returns the HandOff tests can inspect
        // fake->exits.
        fake->throwOnExit = false;
        // A fixed locale keeps any locale-dependent formatting the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        // The copy is made on each call, so changes to serverRecord made after SetUp still reach
        // the reply.
        server.dispatcher.on("TServerMethods1.BuyukGetir", [this](const wire::Call& call) {
            TSonucBilgisi r = serverRecord;
            return ScriptedDispatcher::reply(call, wire::Value::object(r.toJson()));
        });
        serverRecord.SetADI("DEMO");
        serverRecord.SetSIFRE("GIZLI");
        serverRecord.SetAKTIF(1);
        serverRecord.SetVarmi(true);
        serverRecord.SetVersion(3);
        serverRecord.SetMusteriTipi(3);
        serverRecord.SetCARINO(120);
        serverRecord.SetCariAdi("ÖRNEK OTO YEDEK PARÇA");
        serverRecord.SetSaticiAdi("AYŞE YILMAZ");
        serverRecord.SetSaticiTelefon("0212 555 00 00");
        serverRecord.SetSaticiMail("ayse@korvel.example");
        serverRecord.SetBILGISAYARID("SUNUCUNUN");
        serverRecord.SetDisip("0.0.0.0");

        setIpAnswer(kOtherIp);
        // The installer and its signature by a key of the test's own, which the client trusts.
        const QByteArray installer(300 * 1024, 'K');
        const platform::SigningKey key = platform::newSigningKey();
        const std::string signature =
            platform::signDetached(std::string_view(installer.constData(), std::size_t(installer.size())), key);
        web.on("/exe/KorvelSetup.exe", {200, installer, true});
        web.on("/exe/KorvelSetup.exe.sig", {200, QByteArray(signature.data(), qsizetype(signature.size())), true});

        session::EndpointSettings s;
        s.publicServerHost = "127.0.0.1";
        s.lanServerHost = "127.0.0.1";
        // Public and LAN endpoints share the one loopback server, so a login reaches it whichever
        // side the client picks.
        s.publicServerPort = s.lanServerPort = server.port();
        s.tlsPlain = true;
        s.publicWebRoot = web.url("/");
        s.lanWebRoot = web.url("/lan/");
        s.ownPublicIp = kOwnIp;
        s.externalIpUrl = web.url("/ip");
        s.updateUrl = web.url("/exe/KorvelSetup.exe");
        s.updatePublicKey = QByteArray(key.publicKey.data(), qsizetype(key.publicKey.size()));
        // Three lookup attempts 10 ms apart, each with a 1.5 s read timeout, keep a failing
        // address lookup short in tests.
        s.ipLookupAttempts = 3;
        s.ipLookupPauseMs = 10;
        s.ipLookupReadTimeoutMs = 1500;
        session::setEndpointSettings(s);

        bagc.setPort(server.port());
        bagc.setRetryPause([] {});
    }
    void TearDown() override { session::setEndpointSettings(session::EndpointSettings::builtIn()); }

    void setIpAnswer(const QByteArray& ip) { web.on("/ip", {200, ip + "\n", true, "text/plain"}); }
    // Each request whose path equals /ip adds 1 through the bool-to-int conversion. Other paths
    // add 0.
    int ipRequests() const {
        int n = 0;
        for (const auto& r : web.requests) n += r.path == "/ip";
        return n;
    }
    int loginCalls() const {
        int n = 0;
        for (const auto& c : server.dispatcher.calls()) n += c.command == "TServerMethods1.BuyukGetir";
        return n;
    }

    // dispatcher is declared before test, so it is constructed first and already exists when test
    // is built from it.
    struct Server {
        ScriptedDispatcher dispatcher;
        wire::TestServer test{dispatcher};
        quint16 port() const { return test.port(); }
    };

    // home is the first member, so it is destroyed last, after everything else the fixture tore
    // down.
    QTemporaryDir home;
    ScopedFakeServices fake;
    Server server;
    HttpResponder web;
    TSonucBilgisi serverRecord;
    remote::Connection bagc;
};

}  // namespace testing_support
