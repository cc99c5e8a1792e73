/*
 * Builds the previous-orders page: a grid bound to the oncekiler table, a context menu with three
 * actions, and a PageLoad that refills the table from the server whenever the page is shown by the
 * program rather than by the window system. During a load PageLoad is given hooks that detach the
 * grid inside a batched update, rebind it afterwards and switch it on or off. The grid's double
 * click and the first menu action both open the focused order's detail window, and both refuse to
 * act while a load is running. Every slot runs inside guarded.
 */
#include "cart/PreviousOrdersPage.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "cart/Tayrinti_siparis.h"
#include "cart/Tbakiyesiparisler.h"
#include "cart/Ttumsiparisler.h"
#include "grid/DataGrid.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/PageLoad.h"
#include "session/Utilities.h"

namespace cart {

using session::guarded;

namespace {

// Each Def becomes one GridColumn in display order. The kind defaults to Text, so only the two
// note columns have to name MultiLine.
QVector<grid::GridColumn> oncekiKolonlari() {
    using grid::Visibility;
    struct Def {
        const char* field;
        const char* caption;
        Visibility v;
        grid::CellKind kind = grid::CellKind::Text;
    };
    const Visibility S = Visibility::Shown, O = Visibility::HiddenOffered, N = Visibility::Never;
    const Def defs[] = {
        {"CARINO", "", N},           {"IDNO", "Sipariş No", S},     {"TARIH", "Tarih", S},
        {"KUR", "Kur", N},           {"KURTL", "Kur TL", N},        {"VERENIDNO", "", N},
        {"KARGO", "Kargo Türü", S},  {"TESLIM", "Teslim", S},       {"VEREN", "Veren", S},
        {"CARIKOD", "Cari Kod", O},  {"CARIADI", "Cari Adı", O},    {"VERGI", "Vergi Tutarı", S},
        {"NETTUTAR", "Net Tutar", S}, {"TUTAR", "Tutar", S},        {"DURUM", "Durum", S},
        {"KARGOADI", "Kargo Adı", S},
        {"VERENINNOTU", "Verenin Notu", S, grid::CellKind::MultiLine},
        {"ALANNOTU", "Alanın Notu", S, grid::CellKind::MultiLine},
    };
    QVector<grid::GridColumn> cols;
    for (const Def& d : defs) {
        grid::GridColumn c;
        c.field = QLatin1String(d.field);
        // The captions hold Turkish letters from the UTF-8 source and so are decoded with
        // fromUtf8, while the field names are plain ASCII and go through QLatin1String.
        c.caption = QString::fromUtf8(d.caption);
        c.visibility = d.v;
        c.kind = d.kind;
        cols << c;
    }
    return cols;
}

}  // namespace

// Reuses the page's layout when it is already a QVBoxLayout and otherwise gives the page a new
// one. The grid is added with stretch 1 so it takes the space left. The page is the QObject
// parent, so this object is destroyed with it.
PreviousOrdersPage::PreviousOrdersPage(session::MainContext& ctx, QWidget* page, data::MemTable* oncekiler)
    : QObject(page), ctx_(ctx), page_(page), oncekiler_(oncekiler) {
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) layout = new QVBoxLayout(page);

    cxGrid3 = new grid::DataGrid(page);
    cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3->setAccessibleName(QStringLiteral("Önceki Siparişler"));
    cxGrid3->view()->setAccessibleName(QStringLiteral("Önceki Siparişler"));
    cxGrid3->setColumns(oncekiKolonlari());
    cxGrid3->setGridStyle(grid::listStyle(QStringLiteral("Tahoma"), 12));
    cxGrid3->setRowHeight(40);
    cxGrid3->setHeaderHeight(40);
    cxGrid3->setFilterButtonsVisible(true);
    cxGrid3->setDisplayLocale(QLocale());
    // Binding the table here lets the grid show whatever rows the table already holds before the
    // first load.
    cxGrid3->attach(oncekiler_);
    layout->addWidget(cxGrid3, 1);

    poponceki = new QMenu(cxGrid3);
    poponceki->setObjectName(QStringLiteral("poponceki"));
    S1 = poponceki->addAction(QStringLiteral("Siparişi İncele"));
    S1->setObjectName(QStringLiteral("S1"));
    poponceki->addSeparator();
    SipariBakiyeleriniz1 = poponceki->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    SipariBakiyeleriniz1->setObjectName(QStringLiteral("SipariBakiyeleriniz1"));
    poponceki->addSeparator();
    T1 = poponceki->addAction(QStringLiteral("Tüm Siparişler"));
    T1->setObjectName(QStringLiteral("T1"));
    connect(S1, &QAction::triggered, this, [this] { guarded([this] { S1Click(); }); });
    connect(SipariBakiyeleriniz1, &QAction::triggered, this, [this] { guarded([this] { SipariBakiyeleriniz1Click(); }); });
    connect(T1, &QAction::triggered, this, [this] { guarded([this] { T1Click(); }); });
    // The menu opens only while the grid is enabled, so after the setEnabled hook has switched it
    // off none of the three actions can be reached from it.
    connect(cxGrid3, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& pos) {
        if (cxGrid3->isEnabled()) poponceki->popup(pos);
    });
    connect(cxGrid3, &grid::DataGrid::rowDoubleClicked, this,
            [this](int, const QString&) { guarded([this] { cxGridDBTableView2DblClick(); }); });

    session::PageLoad::Options options;
    // busyIndicator is optional in the context; when it is absent the options keep their default
    // indicator.
    if (ctx_.busyIndicator) options.busyIndicator = ctx_.busyIndicator(QStringLiteral("gifoncekiler"));
    options.table = oncekiler_;
    // beginUpdate is paired with the endUpdate in attach, so the grid is kept from redrawing
    // against a table that is being refilled. The two hooks must run as a pair.
    options.grid.detach = [this] {
        cxGrid3->beginUpdate();
        cxGrid3->detach();
    };
    options.grid.attach = [this] {
        cxGrid3->attach(oncekiler_);
        cxGrid3->endUpdate();
        // Columns are sized only after endUpdate, so the best fit measures the freshly loaded
        // rows.
        sizeColumns();
    };
    options.grid.setEnabled = [this](bool on) { cxGrid3->setEnabled(on); };
    options.connectFlag = 0;  // the page shows "Bağlantı Kurulamıyor ..." itself
    load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(options));
    // Filtering the page's own events is what lets eventFilter see its Show event.
    page->installEventFilter(this);
}

PreviousOrdersPage::~PreviousOrdersPage() = default;

bool PreviousOrdersPage::loading() const { return load_->running(); }

bool PreviousOrdersPage::eventFilter(QObject* watched, QEvent* event) {
    // A tab change shows the page; the main window coming back from minimised does not reload.
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        guarded([this] { soncekiShow(); });
    // The event is always passed on, so the filter never consumes it.
    return QObject::eventFilter(watched, event);
}

void PreviousOrdersPage::soncekiShow() {
    // The customer number and the table pointer are copied into the callback, so a load uses the
    // customer that was current when the page was shown.
    const int carino = ctx_.sbilgi->CARINO();
    data::MemTable* table = oncekiler_;
    load_->start([carino, table](remote::Connection& connection) {
        remote::TServerMethods1Client proxy(connection);
        const wire::Table* rows = proxy.last().OncekiSiparisler(carino);
        // When OncekiSiparisler gives no table, the callback returns true and the table keeps its
        // old rows. Otherwise it returns false after the rows are loaded and their number formats
        // are set.
        if (!rows) return true;
        table->load(*rows);
        session::SayiBicimiAyarla(*table);
        return false;
    });
}

void PreviousOrdersPage::sizeColumns() {
    // bestFit sizes every column to its content. The two multi-line note columns are then pinned
    // at 200 so that a long note cannot widen them past that.
    cxGrid3->bestFit();
    cxGrid3->setColumnWidth(QStringLiteral("VERENINNOTU"), 200);
    cxGrid3->setColumnWidth(QStringLiteral("ALANNOTU"), 200);
}

void PreviousOrdersPage::S1Click() {
    // While a load runs, or when no row is focused, nothing happens, so IDNO is never read from a
    // table being refilled or from an empty grid.
    if (loading() || !cxGrid3->hasFocusedRow()) return;
    const int idno = static_cast<int>(data::cellToInteger(cxGrid3->focusedValue(QStringLiteral("IDNO"))));
    Tayrinti_siparis::SiparisiAc(ctx_, idno);
}

// A double click goes through S1Click and so gets the same loading and focus guards.
void PreviousOrdersPage::cxGridDBTableView2DblClick() { S1Click(); }

void PreviousOrdersPage::SipariBakiyeleriniz1Click() { BakiyeSiparisleriAc(ctx_); }

void PreviousOrdersPage::T1Click() { TumSiparisleriAc(ctx_, 0); }

}  // namespace cart
