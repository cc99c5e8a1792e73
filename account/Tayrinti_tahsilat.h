#pragma once
// "Evrak Ayrıntı": one collection of the statement with its entries, shown modally. A payment
// made by card through the virtual POS offers its receipt as a PDF file ("PDF Al").

#include <QDialog>
#include <QLocale>
#include <QString>
#include <QVector>
#include <memory>

#include "data/MemTable.h"
#include "grid/GridColumn.h"

class QPushButton;

namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace account {

class Tayrinti_tahsilat final : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget* owner);
    ~Tayrinti_tahsilat() override;

    // Creates the window and loads the entries (Tahsilat) and the virtual POS sequence number
    // (SanalposSiranoVer) over the main connection, then EnIyile; "PDF Al" is shown only for a
    // sequence number above 0. A connection that cannot be opened leaves the window empty
    // (BaglantiKur has told the user); an error of the server propagates.
    static std::unique_ptr<Tayrinti_tahsilat> Yukle(session::MainContext& ctx, int idno);

    void EnIyile();
    void KapatClick();
    void Button2Click();  // "Excel Kaydet"
    // "PDF Al": fetches the receipt of `sirano` into the documents folder and opens it. A receipt
    // the server does not deliver completely writes no file and opens nothing, without a message;
    // an unreachable server shows the retry boxes and the connection-failed message.
    // True when the receipt was written and handed to the system to open.
    bool belgeyazClick();

    void setLocale(const QLocale& locale);

    data::MemTable TAH{"TAH"};
    remote::Connection* con = nullptr;  // the main connection, set by the opener
    int sirano = 0;                     // virtual POS sequence number; 0 when none

    grid::DataGrid* cxGrid2 = nullptr;
    QPushButton* belgeyaz = nullptr;  // "PDF Al"
    QPushButton* Kapat = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
};

// The collection grid's columns (the result's column names are the headers).
QVector<grid::GridColumn> tahsilatKolonlari();

// The receipt file of a virtual POS payment: <documents folder>/sanalposodeme<sirano>.pdf.
QString makbuzDosyasi(const QString& belgelerKlasoru, int sirano);

// Loads and shows the collection window modally; the window is freed when it closes.
void TahsilatAc(session::MainContext& ctx, int idno);

}  // namespace account
