/*
 * Implements the pricing functions. IndirimHesapla applies the rates one after another to a
 * running amount, and TutarlariHesapla builds on it for the VAT-inclusive unit and total. The four
 * quantity functions share tamSayiOku as their single reader of whole numbers.
 */
#include "catalogue/Pricing.h"

#include <cmath>
#include <string>

#include "data/NumberFormat.h"
#include "data/Vat.h"

namespace catalogue {

IndirimSonucu IndirimHesapla(double P, const Indirimler& d, double miktar) {
    double g = P;
    for (double rate : d)
        if (rate > 0) g = g - g * rate / 100;
    IndirimSonucu r;
    r.indirimTutari = P - g;
    r.netTutar = data::roundTwo(g);
    // A zero quantity or a non-finite quotient gives a unit price of 0.
    if (miktar == 0 || !std::isfinite(r.netTutar / miktar))
        r.netBirimFiyat = 0;
    else
        r.netBirimFiyat = data::roundTwo(r.netTutar / miktar);
    return r;
}

Tutarlar TutarlariHesapla(double F, double q, const Indirimler& d, double v) {
    // P is F*q, so the discount covers the whole quantity. F 10, q 3 and one rate of 10 give P 30,
    // net 27, indtutar 3 and a unit price of 9 before VAT.
    const IndirimSonucu s = IndirimHesapla(F * q, d, q);
    Tutarlar t;
    t.indtutar = data::roundTwo(s.indirimTutari);
    t.kdvdahiltutar = data::roundTwo(s.netBirimFiyat * data::kdvCarpani(v));
    t.geneltutar = data::roundTwo(t.kdvdahiltutar * q);
    return t;
}

bool IndirimVarmi(const Indirimler& d) {
    // A single rate of 1 gives false, while rates of 0.5 and 0.6 give true.
    return d[0] + d[1] + d[2] + d[3] > 1;
}

double KdvCikar(double fiyat, double kdvOrani) { return data::kdvHaric(fiyat, kdvOrani); }

std::optional<long long> tamSayiOku(const QString& text) {
    const QString t = text.trimmed();
    // Texts longer than 18 characters are refused before parsing, which keeps any accepted value
    // within long long.
    if (t.isEmpty() || t.size() > 18) return std::nullopt;
    int i = 0;
    if (t[0] == u'+' || t[0] == u'-') i = 1;
    if (i == t.size()) return std::nullopt;
    for (int k = i; k < t.size(); ++k)
        if (t[k] < u'0' || t[k] > u'9') return std::nullopt;
    bool ok = false;
    const long long v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

double hesapAdedi(const QString& text) {
    const auto v = tamSayiOku(text);
    // Empty or unreadable text counts as 1, while a readable 0 or negative number is kept as it
    // is.
    return v ? static_cast<double>(*v) : 1.0;
}

std::optional<double> gonderilecekAdet(const QString& text, QString* hata) {
    const auto v = tamSayiOku(text);
    if (!v || *v < kAdetEnAz || *v > kAdetEnCok) {
        if (hata)
            *hata = QStringLiteral("Adet %1 ile %2 arasında bir tam sayı olmalıdır. Girilen: \"%3\"")
                        .arg(kAdetEnAz)
                        .arg(kAdetEnCok)
                        .arg(text.trimmed());
        return std::nullopt;
    }
    return static_cast<double>(*v);
}

QString adetAraligaCek(const QString& text) {
    const auto v = tamSayiOku(text);
    if (!v) return text;
    // "0" becomes "1" and "20000" becomes "10000", while "abc" stays unchanged.
    if (*v < kAdetEnAz) return QString::number(kAdetEnAz);
    if (*v > kAdetEnCok) return QString::number(kAdetEnCok);
    return text;
}

}  // namespace catalogue
