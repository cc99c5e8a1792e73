/*
 * Unit tests for the login helpers that need no window or server: the download progress line, the
 * update message and version check, the request form address, the credential comparison, the sales
 * staff check and content decoding. Each helper is run over a small table of cases. decodeContent
 * is fed bodies that this file packs with zlib, so the decoder meets gzip, zlib-wrapped and raw
 * deflate streams as well as damaged input.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <zlib.h>

#include "session/ContentEncoding.h"
#include "session/LoginRules.h"
#include "records/Records.h"
#include "platform/Text.h"

namespace {

using platform::u;

// Two fixed locales, so the expected decimal separator never depends on the default locale of the
// machine running the tests.
const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(DownloadProgressText, NumbersWithTwoDecimalsInTheLocale) {
    struct Case {
        qint64 received, total;
        const QLocale* locale;
        const char* expected;
    };
    // Sizes are in mebibytes, so 6*mb of 12*mb is shown as 6,00/12,00 and 50,00 percent.
    const qint64 mb = 1024 * 1024;
    // The case of 1 of 3 bytes shows that the percentage keeps two decimals (33,33) while the
    // megabyte figures round to 0,00.
    const Case cases[] = {
        {6 * mb, 12 * mb, &turkish, "Bilgi: %50,00  İndirilen: 6,00/12,00 Mb"},
        {mb, mb, &turkish, "Bilgi: %100,00  İndirilen: 1,00/1,00 Mb"},
        {6 * mb, 12 * mb, &english, "Bilgi: %50.00  İndirilen: 6.00/12.00 Mb"},
        {1, 3, &turkish, "Bilgi: %33,33  İndirilen: 0,00/0,00 Mb"},
        // No thousands separator, as the fixed format writes numbers.
        {1500 * mb, 3000 * mb, &turkish, "Bilgi: %50,00  İndirilen: 1500,00/3000,00 Mb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session::downloadProgressText(c.received, c.total, *c.locale), u(c.expected)) << c.expected;
    // Without a known length there is no progress to show.
    EXPECT_TRUE(session::downloadProgressText(500, 0, turkish).isEmpty());
    // A negative total is treated like a zero total, and no text is produced.
    EXPECT_TRUE(session::downloadProgressText(500, -1, turkish).isEmpty());
}

TEST(LoginRules, UpdateRequestFormAndCredentials) {
    // The version passed in is written before "-3". needsUpdate below is false for 3 and true for
    // every other tested value, so 3 is the version this build treats as current.
    EXPECT_EQ(session::updateMessage(4), u("Korvel Otomotiv B2B Programının\r\nYeni versiyonu indirilecektir\r\n"
                                           "Lütfen Bekleyiniz...!\r\nVersion: 4-3"));
    for (int v : {0, 2, 4, 30}) EXPECT_TRUE(session::needsUpdate(v)) << v;
    EXPECT_FALSE(session::needsUpdate(3));

    // The computer ID follows id= unchanged, after a fixed carino=0 and a kullanici parameter
    // holding one space, on a base address that already ends in a slash.
    EXPECT_EQ(session::requestFormAddress("http://10.0.0.5/", "ABC-1"),
              u("http://10.0.0.5/formmailgonder.aspx?carino=0&kullanici= &id=ABC-1"));

    // credentialsMatch compares exactly: a difference in case or a trailing space fails, and empty
    // input does not match a filled server record.
    TSonucBilgisi server;
    server.SetADI("DEMO");
    server.SetSIFRE("Sifre");  // a lower-case letter on the server can never be typed
    EXPECT_FALSE(session::credentialsMatch("DEMO", "SIFRE", server));
    EXPECT_TRUE(session::credentialsMatch("DEMO", "Sifre", server));
    EXPECT_FALSE(session::credentialsMatch("DEMO ", "Sifre", server));
    EXPECT_FALSE(session::credentialsMatch("", "", server));

    // Customer types 1 and 2 count as sales staff; 0 and 3 to 5 do not.
    for (int t : {1, 2}) EXPECT_TRUE(session::isSalesStaff(t));
    for (int t : {0, 3, 4, 5}) EXPECT_FALSE(session::isSalesStaff(t));
}

}  // namespace

namespace {

// gzip (windowBits 31), zlib (15) or raw deflate (-15) of the bytes.
QByteArray packed(const QByteArray& in, int windowBits) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream z{};
    // windowBits selects the framing: 31 adds a gzip header and trailer, 15 a zlib header, and -15
    // writes raw deflate. Memory level 8 is zlib's default.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size, so the single deflate call with Z_FINISH has
    // room for the whole stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is the number of bytes actually written, and the buffer is trimmed to it.
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST(DecodeContent, CompressedBodiesAreUnpackedAndDamagedOnesRefused) {
    // Bytes follow i*31 mod 253, so the body is not constant and, at 200 KiB, is larger than
    // zlib's 32 KiB window.
    QByteArray body(200 * 1024, '\0');
    for (int i = 0; i < body.size(); ++i) body[i] = char(i * 31 % 253);
    struct Case {
        const char* encoding;
        QByteArray sent;
    };
    // "GZIP " shows that encoding names are matched ignoring case and surrounding spaces.
    // "deflate" is accepted both with a zlib wrapper and as a raw stream.
    const Case cases[] = {
        {"", body}, {"identity", body}, {"gzip", packed(body, 31)}, {"GZIP ", packed(body, 31)},
        {"deflate", packed(body, 15)}, {"deflate", packed(body, -15)},
    };
    for (const Case& c : cases) {
        const auto out = session::decodeContent(c.sent, c.encoding);
        ASSERT_TRUE(out.has_value()) << c.encoding;
        EXPECT_EQ(*out, body) << c.encoding;
    }
    const QByteArray gz = packed(body, 31);
    // A stream cut in half, plain text labelled gzip, and the unknown encoding "br" all give no
    // value rather than partial bytes.
    EXPECT_FALSE(session::decodeContent(gz.left(gz.size() / 2), "gzip").has_value());  // cut short
    EXPECT_FALSE(session::decodeContent("not compressed", "gzip").has_value());
    EXPECT_FALSE(session::decodeContent(body, "br").has_value());
}

}  // namespace
