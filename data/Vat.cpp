/*
 * VAT helpers: a row's rate with the default for an empty cell, the 1 + rate/100 multiplier, and
 * the VAT amount and net price, both rounded through roundTwo (118 at 18% gives 100.00 net).
 */
#include "data/Vat.h"

#include "data/NumberFormat.h"

namespace data {

double kdvOrani(const Cell& kdv) { return cellIsNull(kdv) ? kVarsayilanKdvOrani : cellToFloat(kdv); }

double kdvCarpani(double oran) { return 1.0 + oran / 100.0; }

double kdvTutari(double net, double oran) { return roundTwo(net * oran / 100.0); }

double kdvHaric(double fiyat, double oran) { return roundTwo(fiyat / kdvCarpani(oran)); }

}  // namespace data
