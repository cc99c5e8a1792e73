#pragma once
// "Bakiye Siparişler": the outstanding order balances of one customer with their totals, the
// footer of the focused line's order, and the commands that close a balance, change its
// quantity and (sales managers) change its price. Embedded in the page "Bakiyeler", or modal.
//
// The window opens its connection directly around each call, without the retry helper: a
// connection or server failure is an exception for the caller's error display, and the list
// keeps what it showed.

#include <QDialog>

#include "data/MemTable.h"
#include "records/Records.h"

class QAction;
class QMenu;
class QWidget;

namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
}

namespace cart {

class OrderFooterBand;

class Tbakiyesiparisler final : public QDialog {
    Q_OBJECT
public:
    // Who opened the window: decides the columns a customer type sees. The customer picker
    // (staff only) shows the stock and order quantities in every case.
    enum class Acan { BakiyelerSayfasi, BakiyeSiparisleriAc, MusteriSecici };

    // bagim and bilgi are the caller's and must outlive the window.
    Tbakiyesiparisler(QWidget* owner, remote::Connection& bagim, TSonucBilgisi& bilgi);

    // The column visibility of the customer type for this opener.
    void kolonlariAyarla(Acan acan, int musteriTipi);
    // Loads the balances and recomputes the totals.
    void BakiyeAlalim();
    void BakiyeToplamHesapla();
    // Size for modal use.
    void Goster();

    void cxGridDBTableView1FocusedRecordChanged();
    void B1Click();       // "Bakiyeyi Sil"
    void B2Click();       // "Bakiye Değiştir"
    void F1Click();       // "Fiyat Değiştir"
    void Button1Click();  // "Kapat"
    void Button2Click();  // "Excel Kaydet"
    void cxGrid2Resize();

    data::MemTable bakiyesepet{"bakiyesepet"};
    TSiparisDipAyrinti asagi;
    grid::DataGrid* cxGrid2 = nullptr;
    QWidget* legend = nullptr;
    OrderFooterBand* band = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* B1 = nullptr;
    QAction* B2 = nullptr;
    QAction* F1 = nullptr;

    // Esc and the like close the window only when it is a window of its own: embedded in a page
    // it is a part of that page, which it would otherwise leave empty.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    remote::Connection& bagim_;
    TSonucBilgisi& bilgi_;
};

}  // namespace cart

namespace session {
struct MainContext;
}

namespace cart {

// The balances of the current customer, modal ("Sipariş Bakiyeleriniz").
void BakiyeSiparisleriAc(session::MainContext& ctx);
// The balances of another customer (the customer picker's), maximised and modal over owner.
void MusteriBakiyeleriniAc(session::MainContext& ctx, QWidget* owner, int carino);

}  // namespace cart
