#pragma once
// What the order windows share: the order-line grid of the detail, balances and all-orders
// windows with its columns, their totals with each line's own VAT rate, the price dialog's net computation, plain
// number texts, and the seller's note under the order taker's note.

#include <QString>
#include <QVector>
#include <functional>
#include <string>

#include "data/MemTable.h"
#include "data/NumberFormat.h"
#include "grid/GridColumn.h"

class QWidget;
namespace grid {
class DataGrid;
}

namespace cart {

struct SiparisToplamlari {
    double aratoplam = 0;    // A: sum of TUTAR
    double indirim = 0;      // I: sum of INDIRIMTUTAR
    double nettutar = 0;     // N = R(A - I)
    double vergi = 0;        // V: sum of each line's VAT, R(line's net x line's KDV / 100)
    double geneltoplam = 0;  // G = R(N + V)
};

// Every line in table order, rounding after each addition with `round`; an empty amount counts
// as 0. A line's VAT is taken on its net amount R(TUTAR - INDIRIMTUTAR) at its own rate `KDV`
// (data/Vat.h), as the server computes the line's VERGITUTARI, so the footer and the lines agree.
// The table's cursor does not move. A closed or empty table gives zeros.
SiparisToplamlari siparisToplamlari(const data::MemTable& lines, const std::function<double(double)>& round);

// The price dialog: net = P - D x P / 100 when D > 0, else P; VAT-inclusive = net at the
// line's rate `kdvOrani` (percent).
struct NetFiyat {
    double net = 0;
    double kdvDahil = 0;
};
NetFiyat netHesapla(double fiyat, double iskonto, double kdvOrani);

// A number in its shortest decimal form, without grouping ("10", "2.5", "-3").
QString sadeSayi(double value);

// The order taker's note with the seller's note appended under 22 dashes and "Satıcı Notu:",
// only when the seller's note is not blank after trimming (it is appended untrimmed).
QString notlaBirlestir(const QString& bizimMesaj, const QString& saticiNotu);

// Which window an order-line grid belongs to.
enum class SatirPenceresi { Ayrinti, Bakiyeler, TumSiparisler };
QVector<grid::GridColumn> siparisSatiriKolonlari(SatirPenceresi pencere);

// The order-line grid of a window, attached to `lines`: its columns, Tahoma 12 with rows and
// header 40 high, filter buttons, the user's locale, and the footers (count of dates, sums of
// quantity and balance). The grid is named `objectName`, read out as `accessibleName`.
grid::DataGrid* siparisSatiriGridi(QWidget* parent, SatirPenceresi pencere, const QString& objectName,
                                   const QString& accessibleName, data::MemTable& lines);

// A modal order window's place: 100 pixels narrower and 150 lower than its screen, centred on
// its owner, or without an owner 50 pixels from the screen's left.
void pencereyiYerlestir(QWidget& window);

}  // namespace cart
