#pragma once
// The cart's totals over the selected lines.

#include <functional>

#include "data/MemTable.h"
#include "data/NumberFormat.h"

namespace cart {

// The five totals of the selected lines.
struct SepetToplamlari {
    double aratoplam = 0;    // A: sum of TUTAR
    double indirim = 0;      // I: sum of INDIRIMTUTAR
    double vergi = 0;        // V: sum of VERGITUTARI
    double nettutar = 0;     // N = A - I
    double geneltoplam = 0;  // G = N + V
};

using Rounding = std::function<double(double)>;

// Sums the lines whose SEC is 1 in table order, rounding after every addition with `round`. An
// empty amount counts as 0. The table's current line stays where it is (a walk of the cursor
// would drag the grid's focus to the last line). A closed or empty table gives zeros.
SepetToplamlari sepetToplamlari(const data::MemTable& sepet, const Rounding& round);

}  // namespace cart
