/*
 * Builds the two catalogue list pages that share one class, the new-items list and the campaign
 * list, from a ProductListKind record that fixes their object names, table, captions and resize
 * rule. Free functions give each page its column set and grid style. The page object creates a
 * DataGrid in the page widget and, when the context has a connection, wraps it in a
 * session::PageLoad. A non-spontaneous show of the page starts a background call, YenilerAl or
 * KampanyalilarAl, that fills the page's table. yuklemeBitti then sets the tab caption, queues a
 * column fit and rethrows any call error, and double clicks go through sepeteEkleVeyaDegistir.
 */
#include "catalogue/ProductListPage.h"

#include <QEvent>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/StokAyrinti.h"
#include "data/MemTable.h"
#include "platform/Services.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/Utilities.h"

namespace catalogue {

namespace {

using grid::CellKind;
using grid::GridColumn;
using grid::IconSet;
using V = grid::Visibility;

// Base builder that the other column helpers start from, so kind, alignment and icon set keep the
// GridColumn defaults unless a helper changes them. The field is read as Latin-1 and the caption
// as UTF-8, because captions carry non-ASCII letters.
GridColumn text(const char* field, const char* caption, int weight, V visibility) {
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.weight = weight;
    c.visibility = visibility;
    return c;
}

GridColumn number(const char* field, const char* caption, int weight, V visibility) {
    GridColumn c = text(field, caption, weight, visibility);
    c.kind = CellKind::Number;
    return c;
}

// Icon columns always get weight 1 and centred cells, and the icon set is passed on to the grid.
GridColumn icon(const char* field, const char* caption, V visibility, IconSet set) {
    GridColumn c = text(field, caption, 1, visibility);
    c.kind = CellKind::Icon;
    c.iconSet = set;
    c.alignment = Qt::AlignCenter;
    return c;
}

// Takes the column by value and returns the changed copy, so it can wrap a builder call inline, as
// for INDIRIMYAZI.
GridColumn centred(GridColumn c) {
    c.alignment = Qt::AlignCenter;
    return c;
}

// The columns both lists start with, up to OZELKOD; the campaign list has RESIM after STOK_STOKNO.
QVector<GridColumn> leadingColumns(bool withPicture) {
    // Columns with V::Never are never shown but stay in the row; STOK_STOKNO, for example, is what
    // a double click reads to find the item.
    QVector<GridColumn> cols{
        text("OEM1", "Oem1", 2, V::HiddenOffered),  text("OEM2", "Oem2", 2, V::HiddenOffered),
        text("OEM3", "Oem3", 2, V::HiddenOffered),  text("BARKOD", "Barkod", 2, V::Shown),
        text("ADI", "Açıklama", 3, V::Shown),       text("OEM4", "Oem4", 2, V::HiddenOffered),
        text("STOK_STOKNO", "", 1, V::Never),
    };
    if (withPicture) cols.push_back(icon("RESIM", "Resim", V::Shown, IconSet::Camera));
    cols += QVector<GridColumn>{
        text("FINISHKOD", "Finish Kod", 2, V::Shown),     text("URETICIKODU", "Üretici Kod", 2, V::HiddenOffered),
        text("BARKOD_BARKODNO", "", 1, V::Never),         text("DIGERADI", "Diğer Adı", 3, V::HiddenOffered),
        text("DPKOD", "", 2, V::Never),                   text("OEMNO", "Oem No", 2, V::HiddenOffered),
        text("BIRIM", "Birim", 1, V::Shown),              text("MARKA", "Marka", 2, V::Shown),
        text("MODEL", "Model", 2, V::Shown),              text("ANAGRUP", "Ana Grup", 2, V::HiddenOffered),
        text("OZELKOD", "Özel Kod", 2, V::HiddenOffered), number("KALAN", "", 1, V::StaffOnly),
        text("PKOD", "", 1, V::Never),                    number("KDV", "", 1, V::HiddenOffered),
        number("ALINANSIPARIS", "", 1, V::StaffOnly),     number("VERILENSIPARIS", "", 1, V::StaffOnly),
    };
    return cols;
}

// Both pages share the header look, the focus colours and the 40-pixel header and row heights;
// only the font and the even and odd row colours come from the caller.
grid::GridStyle listeStili(const QString& family, int pixelSize, QColor even, QColor odd) {
    grid::GridStyle style = grid::listStyle(family, pixelSize);
    style.evenRow = even;
    style.oddRow = odd;
    style.focusedRow = QColor(210, 240, 249);
    style.focusedText = Qt::black;
    style.headerBackground = QColor(53, 64, 81);
    style.headerText = Qt::white;
    style.headerHeight = 40;
    style.rowHeight = 40;
    return style;
}

// Formatting runs after the load because it works on the fields the packet has just put into the
// table.
void loadPacket(data::MemTable& table, const wire::Table* packet) {
    remote::loadTable(table, packet);
    session::SayiBicimiAyarla(table);
}

}  // namespace

// The kinds are function-local statics, built once on the first call. Pages keep kind_ as a
// reference, so the record must outlive every page, which these statics do.
const ProductListKind& yeniStoklar() {
    static const ProductListKind kind{Tstokayarinti::Sayfa::YeniUrunler,
                                      QStringLiteral("syeniler"),
                                      QStringLiteral("YENILER"),
                                      QStringLiteral("cxGrid6"),
                                      QStringLiteral("cxGridDBTableView5"),
                                      QStringLiteral("gifyeniler"),
                                      QStringLiteral("Yeni Stoklar"),
                                      QStringLiteral("Yeni Stoklar"),
                                      false};
    return kind;
}

// Unlike the new-items kind, this one sets resizeOnlyWhileEnabled, so its grid is not refitted
// while it is disabled.
const ProductListKind& kampanyaliStoklar() {
    static const ProductListKind kind{Tstokayarinti::Sayfa::KampanyaliUrunler,
                                      QStringLiteral("skampanyali"),
                                      QStringLiteral("kampstok"),
                                      QStringLiteral("cxkampanyali"),
                                      QStringLiteral("cxGridDBTableViewkampanyali"),
                                      QStringLiteral("gifkampanyali"),
                                      QStringLiteral("Kampanyalı Stoklar"),
                                      QStringLiteral("Kampanyalı"),
                                      true};
    return kind;
}

// Example: 25 rows on the campaign page give "25=Kampanyalı".
QString urunSayfasiBasligi(const ProductListKind& kind, int rowCount) {
    return QString::number(rowCount) + QLatin1Char('=') + kind.captionTitle;
}

// INDIRIM and INDIRIMYAZI both exist: the number is kept but never shown, and the text form is
// shown centred. Here FIYAT is a hidden second list price, while on the campaign list the same
// field is the campaign price.
QVector<GridColumn> yeniStokKolonlari() {
    QVector<GridColumn> cols = leadingColumns(false);
    cols += QVector<GridColumn>{
        number("FIYAT", "Liste Fiyatı2", 2, V::HiddenOffered),
        icon("K", "Kampanyalı", V::Shown, IconSet::Tick),
        number("LISTEFIYAT1", "Liste Fiyatı", 2, V::Shown),
        number("KAMPFIYAT", "Kampanyalı Fiyatı", 2, V::Shown),
        centred(text("INDIRIMYAZI", "Indirim Oran", 2, V::Shown)),
        number("INDIRIM", "İndirim Oran", 1, V::Never),
        number("NETFIYAT", "Net Fiyatı", 2, V::Shown),
        number("KDVDAHIL", "KDV Dahil Fiyat", 2, V::Shown),
    };
    return cols;
}

// The picture column comes in after STOK_STOKNO through leadingColumns(true), and ESKIFIYAT takes
// the list-price caption.
QVector<GridColumn> kampanyaliStokKolonlari() {
    QVector<GridColumn> cols = leadingColumns(true);
    cols += QVector<GridColumn>{
        number("ESKIFIYAT", "Liste Fiyatı", 2, V::Shown),
        number("FIYAT", "Kampanyalı Fiyatı", 2, V::Shown),
        icon("Y", "Yeni", V::Shown, IconSet::Tick),
        icon("K", "Kampanyalı", V::Shown, IconSet::Tick),
        number("INDIRIM", "İndirim Oran", 1, V::Never),
        centred(text("INDIRIMYAZI", "İndirim Oran", 2, V::Shown)),
        number("NETFIYAT", "Net Fiyatı", 2, V::Shown),
        number("KDVDAHIL", "KDV Dahil Fiyat", 2, V::Shown),
        icon("DURUM", "Durum", V::Shown, IconSet::StockState),
    };
    return cols;
}

// The two styles differ in font and size and swap which of white and light grey falls on even
// rows.
grid::GridStyle yeniStokStili() {
    return listeStili(QStringLiteral("Tahoma"), 13, Qt::white, QColor(239, 239, 239));
}

grid::GridStyle kampanyaliStokStili() {
    return listeStili(QStringLiteral("Arial"), 11, QColor(239, 239, 239), Qt::white);
}

// A new proxy is built on the given connection for each call, and any exception from the call or
// the load propagates out of this function.
void YenilerAl(remote::Connection& connection, int carino, data::MemTable& table) {
    remote::TServerMethods1Client proxy(connection);
    loadPacket(table, proxy.last().YenilerVer2(carino));
}

// Same as YenilerAl, except that the server call also takes the customer type.
void KampanyalilarAl(remote::Connection& connection, int carino, int musteriTipi, data::MemTable& table) {
    remote::TServerMethods1Client proxy(connection);
    loadPacket(table, proxy.last().KampanyaliVer2(carino, musteriTipi));
}

// --- the page -------------------------------------------------------------------------------

ProductListPage::ProductListPage(session::MainContext& ctx, QWidget* page, const ProductListKind& kind)
    : QObject(page), ctx_(ctx), kind_(kind), page_(page) {
    // The object name is pageName plus "Sayfasi", e.g. "syenilerSayfasi".
    setObjectName(kind.pageName + QStringLiteral("Sayfasi"));
    // table_ stays null when the context has no table lookup or the lookup returns null; every
    // later use checks it.
    table_ = ctx_.table ? ctx_.table(kind.tableName) : nullptr;

    grid = new grid::DataGrid(page);
    grid->setObjectName(kind.gridName);
    grid->view()->setObjectName(kind.viewName);
    grid->setAccessibleName(kind.title);
    grid->view()->setAccessibleName(kind.title);
    // The kind's sayfa decides which columns and which style are built.
    const bool campaign = kind.sayfa == Tstokayarinti::Sayfa::KampanyaliUrunler;
    grid->setColumns(campaign ? kampanyaliStokKolonlari() : yeniStokKolonlari());
    grid->setGridStyle(campaign ? kampanyaliStokStili() : yeniStokStili());
    grid->setRowIndicatorVisible(false);
    grid->setFilterButtonsVisible(true);
    grid->setDisplayLocale(QLocale());
    // A count footer on OEM1 shows how many rows are listed.
    grid->addFooter(QStringLiteral("OEM1"), grid::Aggregate::Count);
    if (table_) grid->attach(table_);
    // The grid's Resize events and the page's Show events both come through eventFilter.
    grid->installEventFilter(this);
    // No context menu: contextMenuRequested stays unconnected.
    connect(grid, &grid::DataGrid::rowDoubleClicked, this,
            [this](int, const QString&) { session::guarded([this] { satirCiftTiklandi(); }); });

    // A zero-margin vertical layout is made only when the page widget has none, so a layout set up
    // elsewhere is reused.
    if (!page->layout()) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
    }
    page->layout()->addWidget(grid);
    page->installEventFilter(this);

    // Returns 0 while the grid has no screen, and gridResize passes that value on to fitColumns.
    ekranGenisligi = [this] {
        const QScreen* screen = grid->screen();
        return screen ? screen->geometry().width() : 0;
    };

    // Without a connection no PageLoad is made, so showing the page loads nothing and yukleniyor()
    // stays false.
    if (ctx_.bagc) {
        session::PageLoad::Options o;
        if (ctx_.busyIndicator) o.busyIndicator = ctx_.busyIndicator(kind.busyName);
        o.table = table_;
        // detach opens an update block and attach closes it; attach checks isUpdating, so an
        // attach without a preceding detach makes no endUpdate call.
        o.grid.detach = [this] {
            grid->beginUpdate();
            grid->detach();
        };
        o.grid.attach = [this] {
            if (table_) grid->attach(table_);
            if (grid->isUpdating()) grid->endUpdate();
        };
        o.grid.setEnabled = [this](bool on) { grid->setEnabled(on); };
        o.finish = [this](bool hata) { yuklemeBitti(hata); };
        o.connectFlag = 0;
        load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(o));
    }
}

ProductListPage::~ProductListPage() = default;

// Only non-spontaneous Show events, the ones Qt sends when the application itself shows the page,
// start a load; spontaneous ones from the window system do not. No event is swallowed, because the
// base result is always returned.
bool ProductListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        session::guarded([this] { sayfaGosterildi(); });
    else if (watched == grid && event->type() == QEvent::Resize)
        session::guarded([this] { gridResize(); });
    return QObject::eventFilter(watched, event);
}

void ProductListPage::sayfaGosterildi() {
    // Nothing happens without a PageLoad, a table or a session record.
    if (!load_ || !table_ || !ctx_.sbilgi) return;
    if (load_->running()) return;  // the running load fills the page anyway
    // Read on the UI thread: the customer picker writes the session record here.
    const int carino = ctx_.sbilgi->CARINO();
    const int musteriTipi = ctx_.sbilgi->MusteriTipi();
    // Everything the background step needs is copied into the closure, so the work never reads the
    // page or the context.
    data::MemTable* table = table_;
    const bool campaign = kind_.sayfa == Tstokayarinti::Sayfa::KampanyaliUrunler;
    // The error slot is shared by the closure and callError_: the closure fills it and
    // yuklemeBitti reads it. Each new load replaces callError_ with a fresh slot.
    auto error = std::make_shared<std::exception_ptr>();
    callError_ = error;
    load_->start([carino, musteriTipi, table, campaign, error](remote::Connection& connection) {
        // An error of the call is not a connection failure: it is shown as it is, after the completion.
        try {
            if (campaign)
                KampanyalilarAl(connection, carino, musteriTipi, *table);
            else
                YenilerAl(connection, carino, *table);
        } catch (...) {
            *error = std::current_exception();
        }
        return false;
    });
}

void ProductListPage::yuklemeBitti(bool hata) {
    // The work has finished before its completion runs, so the error slot is settled.
    const std::exception_ptr error = callError_ ? *callError_ : nullptr;
    // The slot is cleared before anything here can throw, so the next load starts with no stale
    // error.
    callError_.reset();
    // The caption is set only when the load reported no failure and the call threw nothing; an
    // inactive table counts as 0 rows.
    if (!hata && !error && ctx_.setPageCaption && table_)
        ctx_.setPageCaption(kind_.pageName, urunSayfasiBasligi(kind_, table_->active() ? int(table_->rowCount()) : 0));
    // The grid is re-attached and enabled right after this; the widths follow the loaded rows then.
    QMetaObject::invokeMethod(this, [this] { session::guarded([this] { gridResize(); }); }, Qt::QueuedConnection);
    // Rethrown last, after the caption and the queued fit are done, so an error does not skip
    // them.
    if (error) std::rethrow_exception(error);  // shown once the completion has run
}

void ProductListPage::gridResize() {
    // For kinds with resizeOnlyWhileEnabled, a disabled grid is left unfitted.
    if (kind_.resizeOnlyWhileEnabled && !grid->isEnabled()) return;
    grid->fitColumns(ekranGenisligi ? ekranGenisligi() : 0);
}

void ProductListPage::satirCiftTiklandi() {
    // With no focused row, for instance on an empty list, nothing happens.
    if (!grid->hasFocusedRow()) return;
    // The item number comes from the hidden STOK_STOKNO column of the focused row, converted to an
    // integer.
    const int stokno = static_cast<int>(data::cellToInteger(grid->focusedValue(QStringLiteral("STOK_STOKNO"))));
    sepeteEkleVeyaDegistir(ctx_, kind_.sayfa, stokno);
}

void ProductListPage::musteriTipiUygula(int tip) {
    // Types 1 and 2 turn the grid's staff mode on, and any other type turns it off.
    grid->setStaffMode(tip == 1 || tip == 2);
    // Only the new-items page toggles K and KAMPFIYAT; the campaign page keeps its columns for
    // every type.
    if (kind_.sayfa == Tstokayarinti::Sayfa::YeniUrunler) {
        // Customers without campaigns never see the campaign columns, not even in the chooser.
        const bool campaigns = tip != 4;
        for (const char* f : {"K", "KAMPFIYAT"}) {
            grid->setColumnVisible(QString::fromLatin1(f), campaigns);
            grid->setColumnOffered(QString::fromLatin1(f), campaigns);
        }
    }
    // The visible column set may have changed, so the widths are refitted.
    gridResize();
}

void sepeteEkleVeyaDegistir(session::MainContext& ctx, Tstokayarinti::Sayfa sayfa, int stokno) {
    data::MemTable* table = ctx.table ? ctx.table(sayfaTablosu(sayfa)) : nullptr;
    // Returns silently when the page's table is missing or has no row with that STOK_STOKNO.
    if (!table || !table->locate("STOK_STOKNO", data::Cell(std::int64_t{stokno}))) return;
    data::MemTable* sepet = ctx.table ? ctx.table(QStringLiteral("sepet")) : nullptr;
    // An inactive cart is loaded first through SepetAl, so the duplicate check below sees its
    // lines.
    if (sepet && !sepet->active() && ctx.SepetAl) ctx.SepetAl();
    if (sepet && sepet->active() && sepet->hasField("STOKNO") &&
        sepet->locate("STOKNO", data::Cell(std::int64_t{stokno}))) {
        // Already in the cart: it is changed there, never added a second time.
        if (!ctx.openCartLineForStock || !ctx.openCartLineForStock(stokno))
            session::MesajGoster(QStringLiteral("Bu ürün sepetinizde zaten var. Miktarını veya fiyatını Sepet sayfasında "
                                                "satırı değiştirerek düzeltebilirsiniz."),
                                 session::MsgKind::Information, platform::kOk, session::MsgButton::OK);
        return;
    }
    // The cart load may have taken a while; the page's table is still on the item's row.
    StokAyrintiGoster(ctx, sayfa, stokno);
}

namespace {

// Returns null when the page widget is missing. The page object is a child of the widget, so Qt
// deletes it with the widget, and the QPointer turns the registered customer-type adapter into a
// no-op after that.
ProductListPage* install(session::MainContext& ctx, const ProductListKind& kind) {
    QWidget* page = ctx.page ? ctx.page(kind.pageName) : nullptr;
    if (!page) return nullptr;
    auto* p = new ProductListPage(ctx, page, kind);
    QPointer<ProductListPage> guard(p);
    ctx.customerTypeAdapters.push_back([guard](int tip) {
        if (guard) guard->musteriTipiUygula(tip);
    });
    return p;
}

}  // namespace

ProductListPage* installNewProductsPage(session::MainContext& ctx) {
    return install(ctx, yeniStoklar());
}

ProductListPage* installCampaignProductsPage(session::MainContext& ctx) {
    return install(ctx, kampanyaliStoklar());
}

}  // namespace catalogue
