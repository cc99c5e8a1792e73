// korvel-server: the remote methods on TCP (default port 9090), the web side (default port 8080),
// SQLite or PostgreSQL storage; --demo fills a new database with demo data and registers this computer.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <asio.hpp>

#include "platform/Identity.h"
#include "platform/Signature.h"
#include "server/Memory.h"
#include "server/DemoData.h"
#include "server/Auth.h"
#include "server/Methods.h"
#include "server/NetworkFront.h"
#include "server/OpenStorage.h"
#include "server/SqliteStorage.h"
#include "server/Web.h"
#include "wire/Tls.h"

namespace {

// Printed to standard output for --help and to standard error after a parse error; each option
// listed here has a branch in parse.
const char* kUsage =
    "Kullanım: korvel-server [seçenekler]\n"
    "  --db PATH                 veritabanı dosyası (varsayılan: korvel.db) ya da PostgreSQL bağlantı metni\n"
    "                            (postgresql://kullanici@sunucu/veritabani, host=... dbname=...)\n"
    "  --port N                  uzak metot portu (varsayılan: 9090; 0: boş bir port)\n"
    "  --web-port N              web portu (varsayılan: 8080; 0: boş bir port)\n"
    "  --host ADRES              dinlenen adres (varsayılan: 0.0.0.0)\n"
    "  --tls-cert FILE           TLS sertifika zinciri (PEM); --tls-key ile uzak metot portu ve web tarafı\n"
    "                            TLS 1.3 konuşur, web tarafı yalnızca HTTPS\n"
    "  --tls-key FILE            TLS özel anahtarı (PEM)\n"
    "  --plain                   TLS olmadan düz TCP (yalnızca kapalı bir iç ağ için; başlarken uyarır)\n"
    "  --http-redirect-port N    bu portta düz HTTP, her isteği HTTPS adresine yönlendirir (TLS ile)\n"
    "  --demo                    veritabanı boşsa demo verisi üretir, bu bilgisayarı DEMO kullanıcısına kaydeder\n"
    "  --parts N                 demo parça sayısı (varsayılan: 20000)\n"
    "  --register KULLANICI      bu bilgisayarın (ya da --computer-id ile verilenin) ID'sini kullanıcıya kaydeder\n"
    "  --computer-id ID          --register ile kaydedilecek bilgisayar ID'si\n"
    "  --print-computer-id       bu bilgisayarın ID'sini yazar ve çıkar\n"
    "  --installer PATH          /exe/KorvelSetup.exe olarak sunulacak dosya (imzası PATH.sig,\n"
    "                            /exe/KorvelSetup.exe.sig olarak sunulur)\n"
    "  --sign-installer PATH     PATH dosyasını --signing-key ile imzalar, PATH.sig yazar ve çıkar\n"
    "  --signing-key FILE        güncelleme imza anahtarı (gizli) dosyası\n"
    "  --new-signing-key FILE    yeni bir imza anahtarı üretip FILE dosyasına yazar, açık anahtarı\n"
    "                            gösterir ve çıkar\n"
    "  --threads N               ağ iş parçacığı sayısı (varsayılan: 4)\n"
    "  --max-connections N       eş zamanlı bağlantı sınırı (varsayılan: 256)\n"
    "  --idle-timeout-ms N       çağrılar arası boşta bekleme süresi (varsayılan: 30000; el sıkışma ve\n"
    "                            yarım kalmış bir çerçeve için beklemeyi de sınırlar)\n"
    "  --payment-secret-file FILE  ödeme kuruluşuyla paylaşılan gizli anahtarın dosyası: kart ödemesini\n"
    "                            kuruluşun imzalı onayıyla işler (--payment-url ile)\n"
    "  --payment-url ADRES       ödeme kuruluşunun ödeme sayfası (müşteri oraya gönderilir)\n"
    "  --new-tls-cert DIR        DIR/korvel-server.crt ve DIR/korvel-server.key (kendinden imzalı, --host-name\n"
    "                            adına) yazar, istemcinin tls_pin değerini yazar ve çıkar\n"
    "  --host-name NAME          --new-tls-cert için sunucunun adı ya da IP adresi\n"
    "  --quiet                   çağrı günlüğünü yazmaz\n"
    "  --rebuild-search          SQLite arama dizinlerini stok tablosundan yeniden kurar ve çıkar\n"
    "                            (stok tablosu değiştikten sonra)\n";

// The initializers are the values used when an option is absent; an empty string means the option
// was not given, and httpRedirectPort stays -1 unless a redirect port is set.
struct Args {
    std::string db = "korvel.db", host = "0.0.0.0", installer, registerUser, computerId;
    std::string signInstaller, signingKey, newSigningKey;
    std::string paymentSecretFile, paymentUrl;
    std::string tlsCert, tlsKey, newTlsCertDir, hostName;
    int port = 9090, webPort = 8080, parts = 20000, threads = 4, maxConnections = 256, idleMs = 30000;
    int httpRedirectPort = -1;
    bool demo = false, printId = false, quiet = false, help = false, rebuildSearch = false;
    bool plain = false;
};

// Walks the arguments left to right, so a repeated option keeps its last value. Every failure is
// thrown as invalid_argument, which main turns into exit code 2 with the usage text, so the true
// result carries no information.
bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Consumes the following argument as this option's value and throws when the option is the
        // last one.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) throw std::invalid_argument(k + " bir değer bekliyor");
            out = argv[++i];
        };
        // Accepts only a whole base-10 number within lo..hi inclusive: "--port 70000" fails the
        // range and "--port 80x" fails because end stops at 'x'. The empty check is needed because
        // strtol on "" returns 0 with end at the terminator, which would otherwise pass as 0.
        auto nextInt = [&](int& out, int lo, int hi) {
            std::string v;
            next(v);
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < lo || n > hi) throw std::invalid_argument(k + ": geçersiz sayı " + v);
            out = static_cast<int>(n);
        };
        if (k == "--db") next(a.db);
        else if (k == "--port") nextInt(a.port, 0, 65535);
        else if (k == "--web-port") nextInt(a.webPort, 0, 65535);
        else if (k == "--host") next(a.host);
        else if (k == "--tls-cert") next(a.tlsCert);
        else if (k == "--tls-key") next(a.tlsKey);
        else if (k == "--plain") a.plain = true;
        else if (k == "--http-redirect-port") nextInt(a.httpRedirectPort, 0, 65535);
        else if (k == "--demo") a.demo = true;
        else if (k == "--parts") nextInt(a.parts, 1, 5000000);
        else if (k == "--register") next(a.registerUser);
        else if (k == "--computer-id") next(a.computerId);
        else if (k == "--print-computer-id") a.printId = true;
        else if (k == "--installer") next(a.installer);
        else if (k == "--sign-installer") next(a.signInstaller);
        else if (k == "--signing-key") next(a.signingKey);
        else if (k == "--new-signing-key") next(a.newSigningKey);
        else if (k == "--threads") nextInt(a.threads, 1, 256);
        else if (k == "--max-connections") nextInt(a.maxConnections, 1, 100000);
        else if (k == "--idle-timeout-ms") nextInt(a.idleMs, 100, 3600000);
        else if (k == "--payment-secret-file") next(a.paymentSecretFile);
        else if (k == "--payment-url") next(a.paymentUrl);
        else if (k == "--new-tls-cert") next(a.newTlsCertDir);
        else if (k == "--host-name") next(a.hostName);
        else if (k == "--quiet") a.quiet = true;
        else if (k == "--rebuild-search") a.rebuildSearch = true;
        else if (k == "--help" || k == "-h") a.help = true;
        else throw std::invalid_argument("bilinmeyen seçenek: " + k);
    }
    // The rules between options run after the loop, so the order options are given in does not
    // matter.
    if (!a.signInstaller.empty() && a.signingKey.empty())
        throw std::invalid_argument("--sign-installer için --signing-key gerekli");
    // The two must come together: comparing their emptiness refuses either one given alone.
    if (a.paymentSecretFile.empty() != a.paymentUrl.empty())
        throw std::invalid_argument("--payment-secret-file ve --payment-url birlikte verilmeli");
    if (a.tlsCert.empty() != a.tlsKey.empty()) throw std::invalid_argument("--tls-cert ve --tls-key birlikte verilmeli");
    if (a.plain && !a.tlsCert.empty()) throw std::invalid_argument("--plain ile --tls-cert birlikte verilemez");
    // Any value of 0 or more means the option was given, including 0 for a free port.
    if (a.httpRedirectPort >= 0 && a.tlsCert.empty())
        throw std::invalid_argument("--http-redirect-port yalnızca --tls-cert ve --tls-key ile kullanılır");
    if (!a.newTlsCertDir.empty() && a.hostName.empty()) throw std::invalid_argument("--new-tls-cert için --host-name gerekli");
    return true;
}

// Shows the public key in hex twice: on its own, and as the cmake definition a client build would
// be given.
std::string publicKeyHint(const platform::SigningKey& key) {
    return "açık anahtar: " + platform::toHex(key.publicKey) +
           "\nistemci için: cmake -DKORVEL_UPDATE_PUBLIC_KEY=" + platform::toHex(key.publicKey) + " ...\n";
}

// Writes PATH.sig beside the installer (through a temporary file, so a half-written signature is
// never served) and checks it.
int signInstaller(const Args& a) {
    // The key file is read first, so a bad key fails before the installer is loaded.
    const platform::SigningKey key = platform::readSigningKeyFile(a.signingKey);
    std::ifstream in(a.signInstaller, std::ios::binary);
    if (!in) throw std::runtime_error(a.signInstaller + ": okunamadı");
    std::ostringstream body;
    // The whole installer is read into memory before it is signed.
    body << in.rdbuf();
    if (in.bad()) throw std::runtime_error(a.signInstaller + ": okunamadı");
    const std::string installer = body.str();
    const std::string signature = platform::signDetached(installer, key);
    // The new signature is checked against the key's own public half, so a mismatched key pair
    // fails here before anything is written.
    if (!platform::verifyDetached(installer, signature, key.publicKey)) throw std::runtime_error("imza doğrulanamadı");
    const std::string target = a.signInstaller + ".sig", temp = target + ".tmp";
    {
        // trunc overwrites any .tmp left behind by an earlier run that stopped part way.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(signature.data(), static_cast<std::streamsize>(signature.size()));
        out.close();
        // The stream is closed before it is checked, so a failure while flushing is also caught.
        if (!out) throw std::runtime_error(temp + ": yazılamadı");
    }
    // The rename replaces the target in one step; a failure throws and reaches main's handler,
    // giving exit code 1.
    std::filesystem::rename(temp, target);
    std::cout << target << " yazıldı (" << installer.size() << " bayt imzalandı)\n" << publicKeyHint(key);
    return 0;
}

// How the card payment page takes payments: through the provider when its secret is given, the
// demo page with --demo, else not at all. The secret comes from a file, never the command line.
server::CardPaymentOptions cardPayments(const Args& a) {
    server::CardPaymentOptions o;
    // Without a secret file the payment URL is empty too, because parse requires the two together.
    if (a.paymentSecretFile.empty()) {
        o.mode = a.demo ? server::CardPaymentOptions::Mode::Demo : server::CardPaymentOptions::Mode::Unavailable;
        return o;
    }
    std::ifstream in(a.paymentSecretFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves in in a failed state, so this one check covers both
    // opening and reading.
    if (!in) throw std::runtime_error(a.paymentSecretFile + ": okunamadı");
    o.secret = text.str();
    while (!o.secret.empty() && (o.secret.back() == '\n' || o.secret.back() == '\r')) o.secret.pop_back();
    // The length is checked after stripping, so 15 characters plus a newline are refused.
    if (o.secret.size() < 16)
        throw std::runtime_error(a.paymentSecretFile + ": gizli anahtar en az 16 bayt olmalı");
    namespace fs = std::filesystem;
    // Any group or other permission bit, even execute only, triggers the warning; the secret is
    // still used.
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((fs::status(a.paymentSecretFile).permissions() & others) != fs::perms::none)
        std::cerr << "uyarı: " << a.paymentSecretFile << " başka kullanıcılarca okunabilir (chmod 600 önerilir)\n";
    o.mode = server::CardPaymentOptions::Mode::Provider;
    o.providerUrl = a.paymentUrl;
    return o;
}

}  // namespace

// Runs in a fixed order: parse, help, computer id, the signing-key tools, the certificate tool,
// then storage and serving. Exit code 2 is for usage and configuration errors, 1 for failures at
// run time, 0 otherwise.
int main(int argc, char** argv) {
    Args a;
    try {
        parse(argc, argv, a);
    } catch (const std::exception& e) {
        std::cerr << "korvel-server: " << e.what() << "\n" << kUsage;
        return 2;
    }
    // Help takes precedence over every other option once parsing has succeeded.
    if (a.help) {
        std::cout << kUsage;
        return 0;
    }
    if (a.printId) {
        std::cout << platform::BilgisayarIdBul() << '\n';
        return 0;
    }
    // Both tools can be run in one call: the new key is written first, and signing then reads the
    // --signing-key file, so giving that same path signs with the fresh key.
    if (!a.newSigningKey.empty() || !a.signInstaller.empty()) {
        try {
            if (!a.newSigningKey.empty()) {
                const platform::SigningKey key = platform::newSigningKey();
                platform::writeSigningKeyFile(a.newSigningKey, key);
                std::cout << a.newSigningKey << " yazıldı (gizli tutun)\n" << publicKeyHint(key);
            }
            if (!a.signInstaller.empty()) return signInstaller(a);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "korvel-server: " << e.what() << '\n';
            return 1;
        }
    }
    if (!a.newTlsCertDir.empty()) {
        try {
            // The pin goes to standard output and everything else to standard error, so a script
            // can capture the pin alone.
            const std::string pin = wire::tls::writeSelfSignedCertificate(a.newTlsCertDir, a.hostName);
            std::cerr << a.newTlsCertDir << "/korvel-server.crt ve korvel-server.key yazıldı (" << a.hostName
                      << "); istemcinin tls_pin değeri:\n";
            std::cout << pin << std::endl;
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "korvel-server: " << e.what() << '\n';
            return 1;
        }
    }
    // Nothing is served with --rebuild-search, or with --register without --demo; --demo with
    // --register still serves after the binding.
    const bool serving = !a.rebuildSearch && (a.demo || a.registerUser.empty());
    // A server that will listen must have TLS or an explicit --plain; this uses exit code 2 like
    // the parse errors.
    if (serving && a.tlsCert.empty() && !a.plain) {
        std::cerr << "korvel-server: TLS için --tls-cert ve --tls-key gerekli (şifresiz, yalnızca kapalı bir iç ağda "
                     "çalışmak için --plain verin)\n";
        return 2;
    }
    // Block the stop signals in every thread; the main thread waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before any thread is started, so every thread created later inherits it and
    // SIGINT and SIGTERM reach only the sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a socket the peer has closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    server::keepHeapBetweenRequests();

    try {
        // The certificate is checked before anything slow is done.
        std::shared_ptr<wire::tls::ServerContext> tls;
        if (serving && !a.tlsCert.empty()) tls = std::make_shared<wire::tls::ServerContext>(a.tlsCert, a.tlsKey);
        const server::CardPaymentOptions payments = cardPayments(a);  // a bad secret file stops the start here
        if (a.demo) {
            server::DemoOptions o;
            o.parts = a.parts;
            // Runs before the storage is opened; created tells whether a new database was filled
            // or an existing one was left as it was.
            auto r = server::generateDemo(a.db, o);
            if (r.created)
                std::cerr << "demo: " << r.parts << " parça üretildi (" << r.seconds << " s)\n";
            else
                std::cerr << "demo: mevcut veritabanı korundu (" << r.parts << " parça)\n";
        }
        // The second argument follows the thread count: the default of 4 threads gives 4 * 2 + 4 =
        // 12.
        auto store = server::openStorage(a.db, a.threads * 2 + 4);
        // The storage is opened before this branch; PostgreSQL returns at once, while SQLite
        // rebuilds through a separate connection and exits.
        if (a.rebuildSearch) {
            if (server::isPostgresDb(a.db)) {
                std::cerr << "PostgreSQL: arama dizini tabloyla birlikte güncellenir, yeniden kurulacak bir şey yok\n";
                return 0;
            }
            const auto started = std::chrono::steady_clock::now();
            server::sql::Connection db(a.db);
            server::SqliteStorage::rebuildSearchIndexes(db);
            std::cerr << "arama dizinleri yeniden kuruldu ("
                      << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s)\n";
            return 0;
        }
        server::Storage& storage = *store;
        // A database from before hashed passwords is converted once, here.
        if (int n = server::hashClearPasswords(storage); n > 0)
            std::cerr << "parolalar: " << n << " düz metin parola özetlendi\n";
        if (a.demo || !a.registerUser.empty()) {
            // With --demo alone the user is DEMO and the id is this computer's unless
            // --computer-id gives another.
            std::string user = a.registerUser.empty() ? "DEMO" : a.registerUser;
            std::string id = a.computerId.empty() ? platform::BilgisayarIdBul() : a.computerId;
            auto u = storage.userByName(user);
            if (!u) {
                std::cerr << "korvel-server: kullanıcı bulunamadı: " << user << '\n';
                return 1;
            }
            if (id.empty()) {
                std::cerr << "korvel-server: bilgisayar ID'si bulunamadı\n";
                return 1;
            }
            // --demo alone binds this computer to DEMO only once: a later --register (say, to
            // PERSONEL) survives the next start of the demo server.
            const auto current = storage.userByComputer(id);
            if (a.registerUser.empty() && current) {
                std::cerr << "bilgisayar " << id << " -> " << current->name << " (kayıtlı)\n";
            } else {
                storage.bindComputer(id, u->id);
                std::cerr << "bilgisayar " << id << " -> " << user << " kaydedildi\n";
            }
            // --register without --demo ends here after the binding, matching serving being false
            // for that case.
            if (!a.demo) return 0;
        }

        server::ServerMethods methods(storage, !a.quiet);
        server::FrontOptions fo;
        fo.host = a.host;
        fo.port = static_cast<std::uint16_t>(a.port);
        fo.threads = a.threads;
        fo.maxConnections = a.maxConnections;
        fo.idleTimeoutMs = a.idleMs;
        // The handshake and read waits are never longer than the idle wait: with --idle-timeout-ms
        // 5000 and larger defaults, both become 5000.
        fo.handshakeTimeoutMs = std::min(fo.handshakeTimeoutMs, a.idleMs);
        fo.readTimeoutMs = std::min(fo.readTimeoutMs, a.idleMs);
        fo.tls = tls;
        if (!tls) std::cerr << "uyarı: --plain: uzak metot portu şifresiz (düz TCP); parolalar açık gider, yalnızca kapalı "
                          "bir iç ağda kullanın\n";
        server::NetworkFront front(methods, fo);
        front.start();
        // A missing signature only warns; the installer is still served.
        if (!a.installer.empty() && !std::filesystem::exists(a.installer + ".sig"))
            std::cerr << "uyarı: " << a.installer << ".sig yok; istemciler güncellemeyi reddeder "
                      << "(imzalamak için --sign-installer)\n";
        server::WebSite web(storage, a.installer, !a.quiet);
        web.setCardPayments(payments);
        std::optional<server::WebTls> webTls;
        // redirectPort passes through as -1 when --http-redirect-port was not given, so no
        // redirect port is opened.
        if (!a.tlsCert.empty()) webTls = server::WebTls{a.tlsCert, a.tlsKey, a.httpRedirectPort};
        if (!web.start(a.host, static_cast<std::uint16_t>(a.webPort), webTls)) {
            std::cerr << "korvel-server: web portu " << a.webPort;
            if (a.httpRedirectPort >= 0) std::cerr << " ya da yönlendirme portu " << a.httpRedirectPort;
            std::cerr << " kullanılamıyor\n";
            return 1;
        }
        if (webTls && webTls->redirectPort >= 0)
            std::cerr << "web: " << web.redirectPort() << " portundaki düz HTTP, HTTPS adresine yönlendirir\n";
        // Machine-readable for tests and scripts: the ports actually bound.
        std::cerr << "listening port=" << front.port() << " web-port=" << web.port() << std::endl;

        int sig = 0;
        // The main thread blocks here until SIGINT or SIGTERM arrives, then stops the remote
        // method port before the web side.
        sigwait(&stopSignals, &sig);
        std::cerr << "korvel-server: " << (sig == SIGINT ? "SIGINT" : "SIGTERM") << " alındı, kapanıyor\n";
        front.stop();
        web.stop();
        // The handshake counts are printed only when the remote method port used TLS.
        if (fo.tls)
            std::cerr << "tls: el sıkışmalar full=" << fo.tls->fullHandshakes.load()
                      << " resumed=" << fo.tls->resumedHandshakes.load() << std::endl;
    } catch (const std::exception& e) {
        // Any exception during setup or while serving ends the process with exit code 1.
        std::cerr << "korvel-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
