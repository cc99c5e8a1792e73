#pragma once
// "Evrak Ayrıntısı": one invoice of the statement with its lines, header values and totals,
// shown modally. The lines may be saved as a spreadsheet.

#include <QDialog>
#include <QLocale>
#include <QMap>
#include <QVector>
#include <memory>

#include "data/MemTable.h"
#include "grid/GridColumn.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace grid {
class DataGrid;
}
namespace session {
struct MainContext;
}

namespace account {

class Tayrinti_fatura final : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget* owner);
    ~Tayrinti_fatura() override;

    // Creates the window and loads the invoice's lines (FaturaGetir with the session's customer)
    // and totals (FaturaAltGetir) over the main connection, then EnIyile. A connection that
    // cannot be opened leaves the tables empty (BaglantiKur has told the user); an error of the
    // server propagates.
    static std::unique_ptr<Tayrinti_fatura> Yukle(session::MainContext& ctx, int idno);

    // Prepares the window after its tables are loaded: number formats, column widths fitted to
    // their contents, header and totals, the window's size from the screen.
    void EnIyile();
    void KapatClick();
    void Button2Click();  // "Excel Kaydet"

    // Locale of the totals and the grid's numbers (the user's locale by default).
    void setLocale(const QLocale& locale);

    data::MemTable fatura{"fatura"};
    data::MemTable alt{"alt"};

    QGroupBox* GroupBox1 = nullptr;  // "Evrak Bilgileri"
    QLabel* _tarih = nullptr;
    QLabel* _evrakcinsi = nullptr;
    QLabel* _saticiadi = nullptr;
    QLabel* _evrakno = nullptr;
    QLabel* _vadegun = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
    grid::DataGrid* cxGrid2 = nullptr;
    QPushButton* Kapat = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void fillHeader();
    void fillTotals();
    void stretchColumns();

    QLocale locale_;
    QMap<QString, int> fittedWidths_;  // best-fit widths of the visible columns
};

// The invoice grid's columns in their order: the visible ones and those the chooser offers.
QVector<grid::GridColumn> faturaKolonlari();

// A total of the invoice: the column of the totals table's first row, formatted "#,###,##0.00"
// in the locale; empty when the table has no row, no such column or no number there.
QString faturaToplami(const data::MemTable& alt, const char* field, const QLocale& locale);

// Loads and shows the invoice window modally; the window is freed when it closes.
void FaturaAc(session::MainContext& ctx, int idno);

}  // namespace account
