#pragma once
// The reports window "Raporlar" of sales staff: the orders taken in a period grouped by
// salesperson, and the stock sold in a period. The server decides whose orders a report covers.

#include <QDialog>
#include <memory>

#include "data/MemTable.h"

class QDateTimeEdit;
class QPushButton;
class QTabWidget;
class TSonucBilgisi;

namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
}

namespace account {

class Traporform final : public QDialog {
    Q_OBJECT
public:
    explicit Traporform(QWidget* parent = nullptr);
    ~Traporform() override;

    // Set by the opener.
    std::shared_ptr<remote::Connection> bag;  // a copy of the main connection for this window
    TSonucBilgisi* sbilgi = nullptr;         // the main session record itself; reports send copies

    void FormCreate();
    void Button1Click();  // "Göster" on the active page
    void AlinanSiparislerGoster();
    void SatilanStoklarGoster();

    data::MemTable siparis{"siparis"};
    data::MemTable stok{"stok"};

    QDateTimeEdit* tarih1 = nullptr;
    QDateTimeEdit* tarih2 = nullptr;
    QPushButton* Button1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tabsiparis = nullptr;
    QWidget* tabstok = nullptr;
    grid::DataGrid* cxGrid1 = nullptr;  // orders taken
    grid::DataGrid* cxGrid2 = nullptr;  // stock sold

private:
    bool report(bool orders);
};

}  // namespace account
