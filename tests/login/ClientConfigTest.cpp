// The configuration files that point the client at its server: the order they are read in, what
// each kind of bad line does, the start-up report and `korvel --print-config`.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <vector>

#include "FakeServices.h"
#include "app/TForm1.h"
#include "session/ClientConfig.h"
#include "session/ServerEndpoints.h"

namespace {

using session::ClientConfig;
using session::EndpointSettings;

// Builds a QString from a UTF-8 literal, so expected values with Turkish letters compare as text.
QString q(const char* text) { return QString::fromUtf8(text); }

// A pin as the server prints it: 32 bytes, base64.
QString pinOf(char fill) { return "sha256//" + QString::fromLatin1(QByteArray(32, fill).toBase64()); }

// Gives each test its own temporary folder, removed with its files when the test ends. TearDown
// restores the built-in endpoint settings, which loadClientConfig replaces process-wide.
class ConfigFiles : public ::testing::Test {
protected:
    // Every file a test writes lives under dir, so a folder that could not be created stops the
    // test before any write.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { session::setEndpointSettings(EndpointSettings::builtIn()); }

    // Writes `content` (bytes as given) to `name` in the test's folder.
    QString write(const QString& name, const QByteArray& content) {
        // The path returned is the full one that readClientConfig reports in problems and origins.
        // The tests build their expected "file:line" text from it.
        const QString path = dir.filePath(name);
        // Creates parent folders, so names such as "etc/korvel.conf" work without separate mkdir
        // calls.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions returning
        // void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    std::map<QString, QString> values(const ClientConfig& c) {
        std::map<QString, QString> out;
        for (const QString& k : session::clientConfigKeys()) out[k] = session::clientConfigValue(c.settings, k);
        return out;
    }

    QTemporaryDir dir;
};

// Keys set by one file or another: value and the file:line it came from.
TEST_F(ConfigFiles, LaterFilesOverrideEarlierOnesKeyByKey) {
    const QString system = write("etc/korvel.conf",
                                 "# the wholesaler's server\n"
                                 "\n"
                                 "public_server_host = b2b.example.com\n"
                                 "   public_server_port=9443   \n"
                                 "lan_server_host = 10.0.0.5\r\n"
                                 "tls_pin = " + pinOf('a').toLatin1() + "\n");
    const QString user = write("home/korvel.conf",
                               "\xEF\xBB\xBF"  // an editor's byte order mark
                               "public_server_port = 10443\n"
                               "  # a comment after spaces\n"
                               "company_web = https://www.example.com/\n");
    const QString extra = write("run/extra.conf",
                                "company_web = https://test.example.com/\n"
                                "tls_pin =\n"
                                "tls = off\n");
    // Files that do not exist are passed over without a problem, as the "no file exists" case
    // expects an empty problem list.
    const QString missing = dir.filePath("nowhere/korvel.conf");

    struct Case {
        const char* name;
        QStringList files;
        // Only the keys listed are checked. Each maps to its expected value text and origin text,
        // which is either "file:line" or the built-in marker.
        std::map<QString, std::pair<QString, QString>> expected;  // key -> value, origin
    };
    const EndpointSettings built = EndpointSettings::builtIn();
    const QString builtIn = QStringLiteral("yerleşik");
    // Files are passed in reading order, later ones winning per key. A key not set by a later file
    // keeps both the value and the origin from the earlier one, as public_server_host does from
    // system:3.
    const std::vector<Case> cases = {
        {"no file exists", {missing, dir.filePath("also-missing.conf")},
         {{"public_server_host", {built.publicServerHost, builtIn}},
          {"public_server_port", {QString::number(built.publicServerPort), builtIn}},
          {"tls", {"on", builtIn}},
          {"tls_pin", {"", builtIn}},
          {"update_public_key", {QString::fromLatin1(built.updatePublicKey.toHex()), builtIn}}}},
        {"the system file alone", {system, missing},
         {{"public_server_host", {"b2b.example.com", system + ":3"}},
          {"public_server_port", {"9443", system + ":4"}},
          {"lan_server_host", {"10.0.0.5", system + ":5"}},
          {"tls_pin", {pinOf('a'), system + ":6"}},
          {"lan_server_port", {QString::number(built.lanServerPort), builtIn}}}},
        {"the user's file over the system file", {system, user},
         {{"public_server_host", {"b2b.example.com", system + ":3"}},
          {"public_server_port", {"10443", user + ":1"}},
          {"company_web", {"https://www.example.com/", user + ":3"}}}},
        {"the named file over both", {system, user, extra},
         {{"public_server_port", {"10443", user + ":1"}},
          {"company_web", {"https://test.example.com/", extra + ":1"}},
          {"tls_pin", {"", extra + ":2"}},  // an empty pin takes the earlier one away
          {"tls", {"off", extra + ":3"}}}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the case name.
        SCOPED_TRACE(c.name);
        const ClientConfig config = session::readClientConfig(c.files);
        // The streamed text is evaluated only when the check fails, that is when problems is
        // non-empty, so indexing the first problem has an element to read.
        EXPECT_TRUE(config.problems.empty()) << config.problems[0].describe().toStdString();
        for (const auto& [key, want] : c.expected) {
            EXPECT_EQ(session::clientConfigValue(config.settings, key), want.first) << key.toStdString();
            EXPECT_EQ(config.origins.at(key).text(), want.second) << key.toStdString();
        }
    }
    // The typed fields after all three files: "tls = off" sets tlsPlain, and the empty pin in
    // extra.conf leaves tlsPin empty even though the system file set one.
    const ClientConfig all = session::readClientConfig({system, user, extra});
    EXPECT_EQ(all.settings.publicServerPort, 10443);
    EXPECT_TRUE(all.settings.tlsPlain);
    EXPECT_TRUE(all.settings.tlsPin.isEmpty());
}

// Each kind of unusable line is reported with its file and line and leaves the key as the earlier
// file set it; the lines around it are still read.
TEST_F(ConfigFiles, AnUnusableLineIsReportedAndTheKeyKeepsItsEarlierValue) {
    // 64 hex characters, the length the update key must have.
    const QByteArray key(64, 'b');
    // The system file gives a good value for every key the cases spoil, so each case can check
    // that the spoiled key kept that value.
    const QString system = write("system.conf",
                                 "public_server_host = b2b.example.com\n"
                                 "public_server_port = 9443\n"
                                 "public_web_root = https://b2b.example.com/\n"
                                 "own_public_ip = 198.51.100.7\n"
                                 "external_ip_url = https://ip.example.com/\n"
                                 "update_public_key = " + key + "\n"
                                 "tls = on\n"
                                 "tls_pin = " + pinOf('p').toLatin1() + "\n");
    struct Case {
        std::string line;
        const char* key;    // the key that must keep the system file's value; empty: none
        const char* says;   // part of the problem's text
    };
    // Each line is wrong in one way only. Port 0 and 65536 lie just outside the accepted range, a
    // trailing letter or an empty value is rejected, and a 45-character pin is one longer than the
    // 44-character base64 form of 32 bytes. Key names are case-sensitive, so "Public_Server_Host"
    // is an unknown key. A lone 0xff byte is not UTF-8.
    const std::vector<Case> cases = {
        {"public_server_port = 0", "public_server_port", "65535"},
        {"public_server_port = 65536", "public_server_port", "65535"},
        {"public_server_port = 9443x", "public_server_port", "65535"},
        {"public_server_port =", "public_server_port", "65535"},
        {"public_server_host = b2b example", "public_server_host", "sunucu adı"},
        {"public_server_host =", "public_server_host", "sunucu adı"},
        {"public_server_host = b2b.example.com:9090", "public_server_host", "sunucu adı"},
        {"public_web_root = https://b2b.example.com", "public_web_root", "\"/\" ile biten"},
        {"public_web_root = ftp://b2b.example.com/", "public_web_root", "\"/\" ile biten"},
        {"public_web_root = b2b.example.com/", "public_web_root", "\"/\" ile biten"},
        {"external_ip_url = ip.example.com", "external_ip_url", "http://"},
        {"own_public_ip = 198.51.100", "own_public_ip", "IP adresi"},
        {"update_public_key = abc", "update_public_key", "64 onaltılık"},
        {"update_public_key = g" + std::string(63, 'b'), "update_public_key", "64 onaltılık"},
        {"tls = yes", "tls", "on ya da off"},
        {"tls_pin = sha1//AAAA", "tls_pin", "sha256//"},
        {"tls_pin = sha256//" + QByteArray(31, 'x').toBase64().toStdString(), "tls_pin", "sha256//"},  // 31 bytes
        {"tls_pin = sha256//" + std::string(43, 'A') + "!", "tls_pin", "sha256//"},  // not base64
        {"tls_pin = " + pinOf('q').toStdString() + "=", "tls_pin", "sha256//"},     // 45 characters
        {"tls_ca_file = missing.pem", "tls_ca_file", "okunabilir bir dosya"},
        {"public_server", "", "anahtar = değer"},
        {"server_port = 9090", "", "bilinmeyen ayar \"server_port\""},
        {"Public_Server_Host = x.example.com", "public_server_host", "bilinmeyen ayar"},
        {"public_server_host = b2b.example.com\xff", "public_server_host", "UTF-8"},
    };
    // Cases' lines may hold any bytes; std::string keeps them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString user = write("user.conf", QByteArray("# user\nlan_server_port = 9444\n") + QByteArray::fromStdString(c.line) +
                                                    "\nlan_server_host = lan.example.com\n");
        const ClientConfig config = session::readClientConfig({system, user});
        // The system file is clean, so the one problem must be the case's line.
        ASSERT_EQ(config.problems.size(), 1u);
        const session::ConfigProblem& p = config.problems[0];
        EXPECT_EQ(p.file, user);
        EXPECT_EQ(p.line, 3);
        EXPECT_TRUE(p.text.contains(QString::fromUtf8(c.says))) << p.text.toStdString();
        EXPECT_TRUE(p.describe().startsWith(user + ":3: ")) << p.describe().toStdString();
        // An empty key string means the line names no usable key, so there is no kept value to
        // compare.
        if (*c.key) {
            // The expected value comes from reading the system file alone, not from literals, so
            // the check holds for every key whatever its stored form.
            const ClientConfig systemOnly = session::readClientConfig({system});
            EXPECT_EQ(session::clientConfigValue(config.settings, c.key),
                      session::clientConfigValue(systemOnly.settings, c.key));
            EXPECT_EQ(config.origins.at(c.key).file, systemOnly.origins.at(c.key).file);
        }
        // The lines before and after the bad one count.
        EXPECT_EQ(config.settings.lanServerPort, 9444);
        EXPECT_EQ(config.settings.lanServerHost, q("lan.example.com"));
    }
}

// The values that are good: what the settings hold afterwards.
TEST_F(ConfigFiles, GoodValuesReachTheSettings) {
    // The CA file is written before reading, since a CA file that cannot be read is itself a
    // problem.
    write("certs/ca.pem", "-----BEGIN CERTIFICATE-----\n");
    // 64 'A's are hex for 32 bytes of 0xAA. "OFF" shows the tls value is matched regardless of
    // case, and IPv6 literals are accepted for both the own address and the server host.
    const QString f = write("korvel.conf",
                            "update_public_key = " + QByteArray(64, 'A') + "\n"
                            "tls = OFF\n"
                            "tls_ca_file = certs/ca.pem\n"
                            "own_public_ip = 2001:db8::7\n"
                            "payment_page = https://pay.example.com/odemekart.html\n"
                            "lan_web_root = http://10.0.0.5:8080/\n"
                            "public_server_host = 2001:db8::1\n");
    const ClientConfig c = session::readClientConfig({f});
    ASSERT_TRUE(c.problems.empty()) << c.problems[0].describe().toStdString();
    EXPECT_EQ(c.settings.updatePublicKey, QByteArray(32, char(0xAA)));
    EXPECT_TRUE(c.settings.tlsPlain);
    // A relative authority file is found beside the file that names it.
    EXPECT_EQ(c.settings.tlsCaFile, dir.filePath("certs/ca.pem"));
    EXPECT_EQ(c.settings.ownPublicIp, q("2001:db8::7"));
    EXPECT_EQ(c.settings.paymentPage, q("https://pay.example.com/odemekart.html"));
    EXPECT_EQ(c.settings.lanWebRoot, q("http://10.0.0.5:8080/"));
    EXPECT_EQ(c.settings.publicServerHost, q("2001:db8::1"));
}

TEST_F(ConfigFiles, AFileThatExistsButCannotBeReadIsAProblemOfTheWholeFile) {
    const QString later = write("later.conf", "public_server_port = 9443\n");
    std::vector<QString> unreadable{dir.filePath("a-folder.conf")};
    QDir().mkpath(unreadable[0]);
    if (::geteuid() != 0) {  // root reads whatever the permissions say
        const QString locked = write("locked.conf", "public_server_port = 1\n");
        // An empty permission set removes every read bit, so opening fails for any user but root.
        QFile::setPermissions(locked, QFileDevice::Permissions{});
        unreadable.push_back(locked);
    }
    for (const QString& path : unreadable) {
        SCOPED_TRACE(path.toStdString());
        const ClientConfig c = session::readClientConfig({path, later});
        ASSERT_EQ(c.problems.size(), 1u);
        EXPECT_EQ(c.problems[0].file, path);
        EXPECT_EQ(c.problems[0].line, 0);
        EXPECT_TRUE(c.problems[0].describe().startsWith(path + ": ")) << c.problems[0].describe().toStdString();
        EXPECT_EQ(c.settings.publicServerPort, 9443);  // the next file is still read
    }
}

// The list is built as the given system path, then korvel/korvel.conf under XDG_CONFIG_HOME, then
// the file named by the environment variable as the last entry when it is set.
TEST_F(ConfigFiles, TheFilesReadAtStartFollowTheEnvironment) {
    // Both variables are saved first, so later tests in the process see the environment as it was.
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME"), oldNamed = qgetenv("KORVEL_CONFIG");
    qputenv("XDG_CONFIG_HOME", dir.filePath("xdg").toUtf8());
    qunsetenv("KORVEL_CONFIG");
    EXPECT_EQ(session::clientConfigFiles("/test/system.conf"),
              QStringList({"/test/system.conf", dir.filePath("xdg/korvel/korvel.conf")}));
    // Without an argument, the system file defaults to the path under /etc.
    EXPECT_EQ(session::clientConfigFiles().first(), q("/etc/korvel/korvel.conf"));
    qputenv("KORVEL_CONFIG", "/run/named.conf");
    EXPECT_EQ(session::clientConfigFiles("/test/system.conf").last(), q("/run/named.conf"));
    qputenv("XDG_CONFIG_HOME", oldXdg);
    if (oldNamed.isNull()) qunsetenv("KORVEL_CONFIG");
    else qputenv("KORVEL_CONFIG", oldNamed);
}

// At start: the settings are put in force and every problem is in one message naming file and line.
TEST_F(ConfigFiles, AtStartTheProblemsAreReportedOnceAndTheGoodValuesAreUsed) {
    // The fake services collect messages instead of showing them, so the test can count them.
    testing_support::ScopedFakeServices fake;
    const QString system = write("system.conf",
                                 "public_server_port = 9443\n"
                                 "company_web = https://www.example.com/\n"
                                 "colour = blue\n");
    const QString user = write("user.conf",
                               "lan_server_port = 9444\n"
                               "public_server_port = 99999\n");
    // loadClientConfig reads the files, reports their problems and puts the settings in force in
    // one call.
    session::loadClientConfig({system, user});

    // One warning holds both problems, an unknown key in the system file and an out-of-range port
    // in the user file. Each is given as file:line followed by the problem.
    ASSERT_EQ(fake->messages.size(), 1u);
    const QString text = fake->messages[0].text;
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Warning);
    EXPECT_TRUE(text.contains(system + ":3: bilinmeyen ayar \"colour\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(user + ":2: public_server_port = \"99999\"")) << text.toStdString();

    // 9443 stays from the system file, because the user file's 99999 is rejected. 9444 comes from
    // the user file.
    EXPECT_EQ(session::endpointSettings().publicServerPort, 9443);
    EXPECT_EQ(session::endpointSettings().lanServerPort, 9444);
    // The main window takes its port and company address from the settings in force.
    TForm1 form;
    EXPECT_EQ(form.bagc.param(QStringLiteral("Port")), q("9443"));
    EXPECT_EQ(form.websitesi1->text(), q("https://www.example.com/"));
    // Building the window adds no message of its own.
    EXPECT_EQ(fake->messages.size(), 1u);

    // Nothing to report: no message.
    session::loadClientConfig({write("good.conf", "lan_server_port = 9444\n")});
    // A clean load leaves the count at one, so no empty warning is shown.
    EXPECT_EQ(fake->messages.size(), 1u);
}

#ifdef KORVEL_CLIENT_PROGRAM
// `korvel --print-config` without any display: every key with its value and origin.
TEST_F(ConfigFiles, PrintConfigShowsEveryValueAndWhereItCameFrom) {
    // The user file sits where the child process will look once XDG_CONFIG_HOME points at the xdg
    // folder.
    const QString user = write("xdg/korvel/korvel.conf",
                               "lan_server_host = lan.example.com\n"
                               "public_server_port = 9443\n");
    const QString named = write("named.conf",
                                "# for this run\n"
                                "public_server_port = 10443\n"
                                "tls = maybe\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the display variables removed, the program has to print the configuration without
    // opening any window.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    env.insert("XDG_CONFIG_HOME", dir.filePath("xdg"));
    env.insert("KORVEL_CONFIG", named);
    p.setProcessEnvironment(env);
    p.start(KORVEL_CLIENT_PROGRAM, {"--print-config"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString errors = QString::fromUtf8(p.readAllStandardError());

    ASSERT_EQ(lines.size(), session::clientConfigKeys().size()) << lines.join('\n').toStdString();
    for (int i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(session::clientConfigKeys()[i] + " = "));
    EXPECT_TRUE(lines.contains("lan_server_host = lan.example.com  # " + user + ":1"));
    EXPECT_TRUE(lines.contains("public_server_port = 10443  # " + named + ":2"));
    // Problems go to stderr alone, each on its own line with a prefix, while the exit code stays
    // 0.
    EXPECT_EQ(errors, "uyarı: " + named + ":3: tls = \"maybe\": on ya da off olmalı\n");
    if (!QFile::exists(session::kSystemConfigFile)) {  // a machine with the package installed has its own values
        const EndpointSettings built = EndpointSettings::builtIn();
        EXPECT_TRUE(lines.contains("tls = on  # yerleşik"));
        EXPECT_TRUE(lines.contains("public_server_host = " + built.publicServerHost + "  # yerleşik"));
        EXPECT_TRUE(lines.contains("update_public_key = " + QString::fromLatin1(built.updatePublicKey.toHex()) +
                                   "  # yerleşik"));
    }
}
#endif

}  // namespace
