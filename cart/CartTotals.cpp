/*
 * Totals the cart lines whose SEC cell counts as selected. It reads cells by row index, so the
 * table's cursor never moves, and rounds each running sum with the caller's rounding function.
 */
#include "cart/CartTotals.h"

#include "data/NumberFormat.h"
#include "session/Utilities.h"

namespace cart {

namespace {
// An amount of a row; an empty amount counts as 0.
double amount(const data::MemTable& t, std::size_t row, int col) {
    // A negative column index means the field is absent, so every amount of that field counts as
    // 0.
    return col < 0 ? 0 : data::cellToFloat(t.cell(row, static_cast<std::size_t>(col)));
}
bool selected(const data::MemTable& t, std::size_t row, int col) {
    // Without a SEC column no row is selected, and all five totals stay 0.
    return col >= 0 && session::SatirSecili(t.cell(row, static_cast<std::size_t>(col)));
}
}  // namespace

SepetToplamlari sepetToplamlari(const data::MemTable& sepet, const Rounding& R) {
    SepetToplamlari t;
    if (!sepet.active() || sepet.isEmpty()) return t;
    const int sec = sepet.fieldIndex("SEC"), tutar = sepet.fieldIndex("TUTAR"),
              indirim = sepet.fieldIndex("INDIRIMTUTAR"), vergi = sepet.fieldIndex("VERGITUTARI");
    double A = 0, I = 0, V = 0;
    for (std::size_t row = 0; row < sepet.rowCount(); ++row) {
        if (!selected(sepet, row, sec)) continue;
        A = R(A + amount(sepet, row, tutar));
        I = R(I + amount(sepet, row, indirim));
        V = R(V + amount(sepet, row, vergi));
    }
    t.aratoplam = A;
    t.indirim = I;
    t.vergi = V;
    t.nettutar = R(A - I);
    t.geneltoplam = R(t.nettutar + V);
    return t;
}

}  // namespace cart
