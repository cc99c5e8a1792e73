// The plain rules of the sales staff windows.
#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "account/StaffRules.h"
#include "platform/Text.h"

namespace {

using account::OdemeSayfasiAdimi;

using platform::u;

// Blanks around the text are trimmed and inner blanks are kept. Each dotless ı becomes i. Text
// that is empty or only blanks gives an empty string.
TEST(SearchText, DotlessIBecomesIAndBlanksAroundGo) {
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  KORVEL  ", "KORVEL"},
        {"ısparta", "isparta"},       // pasted text with dotless ı
        {"KIRIKKALE ıı", "KIRIKKALE ii"},
        {"İSTANBUL", "İSTANBUL"},     // capitals are left alone
    };
    for (const auto& c : cases) EXPECT_EQ(account::aramaMetni(u(c.typed)), u(c.sent)) << c.typed;
}

// Zero and negative counts give a null QString. Positive counts give their decimal text.
TEST(CartButton, ACountBelowOneLeavesTheCaptionEmpty) {
    EXPECT_EQ(account::sepetButonYazisi(0), QString());
    EXPECT_EQ(account::sepetButonYazisi(-3), QString());
    EXPECT_EQ(account::sepetButonYazisi(1), QStringLiteral("1"));
    EXPECT_EQ(account::sepetButonYazisi(42), QStringLiteral("42"));
}

// The file is "rapor" plus the report number plus the customer number, with ".pdf", in the given
// folder; for example 6 + 123 gives rapor129.pdf. In the last case 7 + 2147483647 is 2147483654,
// which is above the int maximum, so the sum must be computed in a wider type.
TEST(ReportFile, NamedAfterTheSumOfReportAndCustomerNumber) {
    EXPECT_EQ(account::raporDosyasi("/home/u/Belgeler", 6, 123), QStringLiteral("/home/u/Belgeler/rapor129.pdf"));
    EXPECT_EQ(account::raporDosyasi("/d", 6, 0), QStringLiteral("/d/rapor6.pdf"));
    EXPECT_EQ(account::raporDosyasi("/d", 7, 120001), QStringLiteral("/d/rapor120008.pdf"));
    // No overflow for the largest customer numbers.
    EXPECT_EQ(account::raporDosyasi("/d", 7, 2147483647), QStringLiteral("/d/rapor2147483654.pdf"));
}

// Only type 1 returns the name it is given. Other types give "." whatever the name.
TEST(ReportText, TheCollectiveDueDatesReportNamesTheRepresentativeOnlyForType1) {
    EXPECT_EQ(account::topluAlacakSaticisi(1, "PERSONEL"), QStringLiteral("PERSONEL"));
    EXPECT_EQ(account::topluAlacakSaticisi(2, "MUDUR"), QStringLiteral("."));
    EXPECT_EQ(account::topluAlacakSaticisi(3, "DEMO"), QStringLiteral("."));
}

// Each calendar day adds exactly one to the count, starting from 0 on the first date, so two days
// later the count is 2.0. The third value is the day number the reports test expects to be sent.
TEST(Dates, WholeDaysSinceTheEndOf1899) {
    EXPECT_EQ(account::gunSayisi(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(account::gunSayisi(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(account::gunSayisi(QDate(2026, 12, 11)), 46367.0);
}

// The query of an address as a server reads it (values decoded).
QUrlQuery queryOf(const QString& address) {
    // Strict mode makes stray raw characters or bad percent escapes invalid, so such an address
    // fails the check below.
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << address.toStdString();
    return QUrlQuery(url);
}

// The names contain &, =, #, % and +, each of which would split or cut the query if left
// unencoded. Exactly four items must come back, in this order: carino, sube, firmasi, bakiye. Each
// decoded value, including an empty name, must equal the input.
TEST(PaymentAddress, NameAndBalanceArriveUnchangedWhateverTheyContain) {
    const QString base = QStringLiteral("https://www.korvel.example/odemekart.html");
    const struct {
        const char* firma;
        const char* bakiye;
    } cases[] = {
        {"KORVEL", "1234.50"},
        {"Yıldız Oto Yedek Parça San. ve Tic. Ltd. Şti.", "0"},
        {"A&B OTO = ÇÖZÜM #1 %100 + Ğ", "-12.30"},
        {"", "0.00"},
    };
    for (const auto& c : cases) {
        const QString address = account::odemeSayfasiAdresi(base, 120001, u(c.firma), u(c.bakiye));
        // Nothing outside plain ASCII is left for a browser to guess about.
        for (QChar ch : address) EXPECT_TRUE(ch.unicode() > 32 && ch.unicode() < 127) << address.toStdString();
        EXPECT_TRUE(address.startsWith(base + QStringLiteral("?carino=120001&sube=MERKEZ&firmasi=")));
        const QUrlQuery q = queryOf(address);
        EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 4) << c.firma;
        EXPECT_EQ(q.queryItemValue("carino", QUrl::FullyDecoded), QStringLiteral("120001"));
        EXPECT_EQ(q.queryItemValue("sube", QUrl::FullyDecoded), QStringLiteral("MERKEZ"));
        EXPECT_EQ(q.queryItemValue("firmasi", QUrl::FullyDecoded), u(c.firma));
        EXPECT_EQ(q.queryItemValue("bakiye", QUrl::FullyDecoded), u(c.bakiye));
    }
    // Blanks and Turkish letters are percent-encoded as UTF-8.
    EXPECT_TRUE(account::odemeSayfasiAdresi(base, 5, u("ŞEN OTO"), "1").contains(QStringLiteral("firmasi=%C5%9EEN%20OTO&")));
}

// An empty balance gives BaglantiHatasi, and no address is checked for it. In every other case the
// address equals odemeSayfasiAdresi. Version 150 embeds the page and 149 hands it to the external
// program. A blank or null browser path gives TarayiciYok. program is set only for Harici.
TEST(PaymentPageStep, TheBalanceAndTheBrowsersDecide) {
    const QString base = QStringLiteral("http://127.0.0.1:8080/odemekart.html");
    const QString chrome = QStringLiteral("/usr/bin/chromium");
    const struct {
        const char* bakiye;
        int surum;
        QString yol;
        OdemeSayfasiAdimi::Tur tur;
    } cases[] = {
        {"", 160, chrome, OdemeSayfasiAdimi::BaglantiHatasi},     // only an empty text is a failure
        {"0", 150, chrome, OdemeSayfasiAdimi::Gomulu},            // "0" still opens the page
        {"250.00", 149, chrome, OdemeSayfasiAdimi::Harici},       // an older browser component
        {"250.00", 0, QStringLiteral("   "), OdemeSayfasiAdimi::TarayiciYok},
        {"250.00", 102, QString(), OdemeSayfasiAdimi::TarayiciYok},
    };
    for (const auto& c : cases) {
        const OdemeSayfasiAdimi a = account::odemeSayfasiAdimi(u(c.bakiye), c.surum, c.yol, base, 7, u("A&B"));
        EXPECT_EQ(a.tur, c.tur) << c.bakiye << " " << c.surum;
        if (c.tur == OdemeSayfasiAdimi::BaglantiHatasi) continue;
        EXPECT_EQ(a.adres, account::odemeSayfasiAdresi(base, 7, u("A&B"), u(c.bakiye)));
        EXPECT_EQ(a.program, c.tur == OdemeSayfasiAdimi::Harici ? chrome : QString());
    }
}

}  // namespace
