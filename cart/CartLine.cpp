/*
 * Builds what the cart line commands read from the current row of a table: a line description, a
 * field's display text, and a SepetSatiri snapshot of the row's codes, texts, rates, price and
 * quantity. The snapshot reads texts through displayText with an empty locale and reads numbers
 * straight from their cells.
 */
#include "cart/CartLine.h"

#include "data/NumberFormat.h"

namespace cart {

QString satirAciklamasi(const QString& barkod, const QString& stokadi) {
    return barkod + QLatin1Char('-') + stokadi;
}

QString displayText(const data::MemTable& table, const char* field, const data::NumberLocale& locale) {
    const int index = table.fieldIndex(field);
    // A field the table lacks gives an empty text instead of failing; a null cell does the same.
    if (index < 0) return {};
    const data::Cell& c = table.value(field);
    if (data::cellIsNull(c)) return {};
    const data::Field& f = table.field(static_cast<std::size_t>(index));
    // Only numeric cells of a field that has a display format are formatted with it and the
    // locale; every other cell goes through cellToString unchanged.
    if (!f.displayFormat.empty() && (std::holds_alternative<double>(c) || std::holds_alternative<std::int64_t>(c)))
        return QString::fromStdString(data::formatNumber(data::cellToFloat(c), f.displayFormat, locale));
    return QString::fromStdString(data::cellToString(c));
}

SepetSatiri currentLine(const data::MemTable& t) {
    const data::NumberLocale none;  // texts only; numbers are read as numbers
    SepetSatiri s;
    // A missing field reads as zero, so a table without INDIRIMORANI4 still yields a snapshot,
    // with indirim[3] == 0.
    auto integer = [&](const char* f) { return t.hasField(f) ? static_cast<int>(t.asInteger(f)) : 0; };
    auto number = [&](const char* f) { return t.hasField(f) ? data::cellToFloat(t.value(f)) : 0.0; };
    s.sirano = integer("SIRANO");
    s.stokno = integer("STOKNO");
    s.barkod = displayText(t, "BARKOD", none);
    s.stokadi = displayText(t, "STOKADI", none);
    s.marka = displayText(t, "MARKA", none);
    s.finishkod = displayText(t, "FINISHKOD", none);
    s.model = displayText(t, "MODEL", none);
    s.kdv = number("KDV");
    s.indirim[0] = number("INDIRIMORANI1");
    s.indirim[1] = number("INDIRIMORANI2");
    s.indirim[2] = number("INDIRIMORANI3");
    s.indirim[3] = number("INDIRIMORANI4");
    s.birimfiyat = number("BIRIMFIYAT");
    s.miktar = number("MIKTAR");
    return s;
}

}  // namespace cart
