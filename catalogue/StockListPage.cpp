/*
 * Runs the stock search page: the main window's search box and two speed buttons start and clear a
 * server search whose result fills the stok table shown in one DataGrid. A search goes from
 * aramaBaslat through a PageLoad that runs StokListesiAl in the background on a copy of the
 * session record, and ends in aramaBitti, which re-enables the box, reattaches the grid, sets the
 * caption and rearranges the columns. StokKolonlariDuzenle picks, by window width and customer
 * type, separate price columns or a single drawn price summary.
 */
#include "catalogue/StockListPage.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogue/StockListRules.h"
#include "catalogue/StokAyrinti.h"
#include "catalogue/Thareket_stok.h"
#include "data/MemTable.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "records/Records.h"

namespace catalogue {

namespace {
// The name of the page widget, used both to find it and to set its tab caption.
const QString kPage = QStringLiteral("sstoklistesi");
constexpr int kFiyatBilgisiKenar = 10;  // the price summary's inner margin left and right
}

StockListPage::StockListPage(session::MainContext& ctx, QWidget* page) : QObject(page), ctx_(ctx), page_(page) {
    setObjectName(QStringLiteral("stokListesiSayfasi"));
    stok_ = ctx_.table ? ctx_.table(QStringLiteral("stok")) : nullptr;

    cxGrid1 = new grid::DataGrid(page);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(QStringLiteral("Stok Listesi"));
    cxGrid1->view()->setAccessibleName(QStringLiteral("Stok Listesi"));
    cxGrid1->setColumns(stokKolonlari());
    grid::GridStyle style = grid::listStyle(QStringLiteral("Arial"), 13);
    style.evenRow = QColor(239, 239, 239);
    style.oddRow = Qt::white;
    style.focusedRow = QColor(210, 240, 249);
    style.focusedText = Qt::black;
    style.headerBackground = QColor(53, 64, 81);
    style.headerText = Qt::white;
    style.headerHeight = 40;
    // The wide height is only the starting value; StokKolonlariDuzenle sets the row height for the
    // current layout.
    style.rowHeight = kGenisSatirYuksekligi;
    cxGrid1->setGridStyle(style);
    cxGrid1->setFilterButtonsVisible(true);
    cxGrid1->setDisplayLocale(QLocale());  // the user's number format, as the detail dialog shows it
    cxGrid1->addFooter(QStringLiteral("OEM1"), grid::Aggregate::Count);
    // The price summary column is painted by FiyatBilgisiCustomDrawCell, and its text hook gives
    // the same four prices as trimmed text.
    cxGrid1->setCustomDrawHook(kFiyatBilgisi, &StockListPage::FiyatBilgisiCustomDrawCell);
    cxGrid1->setCustomTextHook(kFiyatBilgisi, [](const grid::RowValues& r) {
        return fiyatBilgisiYazisi(r.asFloat("LISTEFIYAT1"), r.asFloat("KAMPFIYAT"), r.asFloat("NETFIYAT"),
                                  r.asFloat("KDVDAHIL"))
            .trimmed();
    });
    if (stok_) cxGrid1->attach(stok_);
    cxGrid1->installEventFilter(this);

    if (!page->layout()) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
    }
    page->layout()->addWidget(cxGrid1);

    // The menu is a child of the grid and is deleted with it.
    popstok = new QMenu(cxGrid1);
    popstok->setObjectName(QStringLiteral("popstok"));
    S2 = popstok->addAction(QStringLiteral("Sepete Ekle"));
    S2->setObjectName(QStringLiteral("S2"));
    popstok->addSeparator();
    SiparisBakiyeleriniz1 = popstok->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    SiparisBakiyeleriniz1->setObjectName(QStringLiteral("SiparisBakiyeleriniz1"));
    popstok->addSeparator();
    S3 = popstok->addAction(QStringLiteral("Siparişleri Göster"));
    S3->setObjectName(QStringLiteral("S3"));
    popstok->addSeparator();
    StokHareketleri1 = popstok->addAction(QStringLiteral("Stok Hareketleri"));
    StokHareketleri1->setObjectName(QStringLiteral("StokHareketleri1"));
    connect(S2, &QAction::triggered, this, [this] { session::guarded([this] { S2Click(); }); });
    connect(S3, &QAction::triggered, this, [this] { session::guarded([this] { S3Click(); }); });
    connect(StokHareketleri1, &QAction::triggered, this,
            [this] { session::guarded([this] { StokHareketleri1Click(); }); });
    connect(cxGrid1, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& pos) { popstok->popup(pos); });
    connect(cxGrid1, &grid::DataGrid::rowDoubleClicked, this,
            [this] { session::guarded([this] { cxGrid1DBTableView1DblClick(); }); });

    // araedit, SpeedButton1 and SpeedButton2 belong to the main window, not to this page; each may
    // be null, and the handlers check for that.
    araedit = ctx_.searchBox ? ctx_.searchBox() : nullptr;
    if (ctx_.window) {
        SpeedButton1 = ctx_.window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
        SpeedButton2 = ctx_.window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
    }
    if (araedit) araedit->installEventFilter(this);
    if (SpeedButton1)
        connect(SpeedButton1, &QAbstractButton::clicked, this, [this] { session::guarded([this] { SpeedButton1Click(); }); });
    if (SpeedButton2)
        connect(SpeedButton2, &QAbstractButton::clicked, this, [this] { session::guarded([this] { SpeedButton2Click(); }); });

    if (ctx_.bagc) {
        session::PageLoad::Options o;
        if (ctx_.busyIndicator) o.busyIndicator = ctx_.busyIndicator(QStringLiteral("gifstokara"));
        o.table = stok_;
        // Clearing the filters here keeps new results from being hidden by a filter set on the
        // previous list. No attach callback is given, because aramaBitti reattaches the grid
        // itself.
        o.grid.detach = [this] {
            cxGrid1->beginUpdate();
            cxGrid1->detach();
            cxGrid1->clearFilters();
        };
        // The search box is disabled during a load, and several handlers treat a disabled box as a
        // search in progress.
        if (araedit) o.alsoDisabled.push_back(araedit.data());
        o.finish = [this](bool hata) { aramaBitti(hata); };
        o.connectFlag = 0;
        load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(o));
    }
    // Arranged once at start, by the window width and the customer type known at that moment.
    StokKolonlariDuzenle();
}

StockListPage::~StockListPage() = default;

// A type stored by musteriTipiUygula wins when it is non-negative; otherwise the session record's
// type is used, or 0 without a record.
int StockListPage::musteriTipi() const {
    if (musteriTipi_ >= 0) return musteriTipi_;
    return ctx_.sbilgi ? ctx_.sbilgi->MusteriTipi() : 0;
}

void StockListPage::setCaption(const QString& caption) {
    if (ctx_.setPageCaption) ctx_.setPageCaption(kPage, caption);
}

void StockListPage::sayfayiGoster() {
    // Walks up from the page. The first QTabWidget selects the page and ends the walk. A
    // QStackedWidget whose parent is a tab widget is skipped, because the tab widget above handles
    // it; other stacks switch only when the page is their direct child.
    for (QWidget* w = page_ ? page_->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            if (tabs->currentWidget() != page_) tabs->setCurrentWidget(page_);
            return;
        }
        if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            if (qobject_cast<QTabWidget*>(stack->parentWidget())) continue;
            if (stack->currentWidget() != page_ && stack->indexOf(page_) >= 0) stack->setCurrentWidget(page_);
        }
    }
}

bool StockListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == araedit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter is always consumed and starts the search.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            session::guarded([this] { araeditKeyPress(QChar(13)); });
            return true;
        }
        // A single typed character without Ctrl or Alt is swallowed only when araeditKeyPress
        // returns true, that is, when it inserted a replacement.
        if (k->text().size() == 1 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return araeditKeyPress(k->text().at(0));
    } else if (watched == cxGrid1 && event->type() == QEvent::Resize) {
        cxGrid1Resize();
    }
    return QObject::eventFilter(watched, event);
}

bool StockListPage::araeditKeyPress(QChar key) {
    if (key == QChar(13)) {
        aramaBaslat();
        return true;
    }
    if (!araedit || !key.isPrint()) return false;
    const QChar mapped = aramaKarakteri(key);
    // When aramaKarakteri leaves the character unchanged, the edit handles the key itself;
    // otherwise the mapped character is inserted and the original key is dropped.
    if (mapped == key) return false;
    araedit->insert(QString(mapped));
    return true;
}

void StockListPage::aramaBaslat() {
    // A second start while a search runs is ignored.
    if (!araedit || aramaSuruyor()) return;
    // The page is brought forward first, so a warning or the results appear over it.
    sayfayiGoster();
    const QString kod = araedit->text();
    if (!aramaMetniYeterli(kod)) {
        session::MesajGoster(kisaAramaUyarisi(), session::MsgKind::Warning, platform::kOk, session::MsgButton::OK);
        return;
    }
    if (!load_ || !stok_ || !ctx_.sbilgi) return;
    // The session record is copied, so the background call does not read the live record, which
    // the UI thread may change.
    std::shared_ptr<TSonucBilgisi> bilgi = session::sessionCopy(ctx_.sbilgi);
    data::MemTable* stok = stok_;
    load_->start([kod, bilgi, stok](remote::Connection& c) { return StokListesiAl(c, kod, *bilgi, *stok); });
}

bool StockListPage::StokListesiAl(remote::Connection& connection, const QString& kod, const TSonucBilgisi& bilgi,
                                  data::MemTable& stok) {
    // Returns true when the call or the load throws, or when the result has no IND1 field; number
    // formatting runs only on a result that has that field.
    try {
        remote::TServerMethods1Client proxy(connection);
        remote::loadTable(stok, proxy.last().StokAraGetirTarvo(kod, session::sessionCopy(bilgi)));
        if (!stok.hasField("IND1")) return true;
        session::SayiBicimiAyarla(stok);
        return false;
    } catch (...) {
        return true;
    }
}

void StockListPage::aramaBitti(bool hata) {
    // The order matters: attach comes before endUpdate so that the update block opened by the
    // detach step is closed, and the focus returns to the box with its text selected for the next
    // search.
    if (araedit) araedit->setEnabled(true);
    if (stok_) cxGrid1->attach(stok_);
    if (cxGrid1->isUpdating()) cxGrid1->endUpdate();
    if (araedit) {
        araedit->selectAll();
        araedit->setFocus();
    }
    if (ctx_.busyIndicator)
        if (QWidget* busy = ctx_.busyIndicator(QStringLiteral("gifstokara"))) busy->setVisible(false);
    // On failure the old rows are emptied and the caption shows no count. On success the count is
    // shown and the columns are rearranged, since the price summary's size depends on the loaded
    // rows.
    if (hata) {
        if (stok_ && stok_->active()) stok_->emptyDataSet();
        setCaption(stokListesiBasligi());
    } else {
        setCaption(stokListesiBasligi(stok_ ? static_cast<int>(stok_->rowCount()) : 0));
        StokKolonlariDuzenle();
    }
}

void StockListPage::SpeedButton2Click() {
    // Ignored while the box is disabled, that is, while a search runs.
    if (araedit && araedit->isEnabled()) aramaBaslat();
}

void StockListPage::SpeedButton1Click() {
    // Empties the table and the filters and puts the focus in an empty search box; it is ignored
    // during a search.
    if (!araedit || !araedit->isEnabled()) return;
    if (stok_ && stok_->active()) {
        stok_->emptyDataSet();
        setCaption(stokListesiBasligi());
    }
    sayfayiGoster();
    cxGrid1->clearFilters();
    araedit->clear();
    araedit->selectAll();
    araedit->setFocus();
}

void StockListPage::listeyiBosalt() {
    if (stok_ && stok_->active()) stok_->emptyDataSet();
    // Unlike SpeedButton1Click, this gives the caption an explicit count of 0.
    setCaption(stokListesiBasligi(0));
    sayfayiGoster();
    if (araedit) araedit->setFocus();
}

void StockListPage::StokKolonlariDuzenle() {
    cxGrid1->beginUpdate();
    // The window width, or the grid's own width when there is no window, decides the layout
    // through genisDuzen.
    const int windowWidth = ctx_.window ? ctx_.window->width() : cxGrid1->width();
    const bool wide = genisDuzen(windowWidth);
    for (const char* f : {"LISTEFIYAT1", "NETFIYAT", "KDVDAHIL"}) cxGrid1->setColumnVisible(QString::fromLatin1(f), wide);
    // KAMPFIYAT also needs a customer type other than 4.
    cxGrid1->setColumnVisible(QStringLiteral("KAMPFIYAT"), wide && musteriTipi() != 4);
    cxGrid1->setColumnVisible(kFiyatBilgisi, !wide);
    cxGrid1->setRowHeight(wide ? kGenisSatirYuksekligi : kDarSatirYuksekligi);
    // The widths are first fitted by weight; the narrow layout then sets OEM1 to OEM3 to 80 pixels
    // and sizes the summary column and the rows from fiyatBilgisiBoyutu.
    cxGrid1->fitByWeight(cxGrid1->width());
    if (!wide) {
        for (const char* f : {"OEM1", "OEM2", "OEM3"}) cxGrid1->setColumnWidth(QString::fromLatin1(f), 80);
        const QSize price = fiyatBilgisiBoyutu();
        cxGrid1->setColumnWidth(kFiyatBilgisi, price.width());
        cxGrid1->setRowHeight(price.height());
    }
    cxGrid1->endUpdate();
}

QSize StockListPage::fiyatBilgisiBoyutu() const {
    // At least the layout's 150 x 100; more when a line of the summary or its line count needs it,
    // so no price is clipped or wrapped.
    const QFontMetrics fm(cxGrid1->view()->font());
    // Every loaded row is scanned. Each line needs its advance plus 2 * 10 of margin plus 4, so a
    // 140-pixel line needs 164, which is above the starting 150. For the height, 3 lines at a
    // 16-pixel spacing give 3 * 16 + 8 = 56, unless kDarSatirYuksekligi is larger.
    int width = 150;
    int lines = 3;
    const int rows = stok_ && stok_->active() ? static_cast<int>(stok_->rowCount()) : 0;
    for (int r = 0; r < rows; ++r) {
        const grid::RowValues row(stok_, r);
        QString text = fiyatBilgisiYazisi(row.asFloat("LISTEFIYAT1"), row.asFloat("KAMPFIYAT"), row.asFloat("NETFIYAT"),
                                          row.asFloat("KDVDAHIL"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList parts = text.trimmed().split(QLatin1Char('\n'));
        lines = std::max(lines, static_cast<int>(parts.size()));
        for (const QString& line : parts) width = std::max(width, fm.horizontalAdvance(line) + 2 * kFiyatBilgisiKenar + 4);
    }
    return {width, std::max(kDarSatirYuksekligi, lines * fm.lineSpacing() + 8)};
}

void StockListPage::cxGrid1Resize() {
    if (araedit && !araedit->isEnabled()) return;
    StokKolonlariDuzenle();
}

void StockListPage::FiyatBilgisiCustomDrawCell(QPainter* painter, const QRect& rect, const grid::RowValues& row,
                                              const QStyleOptionViewItem& option) {
    QString text = fiyatBilgisiYazisi(row.asFloat("LISTEFIYAT1"), row.asFloat("KAMPFIYAT"), row.asFloat("NETFIYAT"),
                                      row.asFloat("KDVDAHIL"));
    // The background is filled first, so the focused and alternating row colours still show under
    // the text.
    painter->fillRect(rect, option.backgroundBrush);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One trailing newline is dropped, so an empty last line does not push the vertical centring
    // up.
    if (text.endsWith(u'\n')) text.chop(1);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(rect.adjusted(kFiyatBilgisiKenar, 0, -kFiyatBilgisiKenar, 0),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

int StockListPage::focusedStokNo() const {
    // -1 means no focused row, and every caller stops on it.
    if (!cxGrid1->hasFocusedRow()) return -1;
    return static_cast<int>(data::cellToInteger(cxGrid1->focusedValue(QStringLiteral("STOK_STOKNO"))));
}

void StockListPage::cxGrid1DBTableView1DblClick() {
    const int stokno = focusedStokNo();
    if (stokno < 0 || !stok_) return;
    // The item's row is made current in stok_ before the cart check, the same order that
    // sepeteEkleVeyaDegistir follows.
    stok_->locate("STOK_STOKNO", data::Cell(std::int64_t{stokno}));
    data::MemTable* sepet = ctx_.table ? ctx_.table(QStringLiteral("sepet")) : nullptr;
    // An inactive cart is loaded first through SepetAl, so the duplicate check sees its lines.
    if (sepet && !sepet->active() && ctx_.SepetAl) ctx_.SepetAl();
    if (sepet && sepet->active() && sepet->hasField("STOKNO") &&
        sepet->locate("STOKNO", data::Cell(std::int64_t{stokno}))) {
        // Already in the cart: it is changed there, never added a second time.
        if (!ctx_.openCartLineForStock || !ctx_.openCartLineForStock(stokno))
            session::MesajGoster(QStringLiteral("Bu ürün sepetinizde zaten var. Miktarını veya fiyatını Sepet sayfasında "
                                                "satırı değiştirerek düzeltebilirsiniz."),
                                 session::MsgKind::Information, platform::kOk, session::MsgButton::OK);
        return;
    }
    StokAyrintiGoster(ctx_, Tstokayarinti::Sayfa::StokListesi, stokno);
}

void StockListPage::S2Click() {
    // The menu's add-to-cart entry runs exactly the double-click path.
    cxGrid1DBTableView1DblClick();
}

void StockListPage::S3Click() {
    const int stokno = focusedStokNo();
    if (stokno < 0) return;
    // Does nothing when the context has no order-lines handler.
    if (ctx_.showOrderLinesOfStock) ctx_.showOrderLinesOfStock(stokno);
}

void StockListPage::StokHareketleri1Click() {
    const int stokno = focusedStokNo();
    if (stokno < 0) return;
    StokHareketleriGoster(ctx_, stokno);
}

void StockListPage::musteriTipiUygula(int tip) {
    // Stored so that later rearrangements use this type instead of the session record's.
    musteriTipi_ = tip;
    cxGrid1->setStaffMode(tip == 1 || tip == 2);
    // Customers without campaigns never see the campaign columns, not even in the chooser.
    const bool campaigns = tip != 4;
    // Only K's visibility is set here; KAMPFIYAT's comes from StokKolonlariDuzenle, which also
    // hides it for type 4.
    cxGrid1->setColumnVisible(QStringLiteral("K"), campaigns);
    for (const char* f : {"K", "KAMPFIYAT"}) cxGrid1->setColumnOffered(QString::fromLatin1(f), campaigns);
    StokKolonlariDuzenle();
}

StockListPage* installStockList(session::MainContext& ctx) {
    // Returns null when the page widget is missing.
    QWidget* page = ctx.page ? ctx.page(kPage) : nullptr;
    if (!page) return nullptr;
    auto* p = new StockListPage(ctx, page);
    QPointer<StockListPage> guard(p);
    ctx.customerTypeAdapters.push_back([guard](int tip) {
        if (guard) guard->musteriTipiUygula(tip);
    });
    // startSearch is ignored when the page is gone, has no box, or a search is running; otherwise
    // it fills the box and takes the same path as SpeedButton2.
    ctx.startSearch = [guard](const QString& text) {
        if (!guard || !guard->araedit) return;
        if (!guard->araedit->isEnabled()) return;
        guard->araedit->setText(text);
        guard->SpeedButton2Click();
    };
    ctx.clearStockList = [guard] {
        if (guard) guard->listeyiBosalt();
    };
    return p;
}

}  // namespace catalogue
