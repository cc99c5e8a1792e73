/*
 * Tests the update window Tdosyaindir against a local HttpResponder. Each test serves an installer
 * and its detached signature, runs the window modally, and checks the progress reported, the file
 * saved at targetPath, the program started by the fake services, and the exit code. SetUp signs
 * the installer with a key made fresh for each test, and the window is given that key's public
 * half. Any change to the bytes, the signature or the key must make the window refuse, remove the
 * file and start nothing. Compressed bodies, redirects, answers without a length, and request
 * errors are covered too.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>

#include "FakeServices.h"
#include "HttpResponder.h"
#include "session/LoginRules.h"
#include "session/Tdosyaindir.h"
#include "platform/Signature.h"
#include "platform/Text.h"

namespace {

using session::Tdosyaindir;
using testing_support::HttpResponder;

using platform::u;

class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // XDG_DATA_HOME is the standard base directory for user data; pointing it into the
        // temporary home keeps these files out of the real one.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        fake->throwOnExit = false;
        // 3 MiB of bytes following i*7 mod 251, signed here with the test's own key.
        for (int i = 0; i < installer.size(); ++i) installer[i] = char(i * 7 % 251);
        signature = sign(installer);
    }

    QByteArray sign(const QByteArray& bytes, const platform::SigningKey& by) const {
        // A detached signature covers the bytes but does not contain them, so it is served as a
        // separate file.
        const std::string sig = platform::signDetached(std::string_view(bytes.constData(), bytes.size()), by);
        return QByteArray(sig.data(), qsizetype(sig.size()));
    }
    QByteArray sign(const QByteArray& bytes) const { return sign(bytes, key); }
    // The installer's signature beside it, as the server publishes it.
    void serveSignature(const QByteArray& path = "/exe/KorvelSetup.exe.sig") { web.on(path, {200, signature, true}); }

    // Shows the window as the login does and records the progress it shows.
    void run(const QString& address) {
        Tdosyaindir window(nullptr, 4);
        window.locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        window.address = address;
        window.publicKey = publicKey();
        QObject::connect(&window, &Tdosyaindir::progressShown,
                         [&](qint64 received, qint64 total) { progress.push_back({received, total}); });
        // The message is read before exec(), as the constructor sets it from the version.
        message = window.sLabel1->text();
        window.exec();  // the download starts when the window is up, and the window closes at the end
        bilgi = window.bilgi->text();
        barValue = window.ProgressBar1->value();
        barMaximum = window.ProgressBar1->maximum();
        // basladi is read after exec() to show that the download began.
        basladi = window.basladi;
    }
    void placeOldInstaller() {
        // An old file at targetPath lets a test show that it gets replaced or removed.
        QDir().mkpath(QFileInfo(Tdosyaindir::targetPath()).absolutePath());
        QFile old(Tdosyaindir::targetPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("eski kurulum");
    }
    QByteArray saved() const {
        QFile f(Tdosyaindir::targetPath());
        // Gives an empty array when no file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QByteArray publicKey() const { return QByteArray(key.publicKey.data(), qsizetype(key.publicKey.size())); }

    QTemporaryDir home;
    testing_support::ScopedFakeServices fake;
    // A new key for each fixture instance, and so for each test.
    platform::SigningKey key = platform::newSigningKey();
    QByteArray signature;
    HttpResponder web;
    QByteArray installer = QByteArray(3 * 1024 * 1024, '\0');
    std::vector<std::pair<qint64, qint64>> progress;
    QString message, bilgi;
    int barValue = -1, barMaximum = -1;
    bool basladi = false;
};

TEST_F(UpdateWindow, DownloadsWithProgressSavesStartsSilentlyAndEnds) {
    placeOldInstaller();
    // Served in 512 KiB parts 150 ms apart, which is six parts for 3 MiB, so several progress
    // signals arrive.
    HttpResponder::Reply slow{200, installer, true};
    slow.partSize = 512 * 1024;
    slow.partDelayMs = 150;  // the network layer reports progress at most every so often
    web.on("/exe/KorvelSetup.exe", slow);
    serveSignature();
    run(web.url("/exe/KorvelSetup.exe"));

    EXPECT_EQ(message, session::updateMessage(4));
    EXPECT_TRUE(basladi);
    // Progress in steps up to the whole file, the text in Turkish settings.
    ASSERT_GE(progress.size(), 2u);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    // The last progress reports the full size as both received and total.
    EXPECT_EQ(progress.back(), std::make_pair(qint64(installer.size()), qint64(installer.size())));
    EXPECT_EQ(bilgi, u("Bilgi: %100,00  İndirilen: 3,00/3,00 Mb"));
    // The bar counts bytes, so its maximum and final value equal the installer's size.
    EXPECT_EQ(barMaximum, installer.size());
    EXPECT_EQ(barValue, installer.size());

    EXPECT_EQ(saved(), installer);
    ASSERT_EQ(fake->started.size(), 1u);
    EXPECT_EQ(fake->started[0].program, Tdosyaindir::targetPath());
    EXPECT_EQ(fake->started[0].arguments, QStringList{"/silent"});
    EXPECT_EQ(fake->exits, std::vector<int>{0});
    EXPECT_TRUE(fake->plainErrors.isEmpty());

    // The installer, then its signature, with the headers the update server expects and no cookies.
    ASSERT_EQ(web.requests.size(), 2);
    EXPECT_EQ(web.requests[0].path, "/exe/KorvelSetup.exe");
    EXPECT_EQ(web.requests[1].path, "/exe/KorvelSetup.exe.sig");
    for (const auto& request : web.requests) {
        const auto& h = request.headers;
        // Both requests carry the same fixed browser-like headers.
        EXPECT_EQ(h.value("accept"),
                  "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
        EXPECT_EQ(h.value("accept-encoding"), "gzip, deflate");
        EXPECT_EQ(h.value("accept-language"), "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
        EXPECT_EQ(h.value("user-agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                         "Gecko) Chrome/60.0.3112.32 Safari/537.36");
        EXPECT_FALSE(h.contains("cookie"));
    }
}

TEST_F(UpdateWindow, ACompressedAnswerIsSavedUnpacked) {
    // qCompress puts a 4-byte length in front of the zlib stream; mid(4) removes it and leaves a
    // plain zlib stream.
    HttpResponder::Reply packed{200, qCompress(installer).mid(4), true};  // a zlib stream
    packed.extraHeaders = "Content-Encoding: deflate\r\n";
    web.on("/exe/KorvelSetup.exe", packed);
    serveSignature();
    run(web.url("/exe/KorvelSetup.exe"));
    EXPECT_EQ(saved(), installer);
    EXPECT_EQ(fake->started.size(), 1u);
    EXPECT_TRUE(fake->plainErrors.isEmpty());
}

TEST_F(UpdateWindow, ARedirectIsFollowedAndAnAnswerWithoutLengthShowsNoProgress) {
    // A 302 whose Location is the real installer address; the signature is then looked up beside
    // that final address.
    web.on("/eski/KorvelSetup.exe", {302, "", true, "text/plain", web.url("/exe/KorvelSetup.exe").toUtf8()});
    web.on("/exe/KorvelSetup.exe", {200, installer, false});
    serveSignature();  // beside the installer actually served, not beside the first address
    run(web.url("/eski/KorvelSetup.exe"));

    // With no length known there is no progress signal, the text stays empty and the bar stays at
    // 0.
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(bilgi.isEmpty());
    EXPECT_EQ(barValue, 0);
    EXPECT_EQ(saved(), installer);
    ASSERT_EQ(fake->started.size(), 1u);
    EXPECT_EQ(fake->exits, std::vector<int>{0});
}

TEST_F(UpdateWindow, ARequestErrorIsReportedTheOldInstallerIsGoneAndTheProgramEnds) {
    struct Case {
        const char* what;
        QString address;
    };
    QTcpServer closed;
    // Listening on a free port and then closing it gives an address whose connections are refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/exe/KorvelSetup.exe").arg(closed.serverPort());
    closed.close();
    // "not found" uses the shared responder, which has no route registered for the installer.
    const Case cases[] = {{"not found", web.url("/exe/KorvelSetup.exe")}, {"refused", refused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->plainErrors.clear();
        fake->exits.clear();
        // An old installer is placed for every case, so its removal on error is checked each time.
        placeOldInstaller();
        run(c.address);

        ASSERT_EQ(fake->plainErrors.size(), 1);
        EXPECT_TRUE(fake->plainErrors[0].startsWith(u("Hata Oluştu !\r\nHata: "))) << fake->plainErrors[0].toStdString();
        // The message must have some text after "Hata: ", not just the fixed prefix.
        EXPECT_GT(fake->plainErrors[0].size(), u("Hata Oluştu !\r\nHata: ").size());
        EXPECT_EQ(fake->exits, std::vector<int>{0});
        EXPECT_TRUE(fake->started.empty());
        EXPECT_FALSE(QFile::exists(Tdosyaindir::targetPath()));
    }
}

TEST_F(UpdateWindow, AnInstallerWhoseBytesOrSignatureWereAlteredIsRefusedAndNothingStarts) {
    QByteArray altered = installer;
    // Flips the lowest bit of the middle byte.
    altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 0x01);
    QByteArray badSignature = signature;
    // Flips the top bit of signature byte 10.
    badSignature[10] = char(badSignature[10] ^ 0x80);
    const platform::SigningKey other = platform::newSigningKey();
    struct Case {
        const char* what;
        QByteArray body;
        std::optional<QByteArray> signature;  // nothing: no signature published (404)
        const char* error;                    // what the message says after "Hata: "
    };
    // Each case changes one thing: the bytes, their length, the signature, the signing key, or
    // whether a signature is served at all.
    const Case cases[] = {
        {"one byte of the installer changed", altered, signature, "Kurulum dosyasının imzası geçersiz"},
        {"a byte cut off the end", installer.left(installer.size() - 1), signature, "Kurulum dosyasının imzası geçersiz"},
        {"a byte added", installer + "x", signature, "Kurulum dosyasının imzası geçersiz"},
        {"one bit of the signature changed", installer, badSignature, "Kurulum dosyasının imzası geçersiz"},
        {"signed by another key", installer, sign(installer, other), "Kurulum dosyasının imzası geçersiz"},
        {"signature cut short", installer, signature.left(63), "Kurulum dosyasının imzası geçersiz"},
        {"empty signature", installer, QByteArray(), "Kurulum dosyasının imzası geçersiz"},
        {"no signature published", installer, std::nullopt, "Kurulum dosyasının imzası indirilemedi: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->plainErrors.clear();
        fake->exits.clear();
        placeOldInstaller();
        // A fresh responder for each case, so a signature route from an earlier case cannot answer
        // a later one.
        HttpResponder responder;
        responder.on("/exe/KorvelSetup.exe", {200, c.body, true});
        if (c.signature) responder.on("/exe/KorvelSetup.exe.sig", {200, *c.signature, true});
        run(responder.url("/exe/KorvelSetup.exe"));

        ASSERT_EQ(fake->plainErrors.size(), 1);
        EXPECT_TRUE(fake->plainErrors[0].startsWith(u("Hata Oluştu !\r\nHata: ") + u(c.error)))
            << fake->plainErrors[0].toStdString();
        EXPECT_EQ(fake->exits, std::vector<int>{0});
        EXPECT_TRUE(fake->started.empty());
        // Neither the unverified download nor the old installer is left to start by hand.
        EXPECT_FALSE(QFile::exists(Tdosyaindir::targetPath()));
    }
}

TEST_F(UpdateWindow, AMalformedUpdateKeyStartsNothing) {
    web.on("/exe/KorvelSetup.exe", {200, installer, true});
    serveSignature();
    Tdosyaindir window(nullptr, 4);
    window.address = web.url("/exe/KorvelSetup.exe");
    // A 31-byte key is refused with the same invalid-signature message, and nothing is started.
    window.publicKey = QByteArray(31, 'k');
    window.exec();
    ASSERT_EQ(fake->plainErrors.size(), 1);
    EXPECT_TRUE(fake->plainErrors[0].contains(u("imzası geçersiz")));
    EXPECT_TRUE(fake->started.empty());
    EXPECT_FALSE(QFile::exists(Tdosyaindir::targetPath()));
}

TEST_F(UpdateWindow, TheDownloadStartsOnceAndTheWindowCannotBeClosedMeanwhile) {
    web.on("/exe/KorvelSetup.exe", {200, installer, true});
    serveSignature();
    // Version 2, so the label ends with "Version: 2-3".
    Tdosyaindir window(nullptr, 2);
    window.address = web.url("/exe/KorvelSetup.exe");
    window.publicKey = publicKey();
    EXPECT_FALSE(window.basladi);
    EXPECT_EQ(window.windowTitle(), u("Dosya İndir"));
    EXPECT_TRUE(window.sLabel1->text().endsWith(u("Version: 2-3")));
    window.show();
    // close() returns false, so the window stays open while the download is pending.
    EXPECT_FALSE(window.close());  // no way to skip the update
    // Activating twice still leads to only the installer and signature requests, each made once,
    // and one start.
    window.FormActivate();
    window.FormActivate();
    QCoreApplication::processEvents();
    EXPECT_EQ(web.requests.size(), 2);  // the installer and its signature, once
    EXPECT_EQ(fake->started.size(), 1u);
}

}  // namespace
