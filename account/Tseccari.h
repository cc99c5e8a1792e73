#pragma once
// The customer picker of sales staff ("Cari Seçimi"): find a customer by text or by the state of
// their cart and orders, see their details, open reports and outstanding balances for them, and
// pick the customer to work for. Picking writes the customer into the opener's session record.

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "data/MemTable.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TSonucBilgisi;

namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
class TServerMethods1Client;
}
namespace wire {
struct Table;
}

namespace account {

class Tseccari final : public QDialog {
    Q_OBJECT
public:
    explicit Tseccari(QWidget* parent = nullptr);
    ~Tseccari() override;

    // Set by the opener before the counters and the showing.
    remote::Connection* bag = nullptr;  // the opener's main connection itself
    TSonucBilgisi* bilgim = nullptr;    // the opener's session record itself
    // "Bakiyelerini Göster": the outstanding balances window for a customer, over this window.
    std::function<void(QWidget* owner, int carino)> bakiyeleriGoster;
    // Folder the reports are written to (the user's documents folder by default).
    QString raporKlasoru;

    // Button captions: the cart count, then the order-state counters.
    void SepetSayisiYaz();
    void TusSonuclari();

    void FormShow();
    void CarileriAra();
    void DurumaGoreListele(int durum);
    void CariyiAta();
    void RaporAc(int raporno, int carino, const QString& metin, const QDate& tarih1, const QDate& tarih2);

    // Handlers.
    void sBitBtn2Click();  // "Tüm Carileri Listeler"
    void sepettusClick();
    void NEdit1Enter();
    void cxGrid1DBTableView1FocusedRecordChanged();
    void Button2Click();   // "Vazgeç": ends the program
    void C1Click();        // "Cari Özeti Göster"
    void B1Click();        // "Bakiyelerini Göster"
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();

    data::MemTable CARILER{"CARILER"};

    // Controls.
    QToolButton* sBitBtn2 = nullptr;
    QToolButton* sepettus = nullptr;
    QToolButton* alinditus = nullptr;
    QToolButton* onaylanditus = nullptr;
    QToolButton* goruldutus = nullptr;
    QToolButton* parcalihazirlandi = nullptr;
    QToolButton* hazirlanditus = nullptr;
    QToolButton* sevktus = nullptr;
    QLineEdit* NEdit1 = nullptr;
    grid::DataGrid* cxGrid1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Seç"
    QPushButton* Button2 = nullptr;  // "Vazgeç"
    QMenu* PopupMenu1 = nullptr;
    QAction* C1 = nullptr;
    QAction* B1 = nullptr;
    QAction* CariAlSatTablosuSatcl1 = nullptr;
    QAction* CariTopluAlacakVadeleri1 = nullptr;

    // The value shown beside a label of the details panel ("CariKod:", "Bakiye:", ...).
    QLabel* detailValue(const QString& label) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* addStateButton(const char* name, const QString& hint, int durum);
    void setButtonCount(QToolButton* button, const QString& caption);
    void loadCustomers(const std::function<const wire::Table*(remote::TServerMethods1Client&)>& fetch);
    void afterLoad();
    void focusSearchBox();
    // The focused row's CARINO and SATICISI; false without a focused row.
    bool focusedCustomer(int& carino, QString& saticisi) const;
    // Asks one or two dates; false when the dialog was not closed with "Seç".
    bool askDates(bool two, QDate& tarih1, QDate& tarih2);
    void buildDetails();
    void fillDetails();

    struct Detail;
    std::vector<std::unique_ptr<Detail>> details_;
    bool shown_ = false;
};

}  // namespace account
