/*
 * Turns typed search text into the form the stock search uses, checks that it is long enough,
 * builds the list's captions and the price summary text, and defines the stock grid's columns.
 * aramaKarakteri maps one character and aramaMetniCevir applies it to each character of a string.
 * stokKolonlari builds its columns through three small builders: text sets the common fields, and
 * icon and number start from a text column and change only its kind and alignment. The price
 * summary column is appended after the alignment fixes, so it stays the last column.
 */
#include "catalogue/StockListRules.h"

#include "data/NumberFormat.h"
#include "platform/Text.h"

namespace catalogue {

// Turkish letters are folded by the table before any general upper-casing, so both cases of a
// letter give the same plain capital: 'ş' and 'Ş' become 'S', 'ı' and 'İ' become 'I'. Every other
// character goes through platform::upperCase.
QChar aramaKarakteri(QChar c) {
    switch (c.unicode()) {
    case 0x011F: return u'G';  // ğ
    case 0x011E: return u'G';  // Ğ
    case 0x00FC: return u'U';  // ü
    case 0x00DC: return u'U';  // Ü
    case 0x015F: return u'S';  // ş
    case 0x015E: return u'S';  // Ş
    case 0x00F6: return u'O';  // ö
    case 0x00D6: return u'O';  // Ö
    case 0x00E7: return u'C';  // ç
    case 0x00C7: return u'C';  // Ç
    case 0x0131: return u'I';  // ı
    case 0x0130: return u'I';  // İ
    case u'i': return u'I';    // typed text stays plain Latin: never a dotted capital
    default: break;
    }
    // When the upper-cased form is not exactly one character, the character is kept as typed, so
    // each input character yields exactly one output character.
    const QString upper = platform::upperCase(QString(c));
    return upper.size() == 1 ? upper.at(0) : c;
}

// The result has the same length as the input, which is why the buffer is reserved once. Example:
// "çiçek" gives 'C', 'I', 'C', 'E', 'K', that is "CICEK".
QString aramaMetniCevir(const QString& typed) {
    QString out;
    out.reserve(typed.size());
    for (QChar c : typed) out += aramaKarakteri(c);
    return out;
}

// Only the trimmed length counts, so "  ab " is judged as 2 characters against kEnAzAramaUzunlugu;
// inner spaces still count.
bool aramaMetniYeterli(const QString& text) {
    return text.trimmed().size() >= kEnAzAramaUzunlugu;
}

QString kisaAramaUyarisi() {
    return QStringLiteral("Lütfen en az 3 harf giriniz !");
}

QString stokListesiBasligi() {
    return QStringLiteral("Stok Listesi");
}

// The row count comes first, joined by "=": 42 rows give "42=Stok Listesi".
QString stokListesiBasligi(int rowCount) {
    return QString::number(rowCount) + QStringLiteral("=Stok Listesi");
}

// Each line ends in CRLF, the last one included. The campaign line appears only when kampanya is
// above zero, so a zero or negative campaign price gives three lines and a positive one four.
// Amounts use kAmountFormat with the number conventions of the given locale.
QString fiyatBilgisiYazisi(double liste, double kampanya, double net, double kdvli, const QLocale& locale) {
    const data::NumberLocale n = platform::numberLocaleOf(locale);
    auto amount = [&](double v) { return QString::fromStdString(data::formatNumber(v, data::kAmountFormat, n)); };
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("Liste Fiyatı: ") + amount(liste) + crlf;
    if (kampanya > 0) s += QStringLiteral("Kampanyalı Fiyat: ") + amount(kampanya) + crlf;
    s += QStringLiteral("NetFiyat: ") + amount(net) + crlf;
    s += QStringLiteral("KDV li Fiyat: ") + amount(kdvli) + crlf;
    return s;
}

QVector<grid::GridColumn> stokKolonlari() {
    using grid::CellKind;
    using grid::GridColumn;
    using grid::IconSet;
    using V = grid::Visibility;
    const Qt::Alignment centre = Qt::AlignCenter;
    // Sets only field, caption (read as UTF-8 for the Turkish letters), weight and visibility;
    // kind and alignment keep the GridColumn defaults unless a builder below changes them.
    auto text = [](const char* f, const char* caption, int w, V v) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.caption = QString::fromUtf8(caption);
        c.weight = w;
        c.visibility = v;
        return c;
    };
    auto icon = [&](const char* f, const char* caption, int w, V v, IconSet set) {
        GridColumn c = text(f, caption, w, v);
        c.kind = CellKind::Icon;
        c.iconSet = set;
        c.alignment = centre;
        return c;
    };
    auto number = [&](const char* f, const char* caption, int w, V v) {
        GridColumn c = text(f, caption, w, v);
        c.kind = CellKind::Number;
        return c;
    };
    // The order of this list is the order of the grid's columns; columns with an empty caption are
    // either never shown or limited by their visibility setting.
    QVector<GridColumn> cols{
        icon("DURUM", "Durum", 1, V::Shown, IconSet::StockState),
        icon("DEPO2", "Depo", 1, V::Shown, IconSet::Warehouse),
        text("OEM1", "Oem1", 2, V::HiddenOffered),
        text("OEM2", "Oem2", 2, V::HiddenOffered),
        text("OEM3", "Oem3", 2, V::HiddenOffered),
        text("BARKOD", "Barkod", 2, V::Shown),
        text("ADI", "Açıklama", 3, V::Shown),
        text("OEM4", "Oem4", 2, V::HiddenOffered),
        text("STOK_STOKNO", "", 1, V::Never),
        text("FINISHKOD", "Finish Kod", 2, V::HiddenOffered),
        text("URETICIKODU", "Üretici Kod", 2, V::HiddenOffered),
        icon("RESIM", "Resim", 1, V::Shown, IconSet::Camera),
        text("BARKOD_BARKODNO", "", 1, V::Never),
        text("DIGERADI", "Diğer Adı", 3, V::HiddenOffered),
        text("DPKOD", "", 2, V::Never),
        text("OEMNO", "Oem No", 2, V::HiddenOffered),
        text("BIRIM", "Birim", 1, V::HiddenOffered),
        text("MARKA", "Marka", 2, V::Shown),
        text("MODEL", "Model", 2, V::Shown),
        text("ANAGRUP", "Ana Grup", 2, V::HiddenOffered),
        text("OZELKOD", "Özel Kod", 2, V::Shown),
        number("KALAN", "", 1, V::StaffOnly),
        text("PKOD", "", 1, V::Never),
        number("KDV", "", 1, V::HiddenOffered),
        number("ALINANSIPARIS", "", 1, V::StaffOnly),
        number("VERILENSIPARIS", "", 1, V::StaffOnly),
        number("LISTEFIYAT1", "Liste Fiyatı", 2, V::HiddenOffered),
        number("KAMPFIYAT", "Kampanyalı Fiyat", 2, V::HiddenOffered),
        number("FIYAT", "Liste Fiyatı", 2, V::HiddenOffered),
        icon("Y", "Yeni", 1, V::Shown, IconSet::Tick),
        icon("K", "Kampanyalı", 1, V::Shown, IconSet::Tick),
        text("INDIRIMYAZI", "İndirim Oran", 2, V::Shown),
        number("NETFIYAT", "Net Fiyatı", 2, V::HiddenOffered),
        number("KDVDAHIL", "KDV Dahil Fiyat", 3, V::HiddenOffered),
    };
    // The last entry here is KDVDAHIL; this runs before the price summary column is appended, so
    // that column keeps its own alignment.
    cols.last().alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Found by field name, not by position, so the centring survives a change in the column order.
    for (GridColumn& c : cols)
        if (c.field == QLatin1String("INDIRIMYAZI")) c.alignment = centre;
    // The Custom kind leaves the cell to a custom painter; the stock list page's
    // FiyatBilgisiCustomDrawCell draws this "Fiyat Bilgisi" cell.
    GridColumn fiyat = text("", "Fiyat Bilgisi", 2, V::HiddenOffered);
    fiyat.field = kFiyatBilgisi;
    fiyat.kind = CellKind::Custom;
    cols.push_back(fiyat);
    return cols;
}

}  // namespace catalogue
