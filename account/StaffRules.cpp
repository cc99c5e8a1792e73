/*
 * Pure helpers for the sales staff screens. They normalise search text, format the cart caption
 * and report file name, turn a date into a day count, and percent-encode query values. They also
 * build the card payment address and choose the payment page's step from the balance and the
 * browsers found. Nothing here touches widgets or the network, so each result follows from its
 * arguments alone.
 */
#include "account/StaffRules.h"

#include "session/Utilities.h"

namespace account {

QString aramaMetni(const QString& text) {
    QString out = text;
    // For example, "  kılıç " becomes "kiliç". Only the dotless ı is replaced; other letters are
    // left as they are.
    out.replace(QChar(0x0131), QLatin1Char('i'));
    return out.trimmed();
}

// For example, 0 or a negative count gives an empty caption, and 3 gives "3".
QString sepetButonYazisi(int sepetSayisi) { return sepetSayisi < 1 ? QString() : QString::number(sepetSayisi); }

QString raporDosyasi(const QString& folder, int raporno, int carino) {
    // The sum is widened to 64 bits so that two large ints cannot overflow. For example, report 10
    // and customer 25 give "rapor35.pdf".
    return folder + QStringLiteral("/rapor") + QString::number(static_cast<qint64>(raporno) + carino) +
           QStringLiteral(".pdf");
}

QString topluAlacakSaticisi(int musteriTipi, const QString& adi) {
    return musteriTipi == 1 ? adi : QStringLiteral(".");
}

// For example, 1 January 1900 gives 2. An invalid date yields whatever daysTo returns for it.
double gunSayisi(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

QString sorguDegeri(const QString& value) {
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    // Each UTF-8 byte is handled separately. The char may be signed, so a non-ASCII byte fails
    // every range test and is cast to unsigned before its hex digits are taken. For example, a
    // space becomes "%20" and "ş" becomes "%C5%9F".
    for (const char c : value.toUtf8()) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out += QLatin1Char(c);
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0xF]);
    }
    return out;
}

// Only the fixed part goes through UrlKodla. For example, customer 42 with balance "1.250,00" ends
// in "&bakiye=1.250%2C00".
QString odemeSayfasiAdresi(const QString& base, int carino, const QString& firma, const QString& bakiye) {
    const QString fixed = base + QStringLiteral("?carino=") + QString::number(carino) +
                          QStringLiteral("&sube=MERKEZ&firmasi=");
    return session::UrlKodla(fixed) + sorguDegeri(firma) + QStringLiteral("&bakiye=") + sorguDegeri(bakiye);
}

OdemeSayfasiAdimi odemeSayfasiAdimi(const QString& bakiye, int tarayiciSurumu, const QString& chromeYolu,
                                    const QString& base, int carino, const QString& firma) {
    OdemeSayfasiAdimi a;
    if (bakiye.isEmpty()) return a;  // only an empty text is a failure: "0" is a balance
    a.adres = odemeSayfasiAdresi(base, carino, firma, bakiye);
    // The version is checked before the path. With a version of 150 or more, the embedded browser
    // is used even when a path to an external browser is known.
    if (tarayiciSurumu >= 150) {
        a.tur = OdemeSayfasiAdimi::Gomulu;
    } else if (chromeYolu.trimmed().isEmpty()) {
        a.tur = OdemeSayfasiAdimi::TarayiciYok;
    } else {
        a.tur = OdemeSayfasiAdimi::Harici;
        a.program = chromeYolu;
        // The browsers ChromeYolu finds open a maximized window with this flag.
        a.argumanlar = {QStringLiteral("--start-maximized"), a.adres};
    }
    return a;
}

QString baglantiHatasiMetni() {
    return QString::fromUtf8("Bağlantı Hatası \nLütfen Sonra Tekrar Deneyiniz !");
}

QString tarayiciYokMetni() {
    return QString::fromUtf8("Sisteminiz Güvenli Değil\nÖdeme Alamıyoruz !\nLütfen Windows'u güncelleyiniz");
}

}  // namespace account
