#pragma once
// What the order windows share: the order-line columns of the detail, balances and all-orders
// grids, their totals with the fixed 18 % VAT, the price dialog's net computation, plain number
// texts, and the seller's note under the order taker's note.

#include <QString>
#include <QVector>
#include <functional>
#include <string>

#include "data/MemTable.h"
#include "data/NumberFormat.h"
#include "grid/GridColumn.h"

namespace cart {

// VAT of the order windows: a fixed 18 % of the net amount.
inline constexpr double kSabitKdvCarpani = 1.18;

struct SiparisToplamlari {
    double aratoplam = 0;    // A: sum of TUTAR
    double indirim = 0;      // I: sum of INDIRIMTUTAR
    double nettutar = 0;     // N = R(A - I)
    double vergi = 0;        // V = R(N x 1.18) - N
    double geneltoplam = 0;  // G = R(N + V)
};

// Every line in table order, rounding after each addition with `round`; an empty amount counts
// as 0. The table's cursor does not move. A closed or empty table gives zeros.
SiparisToplamlari siparisToplamlari(const data::MemTable& lines, const std::function<double(double)>& round);

// The price dialog: net = P - D x P / 100 when D > 0, else P; VAT-inclusive = net x 1.18.
struct NetFiyat {
    double net = 0;
    double kdvDahil = 0;
};
NetFiyat netHesapla(double fiyat, double iskonto);

// A number in its shortest decimal form, without grouping ("10", "2.5", "-3").
QString sadeSayi(double value);

// The order taker's note with the seller's note appended under 22 dashes and "Satıcı Notu:",
// only when the seller's note is not blank after trimming (it is appended untrimmed).
QString notlaBirlestir(const QString& bizimMesaj, const QString& saticiNotu);

// Which window an order-line grid belongs to.
enum class SatirPenceresi { Ayrinti, Bakiyeler, TumSiparisler };
QVector<grid::GridColumn> siparisSatiriKolonlari(SatirPenceresi pencere);

}  // namespace cart
