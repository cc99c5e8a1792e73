/*
 * Pure conversions behind the notices: hex picture text to bytes, an announcement target to a
 * Hedef, one row of BalonGetir's table to four tab captions, text lines to one comma-separated
 * text and back, and the position text. None of them keeps state between calls. The hex and
 * balloon readers report bad input by throwing.
 */
#include "notices/NoticeRules.h"

#include <QLocale>
#include <stdexcept>

#include "data/MemTable.h"

namespace notices {

namespace {

// Maps one hexadecimal character to 0–15; a blank or any other character throws.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    throw std::invalid_argument("Resim metni bozuk: onaltılık olmayan bir karakter var");
}

}  // namespace

QByteArray HexCoz(const QString& hex) {
    QByteArray out;
    out.reserve((hex.size() + 1) / 2);
    // Steps two characters at a time: "4A5" reads '4','A' as 4*16+10 = 74, then the lone '5' as a
    // byte of value 5, giving two bytes.
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        int value = hexDigit(hex.at(i));
        if (i + 1 < hex.size()) value = value * 16 + hexDigit(hex.at(i + 1));
        out.append(static_cast<char>(value));
    }
    return out;
}

Hedef hedefOf(const QString& arama) {
    // Only the blank test trims: " #KAMPANYA#" with a leading blank falls through to Arama.
    if (arama.trimmed().isEmpty()) return Hedef::Yok;
    if (arama == QStringLiteral("#KAMPANYA#")) return Hedef::Kampanya;
    if (arama == QString::fromUtf8("#YENİ#")) return Hedef::Yeni;
    return Hedef::Arama;
}

BalonBasliklari balonBasliklari(const wire::Table& table, std::size_t row) {
    // Both the row and the column count are checked before any cell is read, so a short row throws
    // before any caption is built.
    if (row >= table.rowCount() || table.columnCount() < 5) throw std::out_of_range("balloon row has fewer than five columns");
    auto integer = [&](std::size_t col) { return QString::number(data::cellToInteger(table.at(row, col))); };
    BalonBasliklari b;
    b.sepet = integer(0) + QStringLiteral("=Sepet");
    b.yeniler = integer(1) + QStringLiteral("=Yeni Stoklar");
    b.kampanyali = integer(2) + QString::fromUtf8("=Kampanyalı");
    (void)data::cellToInteger(table.at(row, 3));  // read, not shown
    b.bakiyeler = kisaOndalik(data::cellToFloat(table.at(row, 4))) + QStringLiteral("=Bakiyeler");
    return b;
}

QString kisaOndalik(double value) {
    // 'f' with the shortest precision gives "2.5" for 2.5 and "2" for 2.0; a result of "-0" is
    // turned into "0" below.
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (s == QStringLiteral("-0")) s = QStringLiteral("0");
    return s;
}

QString virgulluMetin(const QStringList& lines) {
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString& line : lines) {
        // An empty line starts as quoted so it still shows as a field: ["ab", "", "a,b"] gives
        // ab,"","a,b".
        bool quote = line.isEmpty();
        for (QChar c : line) {
            // Code points up to 32 cover the space and the control characters.
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        }
        if (!quote) {
            parts << line;
            continue;
        }
        QString q = line;
        // say "x" becomes "say ""x""" before the outer quotes are added.
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

QStringList satirlar(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.isEmpty()) return {};
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\r\nb\n" becomes "a\nb\n" and splits into a, b and an empty last part, which is dropped;
    // "\n" alone gives one empty line.
    if (t.endsWith(QLatin1Char('\n'))) lines.removeLast();
    return lines;
}

QString konumMetni(int sirasi, int adet) { return QStringLiteral("%1 / %2").arg(sirasi).arg(adet); }

}  // namespace notices
