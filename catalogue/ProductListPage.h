#pragma once
// The pages "Yeni Stoklar" (syeniler, table YENILER) and "Kampanyalı Stoklar" (skampanyali,
// table kampstok): lists without a search that reload from the server every time they are
// shown, in a read-only grid; a double click adds the item to the cart (or changes its cart
// line when it is already there).

#include <QObject>
#include <QPointer>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

#include "catalogue/Tstokayarinti.h"
#include "grid/DataGrid.h"
#include "session/PageLoad.h"

namespace data {
class MemTable;
}
namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace catalogue {

// What tells the two pages apart.
struct ProductListKind {
    Tstokayarinti::Sayfa sayfa;
    QString pageName;       // "syeniler"
    QString tableName;      // "YENILER"
    QString gridName;       // "cxGrid6"
    QString viewName;       // "cxGridDBTableView5"
    QString busyName;       // "gifyeniler"
    QString title;          // "Yeni Stoklar": the grid's accessible name
    QString captionTitle;   // "Yeni Stoklar": the tab caption after a load is "<count>=" this
    bool resizeOnlyWhileEnabled;
};

const ProductListKind& yeniStoklar();
const ProductListKind& kampanyaliStoklar();

// "<count>=Yeni Stoklar", "<count>=Kampanyalı".
QString urunSayfasiBasligi(const ProductListKind& kind, int rowCount);

// The grids' columns in order.
QVector<grid::GridColumn> yeniStokKolonlari();
QVector<grid::GridColumn> kampanyaliStokKolonlari();
// The grids' look: fonts, row colours, heights.
grid::GridStyle yeniStokStili();
grid::GridStyle kampanyaliStokStili();

// The background steps of the loads: call the page's method on the open connection and load
// the data packet into the table with its floating-point fields formatted. An error of the
// call is raised to the caller; the table then keeps its previous rows.
void YenilerAl(remote::Connection& connection, int carino, data::MemTable& table);
void KampanyalilarAl(remote::Connection& connection, int carino, int musteriTipi, data::MemTable& table);

class ProductListPage : public QObject {
    Q_OBJECT
public:
    ProductListPage(session::MainContext& ctx, QWidget* page, const ProductListKind& kind);
    ~ProductListPage() override;

    const ProductListKind& kind() const { return kind_; }

    // Handlers: the page became visible (syenilerShow, skampanyaliShow), the grid was resized
    // (cxGrid6Resize, cxkampanyaliResize), a row was double-clicked.
    void sayfaGosterildi();
    void gridResize();
    void satirCiftTiklandi();
    // The login's adaptation to the customer type.
    void musteriTipiUygula(int musteriTipi);

    bool yukleniyor() const { return load_ && load_->running(); }

    // The width of the screen the grid is on; column fitting decides by it. Replaceable for tests.
    std::function<int()> ekranGenisligi;

    grid::DataGrid* grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void yuklemeBitti(bool hata);

    session::MainContext& ctx_;
    const ProductListKind& kind_;
    QPointer<QWidget> page_;
    data::MemTable* table_ = nullptr;
    std::unique_ptr<session::PageLoad> load_;
    std::shared_ptr<std::exception_ptr> callError_;  // the running load's call error, shown after its completion
};

// Builds the pages into "syeniler" and "skampanyali" and registers their customer-type
// adaptations. The page objects live as long as their page widgets.
ProductListPage* installNewProductsPage(session::MainContext& ctx);
ProductListPage* installCampaignProductsPage(session::MainContext& ctx);

// The double click of a catalogue row: the item's row made current in the page's table; an
// item already in the cart opens its cart line change, any other the stock detail dialog.
void sepeteEkleVeyaDegistir(session::MainContext& ctx, Tstokayarinti::Sayfa sayfa, int stokno);

}  // namespace catalogue
