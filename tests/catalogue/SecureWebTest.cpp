// The client's web requests against korvel-server's HTTPS web side with a certificate made by the
// test: the picture loader and the update download take answers only from a server that passes
// the check (the pinned key, or a test authority with the right name) and otherwise name the host
// they refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#ifdef KORVEL_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "FakeServices.h"
#include "ServerLogin.h"
#include "TestCertificates.h"
#include "catalogue/TAsyncResim.h"
#include "notices/Tformistekyeni.h"
#include "platform/Signature.h"
#include "session/ServerEndpoints.h"
#include "session/Tdosyaindir.h"
#include "session/WebAccess.h"

using namespace catalogue;

namespace {

// Every test shares one server started once for the suite; tests change only the process-wide
// endpoint settings, and TearDown restores the built-in ones so one case's pin or authority file
// cannot carry into the next test.
class SecureWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory is heap-allocated so it lives from SetUpTestSuite to TearDownTestSuite;
        // the authority, the unrelated certificate and the installer files are all written inside
        // it.
        dir = new QTemporaryDir;
        const std::string d = dir->path().toStdString();
        authority = testing_support::makeAuthority(d, "web");
        // "other" is a certificate for a key the server never presents, so its pin is well formed
        // but must never match.
        other = testing_support::makeSelfSigned(d, "other");
        // A signed installer to serve.
        installer = QByteArray(200 * 1024, '\0');
        // Fills the 200 KiB with a repeating pattern (i * 13 mod 251, e.g. index 20 gives 260 %
        // 251 = 9) so a truncated or shifted download cannot compare equal to it.
        for (int i = 0; i < installer.size(); ++i) installer[i] = char(i * 13 % 251);
        // The detached signature is made with the suite's key, whose public half the update test
        // later gives to the download window; it is stored beside the installer under the same
        // name plus ".sig".
        const std::string sig = platform::signDetached(std::string_view(installer.constData(), installer.size()), key);
        const QString installerPath = dir->filePath(QStringLiteral("KorvelSetup.exe"));
        QFile f(installerPath), fs(installerPath + QStringLiteral(".sig"));
        // Any failed open or short write aborts suite setup instead of leaving later tests to
        // compare against a missing or partial file.
        if (!f.open(QIODevice::WriteOnly) || f.write(installer) != installer.size() ||
            !fs.open(QIODevice::WriteOnly) || fs.write(sig.data(), qint64(sig.size())) != qint64(sig.size()))
            throw std::runtime_error("cannot write the installer");
        f.close();
        fs.close();
        // The server presents the authority-issued certificate, so the same certificate can be
        // accepted either by its pin or through the authority file.
        server = new testing_support::DemoServer(
            "SECURE-WEB-PC", 200,
            {"--quiet", "--tls-cert", authority.server.certFile, "--tls-key", authority.server.keyFile, "--installer",
             installerPath.toStdString()});
    }
    static void TearDownTestSuite() {
        // The server goes first, while the directory holding its certificate and installer still
        // exists.
        delete server;
        delete dir;
    }
    void TearDown() override { session::setEndpointSettings(session::EndpointSettings::builtIn()); }

    // Points both the public and LAN web roots and hosts at the server's loopback address, so
    // whichever one the client uses reaches the test server; an empty pin or caFile means that way
    // of trusting the server is not given for the case.
    static void useSettings(const QString& pin, const QString& caFile) {
        session::EndpointSettings s = session::EndpointSettings::builtIn();
        const QString root = QStringLiteral("https://127.0.0.1:%1/").arg(server->webPort());
        s.publicWebRoot = s.lanWebRoot = root;
        s.publicServerHost = s.lanServerHost = QStringLiteral("127.0.0.1");
        s.tlsPin = pin;
        s.tlsCaFile = caFile;
        session::setEndpointSettings(s);
    }

    static QTemporaryDir* dir;
    static QByteArray installer;
    static platform::SigningKey key;
    static testing_support::TestAuthority authority;
    static testing_support::TestCertificate other;
    static testing_support::DemoServer* server;
};

QTemporaryDir* SecureWeb::dir = nullptr;
QByteArray SecureWeb::installer;
platform::SigningKey SecureWeb::key = platform::newSigningKey();
testing_support::TestAuthority SecureWeb::authority;
testing_support::TestCertificate SecureWeb::other;
testing_support::DemoServer* SecureWeb::server = nullptr;

TEST_F(SecureWeb, PictureOnlyFromAVerifiedServer) {
    const QString rightPin = QString::fromStdString(authority.server.pin);
    const QString wrongPin = QString::fromStdString(other.pin);
    const QString ca = QString::fromStdString(authority.caFile);
    struct Case {
        const char* what;
        QString host, pin, caFile;
        bool shown;
        QStringList named;  // in the refusal
    };
    // Only the pin and authority file change between cases; the last reaches the same server as
    // "localhost", a name the certificate does not carry. The fifth case shows a wrong pin refuses
    // even when the authority vouches, and a pin refusal also names "tls_pin".
    const Case cases[] = {
        {"the server's pin", "127.0.0.1", rightPin, {}, true, {}},
        {"the test authority", "127.0.0.1", {}, ca, true, {}},
        {"neither", "127.0.0.1", {}, {}, false, {"127.0.0.1"}},
        {"another key's pin", "127.0.0.1", wrongPin, {}, false, {"127.0.0.1", "tls_pin"}},
        {"another key's pin, though the authority vouches", "127.0.0.1", wrongPin, ca, false, {"127.0.0.1", "tls_pin"}},
        {"the authority, but a name not in the certificate", "localhost", {}, ca, false, {"localhost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSettings(c.pin, c.caFile);
        // A fresh loader per case so one case's picture or error cannot be seen by the next.
        TAsyncResim pic;
        QSignalSpy done(&pic, &TAsyncResim::transferFinished);
        pic.SetUrl(QStringLiteral("https://%1:%2/resimgoster.ashx?id=1").arg(c.host).arg(server->webPort()));
        // transferFinished must arrive for refused connections too; the wait fails the case only
        // if the loader never finishes.
        ASSERT_TRUE(done.wait(15000));
        EXPECT_EQ(pic.hasPicture(), c.shown);
        if (c.shown) EXPECT_EQ(pic.lastError(), QString());
        for (const QString& n : c.named) EXPECT_TRUE(pic.lastError().contains(n)) << pic.lastError().toStdString();
    }
}

TEST_F(SecureWeb, UpdateDownloadsOnlyFromThePinnedServer) {
    QTemporaryDir home;
    // Redirects the data location to a temporary directory removed at the end of the test, so
    // files the download writes do not land in the real home.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    struct Case {
        const char* what;
        QString pin;
        bool started;
    };
    const Case cases[] = {
        {"the server's pin", QString::fromStdString(authority.server.pin), true},
        {"another key's pin", QString::fromStdString(other.pin), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh fake services per case, so started and plainErrors hold only this case's launches
        // and error texts.
        testing_support::ScopedFakeServices fake;
        fake->throwOnExit = false;
        useSettings(c.pin, {});
        session::Tdosyaindir window(nullptr, 4);
        window.address = QStringLiteral("https://127.0.0.1:%1/exe/KorvelSetup.exe").arg(server->webPort());
        // The public half of the key that signed the served installer, copied byte for byte, so
        // the signature check passes when the bytes arrive intact.
        window.publicKey = QByteArray(reinterpret_cast<const char*>(key.publicKey.data()), qsizetype(key.publicKey.size()));
        window.exec();
        // The right pin gives exactly one recorded start and a saved file equal to the served
        // installer; another pin gives one error naming the refused host and leaves nothing at the
        // target path.
        EXPECT_EQ(fake->started.size(), c.started ? 1u : 0u);
        if (c.started) {
            QFile saved(session::Tdosyaindir::targetPath());
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), installer);
            EXPECT_TRUE(fake->plainErrors.isEmpty());
        } else {
            ASSERT_EQ(fake->plainErrors.size(), 1);
            EXPECT_TRUE(fake->plainErrors[0].contains(QStringLiteral("127.0.0.1 sunucusunun kimliği doğrulanamadı")))
                << fake->plainErrors[0].toStdString();
            EXPECT_FALSE(QFile::exists(session::Tdosyaindir::targetPath()));
        }
    }
}

#ifdef KORVEL_HAVE_WEBENGINE
// The request form in the embedded browser: the self-signed-like chain (no authority given) is
// accepted for the pinned key only.
TEST_F(SecureWeb, EmbeddedRequestFormOpensOnlyWithThePinnedKey) {
    struct Case {
        const char* what;
        QString pin;
        bool loaded;
    };
    // Refused first: the browser remembers a certificate it accepted for the rest of the session.
    const Case cases[] = {
        {"another key's pin", QString::fromStdString(other.pin), false},
        {"the server's pin", QString::fromStdString(authority.server.pin), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSettings(c.pin, {});
        notices::Tformistekyeni form;
        // static_cast does no check, so this relies on form.sitem being a QWebEngineView.
        auto* view = static_cast<QWebEngineView*>(form.sitem);
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        form.acAdres(QStringLiteral("https://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=PC1")
                         .arg(server->webPort()));
        ASSERT_TRUE(finished.wait(30000));
        // loadFinished's argument is the success flag; the page title is checked as well, so a
        // reported success that shows some other page still fails.
        EXPECT_EQ(finished.first().first().toBool(), c.loaded);
        EXPECT_EQ(view->title() == QStringLiteral("İstek Formu"), c.loaded) << view->title().toStdString();
    }
}
#endif

// Ties the test helper's pin to the client's: session::publicKeyPin computed from the certificate
// file must equal the pin the helper recorded when it made that certificate.
TEST_F(SecureWeb, PinIsTheSha256OfThePublicKey) {
    const auto certs = QSslCertificate::fromPath(QString::fromStdString(authority.server.certFile));
    ASSERT_EQ(certs.size(), 1);
    EXPECT_EQ(session::publicKeyPin(certs.first()), QString::fromStdString(authority.server.pin));
}

}  // namespace
