// The login and the update against a real korvel-server process with its demo data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "WhenModal.h"
#include "FakeServices.h"
#include "LoopbackEndpoints.h"
#include "SkipOpeningAdvertisement.h"
#include "app/TForm1.h"
#include "notices/Tformistekyeni.h"
#include "session/IniFile.h"
#include "session/ServerEndpoints.h"
#include "session/Tdosyaindir.h"
#include "session/Tgirisform.h"
#include "session/Utilities.h"
#include "tests/server/ServerProcess.h"
#include "platform/Signature.h"
#include "platform/Text.h"

namespace {

#include "wire/Tls.h"

using session::Tgirisform;

using platform::u;


// Suite fixture. A temporary directory, a signing key, a signed installer and one server process
// are made once for all tests. Each test gets its own home directory, fake services and main form.
class AgainstServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        // The installer is 1.5 MiB of bytes i mod 249. The update test expects "1,50/1,50 Mb" from
        // this size.
        installer = QByteArray(1536 * 1024, '\0');
        for (int i = 0; i < installer.size(); ++i) installer[i] = char(i % 249);
        QFile f(dir->filePath("KorvelSetup.exe"));
        f.open(QIODevice::WriteOnly);
        f.write(installer);
        f.close();
        // A key of its own made and used the way the README tells the deployment to.
        keyFile = dir->filePath("update.key").toStdString();
        // The key is made first and the installer is signed with it before the server starts,
        // because the server is handed that installer and the client checks it against this key's
        // public half.
        ASSERT_EQ(ServerProcess::run({"--new-signing-key", keyFile}), 0);
        ASSERT_EQ(ServerProcess::run({"--sign-installer", dir->filePath("KorvelSetup.exe").toStdString(),
                                      "--signing-key", keyFile}),
                  0);
        db = dir->filePath("korvel.db").toStdString();
        // Port 0 lets the system pick free ports; the tests then use server->port and
        // server->webPort.
        server = new ServerProcess({"--db", db, "--port", "0", "--web-port", "0", "--host", "127.0.0.1", "--demo",
                                    "--parts", "300", "--quiet", "--installer",
                                    dir->filePath("KorvelSetup.exe").toStdString()});
    }
    // The server is deleted before the directory that holds its database and installer.
    static void TearDownTestSuite() {
        delete server;
        delete dir;
    }

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        testing_support::useHome(home);
        // Exits are recorded rather than thrown, so tests can inspect fake->exits after GirisYap
        // returns.
        fake->throwOnExit = false;
        // Fixes the default locale so numbers in shown texts do not vary between machines.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString web = QStringLiteral("http://127.0.0.1:%1/").arg(server->webPort);
        // Web requests go to this server's web port, and update signatures are checked with the
        // suite's public key.
        testing_support::useLoopbackEndpoints(web, publicKey());
        form = std::make_unique<TForm1>();
        testing_support::useServerPort(server->port);
        form->bagc.setRetryPause([] {});
        // Sets finished when content loading ends; the tests and TearDown wait on this flag.
        QObject::connect(form.get(), &TForm1::startContentFinished, [this] { finished = true; });
    }
    void TearDown() override {
        // Only if a login got through, this waits up to 500 x 10 ms for content loading to end
        // before the form is destroyed.
        for (int i = 0; i < 500 && started && !finished; ++i) QTest::qWait(10);
        form.reset();
        // Tests change the endpoints and the user registered to this computer, so the built-in
        // endpoints and the DEMO registration are restored for the next test.
        session::setEndpointSettings(session::EndpointSettings::builtIn());
        registerThisComputer("DEMO");
    }

    static void registerThisComputer(const char* user) {
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", user}), 0) << user;
    }
    // GirisYap answered by typing the name and password and pressing "Giriş".
    void logIn(const char* name, const char* password) {
        // The callback runs on the Tgirisform that GirisYap opens modally, so the keys are typed
        // once that window is up.
        whenModal<Tgirisform>([name, password](Tgirisform& w) {
            QTest::keyClicks(w.adi, name);
            QTest::keyClicks(w.sifre, password);
            // Wrong credentials bring the window back: leave it then, as a user would.
            QObject::connect(&w, &Tgirisform::loginStepFinished, &w, [&w] {
                // Button2 is the cancel button, which ends the program with exit code 0 in the
                // tests below.
                if (w.isVisible() && w.result() != QDialog::Accepted) w.Button2->click();
            });
            w.Button1->click();
        });
        form->GirisYap();
        // started is true only when the login did not end the program, so TearDown waits for
        // content only in that case.
        started = fake->exits.empty();
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::string db;
    static inline QByteArray installer;
    static inline std::string keyFile;

    static QByteArray publicKey() {
        // The public key is read back from the same key file the server's installer was signed
        // with.
        const std::string key = platform::readSigningKeyFile(keyFile).publicKey;
        return QByteArray(key.data(), qsizetype(key.size()));
    }

    QTemporaryDir home;
    testing_support::ScopedFakeServices fake;
    testing_support::SkipOpeningAdvertisement noAdvertisement;
    std::unique_ptr<TForm1> form;
    bool started = false, finished = false;
};

TEST_F(AgainstServer, TheDemoCustomerLogsInAndSeesTheHeader) {
    logIn("demo", "demo123");  // typed in lower case, sent in upper case
    // If the program ended, the message texts it showed are printed to explain why.
    ASSERT_TRUE(fake->exits.empty()) << fake->messageTexts().join('|').toStdString();
    // Waits up to five seconds for the content to load before the header labels are read.
    for (int i = 0; i < 500 && !finished; ++i) QTest::qWait(10);
    EXPECT_EQ(form->kullanicilbl->text(), u("DEMO"));
    EXPECT_EQ(form->cariadilbl->text(), u("Yıldız Oto Yedek Parça San. ve Tic. Ltd. Şti."));
    EXPECT_TRUE(form->saticilbl->text().contains(u(" Telefonu: ")));
    // The demo customer is type 3, which isSalesStaff does not count as sales staff.
    EXPECT_EQ(form->sbilgi.MusteriTipi(), 3);
    EXPECT_EQ(form->sbilgi.BILGISAYARID(), session::BilgisayarIdBul().toStdString());
    EXPECT_EQ(form->sbilgi.Disip(), "127.0.0.1");  // what the server's address service saw
    EXPECT_FALSE(form->R1->isVisible());
    EXPECT_GE(form->pageIndex("skampanyali"), 0);
    session::IniFile ini;
    ASSERT_TRUE(ini.load(Tgirisform::settingsPath()));
    // The saved password is the upper-case form that was sent, not the lower-case text that was
    // typed.
    EXPECT_EQ(ini.readString("kullanici", "sifre", ""), u("DEMO123"));
}

TEST_F(AgainstServer, TheLoginGoesOverTlsToAServerTrustedByItsPin) {
    // A second server on the same database with a certificate of its own; the client's settings
    // carry its pin, as the configuration file gives them.
    const std::string certs = dir->filePath("tls").toStdString();
    ASSERT_EQ(ServerProcess::run({"--new-tls-cert", certs, "--host-name", "127.0.0.1"}), 0);
    // The pin is computed from the certificate file, so it can later be compared with the pin the
    // connection reports.
    const std::string pin = wire::tls::pinOfCertificateFile(certs + "/korvel-server.crt");
    ServerProcess tls({"--db", db, "--port", "0", "--web-port", "0", "--host", "127.0.0.1", "--quiet", "--tls-cert",
                       certs + "/korvel-server.crt", "--tls-key", certs + "/korvel-server.key"});
    session::EndpointSettings s = session::endpointSettings();
    s.tlsPlain = false;
    s.tlsPin = QString::fromStdString(pin);
    // Both the public and the LAN port point at the TLS server, so the login reaches it whichever
    // endpoint the client picks.
    s.publicServerPort = s.lanServerPort = tls.port;
    session::setEndpointSettings(s);
    logIn("DEMO", "DEMO123");
    ASSERT_TRUE(fake->exits.empty()) << fake->messageTexts().join('|').toStdString();
    for (int i = 0; i < 500 && !finished; ++i) QTest::qWait(10);
    EXPECT_EQ(form->kullanicilbl->text(), u("DEMO"));
    EXPECT_EQ(form->bagc.tls().pin, pin);
    // The server is stopped before its log is read, so the handshake counts it writes are
    // complete.
    ASSERT_EQ(tls.stop(), 0);
    // Every action after the first connection resumed its session.
    EXPECT_NE(tls.log().find("tls: el sıkışmalar full=1 resumed="), std::string::npos) << tls.log();
    EXPECT_EQ(tls.log().find("resumed=0"), std::string::npos) << tls.log();
}

TEST_F(AgainstServer, WrongPasswordAndInactiveUserAreRefused) {
    struct Case {
        const char* user;  // registered to this computer
        const char* name;
        const char* password;
        bool settingsWritten;
        const char* sifre;  // what the server hands back in SIFRE
    };
    // The server gives the password only to a connection that proved it: a wrong one gets an
    // empty SIFRE, an inactive user with the right one gets it (and the settings are written).
    const Case cases[] = {{"DEMO", "DEMO", "YANLIS", false, ""}, {"PASIF", "PASIF", "PASIF123", true, "PASIF123"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        registerThisComputer(c.user);
        // The settings file is removed first, so its existence afterwards shows whether this
        // attempt wrote it.
        QFile::remove(Tgirisform::settingsPath());
        fake->messages.clear();
        fake->exits.clear();
        logIn(c.name, c.password);
        ASSERT_GE(fake->messages.size(), 1u);
        EXPECT_EQ(fake->messages[0].text, u("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
        EXPECT_EQ(QFile::exists(Tgirisform::settingsPath()), c.settingsWritten);
        // Even when the login is refused, the record keeps the name of the user registered to this
        // computer.
        EXPECT_EQ(form->sbilgi.ADI(), c.user);
        EXPECT_EQ(form->sbilgi.SIFRE(), c.sifre);
        ASSERT_FALSE(fake->exits.empty());  // then "Vazgeç"
        EXPECT_EQ(fake->exits.front(), 0);
        EXPECT_TRUE(form->kullanicilbl->text().isEmpty());
    }
}

TEST_F(AgainstServer, ACustomerWithoutCampaignsLosesTheCampaignTab) {
    registerThisComputer("KAMPANYASIZ");
    logIn("KAMPANYASIZ", "KAMPANYASIZ123");
    ASSERT_TRUE(fake->exits.empty()) << fake->messageTexts().join('|').toStdString();
    // Type 4 is the customer without campaigns, and the campaign page is removed from the form.
    EXPECT_EQ(form->sbilgi.MusteriTipi(), 4);
    EXPECT_EQ(form->pageIndex("skampanyali"), -1);  // the tab is gone
    EXPECT_FALSE(form->R1->isVisible());
}

TEST_F(AgainstServer, AnUnknownComputerIsSentToTheServersRequestForm) {
    // A database that knows no computer: a second server without demo data.
    QTemporaryDir empty;
    // A separate empty database, so the suite's database is left as it was.
    ServerProcess bare({"--db", empty.filePath("bos.db").toStdString(), "--port", "0", "--web-port", "0", "--host",
                        "127.0.0.1", "--quiet"});
    // Only the server port moves to the bare server. Web endpoints still point at the suite's
    // server, which is why the expected address uses server->webPort.
    testing_support::useServerPort(bare.port);
    QString address;
    whenModal<Tgirisform>([&](Tgirisform& w) {
        // The request form opens while the login window is modal, so its handler is arranged
        // inside the login window's handler.
        whenModal<notices::Tformistekyeni>([&](notices::Tformistekyeni& f) {
            address = f.address();
            f.Button1->click();
        });
        w.adi->setText("DEMO");
        w.sifre->setText("DEMO123");
        w.Button1->click();
    });
    form->GirisYap();
    EXPECT_EQ(address, QStringLiteral("http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=").arg(server->webPort) +
                           session::BilgisayarIdBul());
    ASSERT_FALSE(fake->exits.empty());
    EXPECT_EQ(fake->exits.front(), 0);
}

TEST_F(AgainstServer, TheUpdateDownloadsTheServersInstaller) {
    // Version 4 differs from 3. Neither an address nor a key is set here, so the window works from
    // what SetUp installed, which leads to this server's installer and the suite's key.
    session::Tdosyaindir window(nullptr, 4);
    window.locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    QStringList texts;
    QObject::connect(&window, &session::Tdosyaindir::progressShown,
                     [&](qint64, qint64) { texts << window.bilgi->text(); });
    window.exec();

    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), u("Bilgi: %100,00  İndirilen: 1,50/1,50 Mb"));
    QFile saved(session::Tdosyaindir::targetPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), installer);
    ASSERT_EQ(fake->started.size(), 1u);
    // The saved installer is started exactly once with /silent, and the program then ends with
    // exit code 0.
    EXPECT_EQ(fake->started[0].arguments, QStringList{"/silent"});
    EXPECT_EQ(fake->exits, std::vector<int>{0});
}

TEST_F(AgainstServer, AnInstallerReplacedAfterSigningIsRefused) {
    const QString path = dir->filePath("KorvelSetup.exe");
    QByteArray replaced = installer;
    // Flipping one bit of byte 100 after signing makes the stored signature stop matching.
    replaced[100] = char(replaced[100] ^ 0x20);
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(replaced);
    session::Tdosyaindir window(nullptr, 4);
    window.exec();
    // The signed bytes are written back so later tests in the suite are served a valid installer.
    write(installer);

    // Exactly one error is shown, nothing is started, and no downloaded file is left behind.
    ASSERT_EQ(fake->plainErrors.size(), 1);
    EXPECT_TRUE(fake->plainErrors[0].startsWith(u("Hata Oluştu !\r\nHata: Kurulum dosyasının imzası geçersiz")))
        << fake->plainErrors[0].toStdString();
    EXPECT_TRUE(fake->started.empty());
    EXPECT_FALSE(QFile::exists(session::Tdosyaindir::targetPath()));
    EXPECT_EQ(fake->exits, std::vector<int>{0});
}

}  // namespace
