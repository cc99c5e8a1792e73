// The two Debian packages, unpacked into a scratch folder (dpkg-deb -x) and run from there: the
// server with a demo database and its packaged options answers a real remote call and serves the
// signed installer; the client's desktop entry is valid and its program starts.
//
// The packages are built with CPack from this build, or taken from KORVEL_PACKAGE_DIR.

#include <QCoreApplication>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Signature.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "wire/Tls.h"
#include "tests/server/LoopbackSocket.h"
#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1;
    std::string text;  // standard output and error together
};

// Wraps a string in single quotes for the shell, turning each inner quote into '\'' (for example,
// it's becomes 'it'\''s'), so paths with spaces or quotes reach commands unchanged.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command through the shell with standard error merged into the output. The status is the
// exit code, or -1 when popen fails or the command ended by a signal.
Output sh(const std::string& command) {
    Output out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
    const int status = ::pclose(p);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strips only trailing newlines and spaces, so dpkg-deb's "korvel\n" compares equal to "korvel".
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// An HTTP/1.0 GET over TLS on 127.0.0.1, trusting the server only when its certificate's key has
// `pin`; the status and the body (status 0 when the connection or the check failed).
std::pair<int, std::string> httpsGet(std::uint16_t port, const std::string& path, const std::string& pin) {
    // connectTo gives a negative value when nothing answers, and that ends here with status 0.
    const int fd = connectTo(port);
    if (fd < 0) return {0, {}};
    // The context verifies no certificate chain, so the handshake completes with the server's
    // self-made certificate. Trust is decided only by the pin comparison below.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), &SSL_free);
    SSL_set_fd(ssl.get(), fd);
    std::string answer;
    if (SSL_connect(ssl.get()) == 1) {
        // The peer certificate is written out as PEM into memory so its pin can be computed. On a
        // mismatch no request is sent and the answer stays empty.
        std::unique_ptr<X509, decltype(&X509_free)> cert(SSL_get1_peer_certificate(ssl.get()), &X509_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), &BIO_free);
        bool trusted = false;
        if (cert && PEM_write_bio_X509(pem.get(), cert.get()) == 1) {
            char* text = nullptr;
            const long length = BIO_get_mem_data(pem.get(), &text);
            trusted = wire::tls::pinOfCertificatePem(std::string(text, std::size_t(length))) == pin;
        }
        // An HTTP/1.0 request, so the read loop below ends when the server closes the connection
        // after its response.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (trusted && SSL_write(ssl.get(), request.data(), int(request.size())) == int(request.size())) {
            char buf[65536];
            int n;
            while ((n = SSL_read(ssl.get(), buf, sizeof buf)) > 0) answer.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    // For example, "HTTP/1.1 200 OK\r\n...\r\n\r\nbody" gives 200 and "body". An answer without a
    // blank line gives its status with an empty body, and anything not starting with an HTTP/1.x
    // status line gives 0.
    const auto end = answer.find("\r\n\r\n");
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0) return {0, {}};
    return {std::atoi(answer.c_str() + 9), end == std::string::npos ? std::string() : answer.substr(end + 4)};
}

// The packages are built or found and unpacked once for the whole suite. Any failure is kept in
// setupError, so each test fails with that reason instead of working on missing folders.
class Packages : public ::testing::Test {
protected:
    // Shared by every test of the suite and set only in SetUpTestSuite.
    static inline fs::path scratch, clientRoot, serverRoot, clientControl, serverControl, clientDeb, serverDeb;
    static inline std::string setupError;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/korvel-package-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then names the new folder.
        if (!::mkdtemp(tmpl)) {
            setupError = "no scratch folder";
            return;
        }
        scratch = tmpl;
        fs::path debs;
        // A non-empty KORVEL_PACKAGE_DIR is used as it is. Otherwise CPack runs in the scratch
        // folder, with the config from KORVEL_BINARY_DIR (or the current folder), and writes into
        // scratch/debs.
        if (const char* given = std::getenv("KORVEL_PACKAGE_DIR"); given && *given) {
            debs = given;
        } else {
            debs = scratch / "debs";
            const std::string binary = std::getenv("KORVEL_BINARY_DIR") ? std::getenv("KORVEL_BINARY_DIR") : ".";
            const Output built = sh("cd " + quote(scratch.string()) + " && " + quote(KORVEL_CPACK_COMMAND) +
                                    " -G DEB --config " + quote(binary + "/CPackConfig.cmake") + " -B " +
                                    quote(debs.string()));
            if (built.status != 0) {
                setupError = "cpack failed:\n" + built.text;
                return;
            }
        }
        // The prefixes keep the packages apart, because "korvel_" cannot match
        // "korvel-server_...". If several files match one prefix, the last one the iteration
        // yields is kept.
        for (const auto& entry : fs::directory_iterator(debs)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("korvel_", 0) == 0 && entry.path().extension() == ".deb") clientDeb = entry.path();
            if (name.rfind("korvel-server_", 0) == 0 && entry.path().extension() == ".deb") serverDeb = entry.path();
        }
        if (clientDeb.empty() || serverDeb.empty()) {
            setupError = "no korvel_*.deb or korvel-server_*.deb in " + debs.string();
            return;
        }
        clientRoot = scratch / "client";
        serverRoot = scratch / "server";
        clientControl = scratch / "client-control";
        serverControl = scratch / "server-control";
        // -x unpacks the package's files and -e its control files (postinst, conffiles) into
        // separate folders.
        for (auto [deb, root, control] : {std::tuple{clientDeb, clientRoot, clientControl},
                                          std::tuple{serverDeb, serverRoot, serverControl}}) {
            const Output x = sh("dpkg-deb -x " + quote(deb.string()) + " " + quote(root.string()) + " && dpkg-deb -e " +
                                quote(deb.string()) + " " + quote(control.string()));
            if (x.status != 0) {
                setupError = "dpkg-deb failed on " + deb.string() + ":\n" + x.text;
                return;
            }
        }
    }
    static void TearDownTestSuite() {
        if (!scratch.empty()) fs::remove_all(scratch);
    }

    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

    // Prints one control field of the package, without the trailing newline.
    static std::string field(const fs::path& deb, const char* name) {
        return trim(sh("dpkg-deb -f " + quote(deb.string()) + " " + name).text);
    }
    // A variable of the packaged options file, as the service's shell-like reading gives it.
    static std::string confValue(const char* name) {
        // The options file is sourced by a POSIX shell and the variable printed, so quoting and
        // expansion come out as a shell reads them. The path is quoted inside the script, and the
        // script is quoted again for sh -c.
        const fs::path conf = serverRoot / "etc/korvel-server/korvel-server.conf";
        return trim(sh("sh -c " + quote(". " + quote(conf.string()) + " && printf '%s' \"$" + name + "\"")).text);
    }
    // Looks in both unit folders and returns an empty path when neither has the unit.
    static fs::path unitFile() {
        for (const char* dir : {"lib/systemd/system", "usr/lib/systemd/system"})
            if (fs::exists(serverRoot / dir / "korvel-server.service")) return serverRoot / dir / "korvel-server.service";
        return {};
    }
};

TEST_F(Packages, NamesVersionsAndDeclaredDependencies) {
    struct Case {
        fs::path* deb;
        const char* package;
        std::vector<const char*> depends;   // each must be named in Depends
        std::vector<const char*> notDepends;
    };
    // The dependency checks look for substrings, so "libqt6" in the server's list rejects every Qt
    // 6 library package.
    const Case cases[] = {
        {&clientDeb, "korvel",
         {"qt6-translations-l10n", "fonts-liberation2", "libqt6widgets6", "libqt6network6", "libsodium23"},
         {"adduser"}},
        {&serverDeb, "korvel-server", {"adduser", "libsodium23", "libsqlite3-0", "libcairo2"}, {"libqt6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        EXPECT_EQ(field(*c.deb, "Package"), c.package);
        EXPECT_EQ(field(*c.deb, "Version"), KORVEL_DEB_VERSION);
        const std::string depends = field(*c.deb, "Depends");
        for (const char* d : c.depends) EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
        for (const char* d : c.notDepends) EXPECT_EQ(depends.find(d), std::string::npos) << d << " in " << depends;
    }
}

TEST_F(Packages, TheServerRunsAsAServiceUnderItsOwnUserWithItsDataUnderVarLib) {
    const fs::path unit = unitFile();
    ASSERT_FALSE(unit.empty()) << "no korvel-server.service";
    const std::string text = readFile(unit);
    for (const char* line : {"User=korvel-server", "StateDirectory=korvel-server",
                             "EnvironmentFile=/etc/korvel-server/korvel-server.conf",
                             "ExecStart=/usr/bin/korvel-server --db ${KORVEL_DB} $KORVEL_SERVER_OPTIONS",
                             "StandardError=journal", "WantedBy=multi-user.target"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(serverRoot / "usr/bin/korvel-server"));
    EXPECT_EQ(confValue("KORVEL_DB"), "/var/lib/korvel-server/korvel.db");

    // The options file is kept over upgrades; the user is made on installation.
    EXPECT_NE(readFile(serverControl / "conffiles").find("/etc/korvel-server/korvel-server.conf"), std::string::npos);
    const std::string postinst = readFile(serverControl / "postinst");
    EXPECT_NE(postinst.find("adduser --system --group"), std::string::npos);
    // sh -n only parses the script, it does not run it. The owner's execute bit is checked next.
    EXPECT_EQ(sh("sh -n " + quote((serverControl / "postinst").string())).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat((serverControl / "postinst").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    for (const fs::path& root : {serverRoot / "usr/share/doc/korvel-server", clientRoot / "usr/share/doc/korvel"}) {
        EXPECT_TRUE(fs::exists(root / "copyright")) << root;
        EXPECT_TRUE(fs::exists(root / "changelog.Debian.gz")) << root;
    }
}

TEST_F(Packages, TheUnpackedServerWithItsPackagedOptionsAnswersACallAndServesTheSignedInstaller) {
    // The unpacked program, reached as the test's server binary.
    const fs::path view = scratch / "view";
    fs::create_directories(view);
    // ServerProcess finds its binary under KORVEL_BINARY_DIR/server, so linking the unpacked
    // usr/bin there makes it start the packaged program. The assertion confirms the path it
    // resolves.
    fs::create_symlink(serverRoot / "usr/bin", view / "server");
    ::setenv("KORVEL_BINARY_DIR", view.c_str(), 1);
    ASSERT_EQ(ServerProcess::binary(), (view / "server/korvel-server").string());

    const fs::path installer = scratch / "KorvelSetup.exe";
    std::string bytes(200000, '\0');
    // Fills the 200000 bytes with a varied but repeatable pattern (0, 13, 26, …), so the
    // downloaded bytes can be compared in full.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 % 251);
    std::ofstream(installer, std::ios::binary) << bytes;
    const std::string source = std::getenv("KORVEL_SOURCE_DIR");
    const std::string demoKey = source + "/tools/keys/demo-update.key";
    // Signs the installer with the demo key; the signature is then fetched from the installer's
    // path plus ".sig".
    ASSERT_EQ(ServerProcess::run({"--sign-installer", installer.string(), "--signing-key", demoKey}), 0);

    // The certificate the package makes at installation, made the same way into the scratch folder.
    const std::string tlsDir = (scratch / "tls").string();
    // sh appends 2>&1 after the brace group, so the 2>/dev/null inside is what drops the program's
    // own errors, leaving only the printed pin in the text.
    const Output made = sh("{ " + quote(ServerProcess::binary()) + " --new-tls-cert " + quote(tlsDir) + " --host-name 127.0.0.1 2>/dev/null; }");
    ASSERT_EQ(made.status, 0);
    const std::string pin = trim(made.text);

    // The packaged options first (its certificate files read from the scratch folder); the test's
    // ports, database and size after them.
    std::vector<std::string> args;
    // The packaged options are split on whitespace. Certificate paths are moved into the scratch
    // folder, so /etc/korvel-server/tls/x becomes <scratch>/tls/x.
    std::istringstream words(confValue("KORVEL_SERVER_OPTIONS"));
    for (std::string w; words >> w;) {
        const std::string packaged = "/etc/korvel-server/tls/";
        if (w.rfind(packaged, 0) == 0) w = tlsDir + "/" + w.substr(packaged.size());
        args.push_back(w);
    }
    ASSERT_FALSE(args.empty());
    ASSERT_NE(std::find(args.begin(), args.end(), "--tls-cert"), args.end());
    for (const char* a : {"--port", "0", "--web-port", "0", "--host", "127.0.0.1", "--parts", "300", "--computer-id",
                          "PC-PACKAGE", "--quiet"})
        args.push_back(a);
    args.insert(args.end(), {"--db", (scratch / "korvel.db").string(), "--installer", installer.string()});
    ServerProcess server(args);

    remote::Connection c;
    c.setHostName(QStringLiteral("127.0.0.1"));
    // The connection is given the pin printed when the certificate was made.
    c.setTls(false, QString::fromStdString(pin), {});
    c.setPort(server.port);
    c.setCredentials(QStringLiteral("PC-PACKAGE"), QStringLiteral("DEMO"), QStringLiteral("DEMO123"));
    c.open();
    remote::TServerMethods1Client proxy(c);
    // The demo database answers for this computer with the customer "DEMO" and a positive customer
    // number.
    TSonucBilgisi* me = proxy.BuyukGetir(QStringLiteral("PC-PACKAGE"));
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->Varmi());
    EXPECT_EQ(me->ADI(), "DEMO");
    EXPECT_GT(me->CARINO(), 0);
    c.close();

    const auto [status, body] = httpsGet(server.webPort, "/exe/KorvelSetup.exe", pin);
    EXPECT_EQ(status, 200);
    // The body must equal the written installer byte for byte, and the signature must verify over
    // it with the demo key's public half.
    EXPECT_EQ(body, bytes);
    const auto [sigStatus, signature] = httpsGet(server.webPort, "/exe/KorvelSetup.exe.sig", pin);
    EXPECT_EQ(sigStatus, 200);
    EXPECT_TRUE(platform::verifyDetached(body, signature, platform::readSigningKeyFile(demoKey).publicKey));

    // SIGTERM is the signal systemd stops services with, and a clean stop must end with status 0.
    EXPECT_EQ(server.stop(SIGTERM), 0);  // as systemd stops it
}

TEST_F(Packages, TheClientHasAValidDesktopEntryWithIconAndItsProgramStarts) {
    const fs::path entry = clientRoot / "usr/share/applications/korvel.desktop";
    // The validator must both succeed and print nothing, since warnings are printed even when the
    // exit status is 0.
    const Output valid = sh("desktop-file-validate " + quote(entry.string()));
    EXPECT_EQ(valid.status, 0) << valid.text;
    EXPECT_EQ(valid.text, "");
    const std::string text = readFile(entry);
    for (const char* line : {"Exec=korvel", "Icon=korvel", "Name=Korvel B2B", "GenericName[tr]=Yedek Parça Sipariş",
                             "Comment[tr]="})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(clientRoot / "usr/bin/korvel"));
    for (const char* size : {"48x48", "64x64", "96x96"})
        EXPECT_TRUE(fs::exists(clientRoot / "usr/share/icons/hicolor" / size / "apps/korvel.png")) << size;

    const Output libs = sh("ldd " + quote((clientRoot / "usr/bin/korvel").string()));
    EXPECT_EQ(libs.status, 0) << libs.text;
    // Any library that ldd cannot resolve is printed as "not found".
    EXPECT_EQ(libs.text.find("not found"), std::string::npos) << libs.text;

    // Started from the unpacked folder it comes up (the login window, waiting for a server) and
    // stays up until stopped.
    const fs::path home = scratch / "home";
    fs::create_directories(home);
    // The child gets a home folder and XDG folders in the scratch folder and the offscreen
    // platform, so it neither reads nor writes the user's files and needs no display. _exit(127)
    // ends a child whose exec failed without running the parent's exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = (clientRoot / "usr/bin/korvel").string();
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    // Polls for up to 30 × 100 ms = 3 s; waitpid with WNOHANG returns 0 while the child is still
    // running.
    for (int i = 0; i < 30 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = ::waitpid(pid, &status, WNOHANG);
    }
    EXPECT_EQ(ended, 0) << "the client ended at once, status " << status;
    // A client still running is killed and reaped, so no process outlives the test.
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// The client's configuration file is a conffile that shows every key with its built-in value:
// with every key's "#" taken away it is read without a complaint and changes nothing.
TEST_F(Packages, TheClientsConfigurationFileNamesEveryKeyWithItsBuiltInValue) {
    EXPECT_NE(readFile(clientControl / "conffiles").find("/etc/korvel/korvel.conf"), std::string::npos);
    const fs::path conf = clientRoot / "etc/korvel/korvel.conf";
    ASSERT_TRUE(fs::exists(conf));
    std::istringstream in(readFile(conf));
    std::string uncommented, line;
    int keys = 0;
    // A key line is a '#' directly followed by a lowercase letter, containing " =": "#server = x"
    // becomes "server = x", while "# note" stays commented. The keys counted must match the lines
    // printed below.
    while (std::getline(in, line)) {
        const bool key = line.size() > 1 && line[0] == '#' && line[1] >= 'a' && line[1] <= 'z' &&
                         line.find(" =") != std::string::npos;
        keys += key;
        uncommented += (key ? line.substr(1) : line) + "\n";
    }
    const fs::path edited = scratch / "korvel-all-keys.conf";
    std::ofstream(edited) << uncommented;

    const std::string program = quote((clientRoot / "usr/bin/korvel").string());
    // Display variables are unset, and XDG_CONFIG_HOME points at a folder that does not exist, so
    // no user configuration is read. The two runs differ only in KORVEL_CONFIG.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" +
                            quote((scratch / "no-config").string()) + " ";
    const Output builtIn = sh(env + "KORVEL_CONFIG= " + program + " --print-config");
    const Output all = sh(env + "KORVEL_CONFIG=" + quote(edited.string()) + " " + program + " --print-config");
    ASSERT_EQ(all.status, 0) << all.text;
    EXPECT_EQ(all.text.find("uyar"), std::string::npos) << all.text;  // no unusable line
    // Every key printed comes from the edited file, with the value the program has built in.
    std::istringstream printed(all.text), plain(builtIn.text);
    std::string a, b;
    int lines = 0;
    // The files are compared line by line until the shorter one ends. Each printed line must name
    // the edited file as its source, and its text before the "  # " note must match the built-in
    // run.
    while (std::getline(printed, a) && std::getline(plain, b)) {
        ++lines;
        EXPECT_NE(a.find("# " + edited.string() + ":"), std::string::npos) << a;
        EXPECT_EQ(a.substr(0, a.find("  # ")), b.substr(0, b.find("  # ")));
    }
    EXPECT_EQ(lines, keys);
}

}  // namespace

// A QCoreApplication exists for the whole run, before any test builds Qt objects such as
// remote::Connection.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
