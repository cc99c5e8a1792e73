#pragma once
// VAT: the one rule for every amount that includes or leaves out VAT, on the client and on the
// server. Each line or part carries its own rate in percent (`KDV`); a row without one is taken
// at the default rate.

#include "data/MemTable.h"

namespace data {

// The rate of a row that carries none (no `KDV` column, or an empty cell).
inline constexpr double kVarsayilanKdvOrani = 18;

// A row's rate from its `KDV` cell: the cell's number, or the default rate for an empty cell.
double kdvOrani(const Cell& kdv);

// 1 + rate / 100: what a net amount is multiplied by to include VAT.
double kdvCarpani(double oran);

// The VAT on a net amount at `oran` percent, rounded to two places.
double kdvTutari(double net, double oran);

// A price that includes VAT at `oran` percent turned into the net price, rounded to two places.
double kdvHaric(double fiyat, double oran);

}  // namespace data
