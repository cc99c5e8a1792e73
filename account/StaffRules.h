#pragma once
// Plain rules of the sales staff windows: the customer search text, the cart button caption, the
// report file, dates as whole days, and what the payment page does with a balance.

#include <QDate>
#include <QString>
#include <QStringList>

namespace account {

// The text CariAra receives: every dotless "ı" becomes "i", blanks around it removed.
QString aramaMetni(const QString& text);

// Caption of the cart button: the count, empty when below 1.
QString sepetButonYazisi(int sepetSayisi);

// "<folder>/rapor<raporno + carino>.pdf": the sum of the two numbers, not the two side by side.
QString raporDosyasi(const QString& folder, int raporno, int carino);

// The salesperson text of "Cari Toplu Alacak Vadeleri": the user's name for type 1, else ".".
QString topluAlacakSaticisi(int musteriTipi, const QString& adi);

// A date as the server takes it: whole days since 30 December 1899, no time of day.
double gunSayisi(const QDate& date);

// A query value percent-encoded as UTF-8: everything but letters, digits and "-._~".
QString sorguDegeri(const QString& value);

// The card payment page address for the customer and balance. The fixed part goes through
// UrlKodla; the firm name and the balance are encoded as query values, so a "&", "=" or "#"
// in a name stays part of the name.
QString odemeSayfasiAdresi(const QString& base, int carino, const QString& firma, const QString& bakiye);

// What the payment page does when it is shown.
struct OdemeSayfasiAdimi {
    enum Tur {
        BaglantiHatasi,  // no balance: error message, back to the stock list
        Gomulu,          // the page's own browser opens `adres`
        Harici,          // `program` starts with `argumanlar`: maximized, on `adres`
        TarayiciYok,     // warning: no browser to pay with
    };
    Tur tur = BaglantiHatasi;
    QString adres;
    QString program;
    QStringList argumanlar;  // Harici: the browser's maximize flag, then the address
};
OdemeSayfasiAdimi odemeSayfasiAdimi(const QString& bakiye, int tarayiciSurumu, const QString& chromeYolu,
                                    const QString& base, int carino, const QString& firma);

// The texts of the payment page's messages.
QString baglantiHatasiMetni();
QString tarayiciYokMetni();

}  // namespace account
