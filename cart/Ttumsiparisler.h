#pragma once
// "Sipariş Hareketleri": every order line of the current customer, for all stock (stock number
// 0) or for one item, over a copy of the main connection of its own.

#include <QDialog>
#include <memory>

#include "data/MemTable.h"

class QPushButton;
class TSonucBilgisi;

namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace cart {

class Ttumsiparisler final : public QDialog {
    Q_OBJECT
public:
    // bilgi must outlive the window; the window owns bagim.
    Ttumsiparisler(QWidget* owner, const TSonucBilgisi& bilgi, int stokno, std::unique_ptr<remote::Connection> bagim);
    ~Ttumsiparisler() override;

    // The customer type's columns: "Eldeki" for types 1 and 2, no "Durum" for type 3.
    void kolonlariAyarla(int musteriTipi);
    // Loads the lines; a connection or server failure propagates and the list keeps its rows.
    void Getir();
    void Goster();
    void Button1Click();  // "Kapat"
    void Button2Click();  // "Excel Kaydet"

    const int stokno;
    data::MemTable bakiyesepet{"bakiyesepet"};
    grid::DataGrid* cxGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TSonucBilgisi& bilgi_;
    std::unique_ptr<remote::Connection> bagim_;
};

// Opens "Sipariş Hareketleri" modally for the stock number (0: all stock).
void TumSiparisleriAc(session::MainContext& ctx, int stokno);

}  // namespace cart
