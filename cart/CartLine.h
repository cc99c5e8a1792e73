#pragma once
// One cart line as the line commands read it: its description sent with a delete, a snapshot for
// the line change, and a field's display text.

#include <QString>

#include "data/MemTable.h"
#include "data/NumberFormat.h"

namespace cart {

// BARKOD + "-" + STOKADI, no spaces added.
QString satirAciklamasi(const QString& barkod, const QString& stokadi);

// What the line change reads from the current cart line, taken before any dialog opens so a
// reload of the table cannot change what is sent.
struct SepetSatiri {
    int sirano = 0;
    int stokno = 0;
    QString barkod, stokadi, marka, finishkod, model;
    double kdv = 0;
    double indirim[4] = {0, 0, 0, 0};
    double birimfiyat = 0;
    double miktar = 0;
};

// The current line of the table (which must not be empty).
SepetSatiri currentLine(const data::MemTable& sepet);

// The display text of a field of the current line (its display format applied to numbers).
QString displayText(const data::MemTable& table, const char* field, const data::NumberLocale& locale);

}  // namespace cart
