#pragma once
// "Sipariş Ayrıntısı": the lines of one earlier order with their totals (each line's VAT at its
// own rate) and the order's footer, with the seller's note under the order taker's note.

#include <QDialog>

#include "data/MemTable.h"
#include "records/Records.h"

namespace grid {
class DataGrid;
}
namespace session {
struct MainContext;
}

namespace cart {

class OrderFooterBand;

class Tayrinti_siparis final : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget* owner);

    // Fetches the order's lines and footer over the main connection (with the retry helper; a
    // connection that cannot be opened leaves that part empty), computes the totals and shows
    // the window modally. An error of a remote call propagates and no window is shown.
    static void SiparisiAc(session::MainContext& ctx, int idno);

    // Totals, footer display and the window's size.
    void SepetHesapla();
    void Button1Click();  // "Kapat"
    void Button2Click();  // "Excel Kaydet"
    void cxGrid2Resize();

    data::MemTable sepet{"sepet"};
    TSiparisDipAyrinti asagi;
    grid::DataGrid* cxGrid2 = nullptr;
    OrderFooterBand* band = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace cart
