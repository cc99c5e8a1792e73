/*
 * Builds the customer statement grid and its context menu into an existing page widget, and
 * reloads the table EKSTRE each time the application shows that page. A PageLoad gets callbacks to
 * detach, re-attach and enable the grid, the step EkstreAl that fetches the rows over a
 * connection, and finishLoad. finishLoad trims the dates to whole days, computes the running
 * balance, applies the number format and queues a column fit. The menu item "Hareket İncele" and a
 * row double click both go through H1Click, which opens the focused line's invoice or collection
 * window.
 */
#include "account/CariEkstrePage.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "account/CariEkstreRules.h"
#include "account/Tayrinti_fatura.h"
#include "account/Tayrinti_tahsilat.h"
#include "data/MemTable.h"
#include "data/NumberFormat.h"
#include "grid/DataGrid.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/PageLoad.h"
#include "session/Utilities.h"

namespace account {

using session::guarded;

// The hidden CARINO and IDNO columns stay in the grid so that H1Click can read IDNO from the
// focused row, even though the user never sees it.
QVector<grid::GridColumn> ekstreKolonlari() {
    using grid::GridColumn;
    using grid::Visibility;
    struct Def {
        const char* field;
        const char* caption;
        int weight;  // share of the grid's width
        Qt::Alignment alignment;
        Visibility visibility;
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Def defs[] = {
        {"CARINO", "", 5, left, Visibility::Never},
        {"TARIH", "Tarih", 9, left, Visibility::Shown},
        {"TURADI", "Tür Adı", 14, left, Visibility::Shown},
        {"EVRAK", "Evrak No", 10, left, Visibility::Shown},
        {"BORC", "Borç", 8, right, Visibility::Shown},
        {"ALACAK", "Alacak", 8, right, Visibility::Shown},
        {"KUR", "Kur", 5, left, Visibility::Shown},
        {"BAKIYE", "Bakiye", 8, right, Visibility::Shown},
        {"D", "D", 3, Qt::AlignCenter, Visibility::Shown},
        {"IDNO", "", 5, left, Visibility::Never},
        {"ACIKLAMA", "Açıklama", 20, left, Visibility::Shown},
    };
    QVector<GridColumn> cols;
    for (const Def& d : defs) {
        GridColumn c;
        // Field names are ASCII and go through Latin-1, but the captions contain Turkish letters
        // and must be read as UTF-8.
        c.field = QString::fromLatin1(d.field);
        c.caption = QString::fromUtf8(d.caption);
        c.weight = d.weight;
        c.alignment = d.alignment;
        c.visibility = d.visibility;
        cols.push_back(c);
    }
    return cols;
}

CariEkstrePage::CariEkstrePage(session::MainContext& ctx, QWidget* page, data::MemTable* ekstre)
    : QObject(page), ctx_(ctx), page_(page), ekstre_(ekstre) {
    setObjectName(QStringLiteral("cariEkstreSayfasi"));
    build(page);

    session::PageLoad::Options options;
    // The busy indicator is optional. Without the context's factory, the load runs with no
    // indicator.
    if (ctx_.busyIndicator) options.busyIndicator = ctx_.busyIndicator(QStringLiteral("gifekstre"));
    options.table = ekstre_;
    // beginUpdate here pairs with the endUpdate in attach. The isUpdating check there keeps an
    // attach without a prior detach from ending an update that was never begun.
    options.grid.detach = [this] {
        cxGrid5->beginUpdate();
        cxGrid5->detach();
    };
    options.grid.attach = [this] {
        cxGrid5->attach(ekstre_);
        if (cxGrid5->isUpdating()) cxGrid5->endUpdate();
    };
    options.grid.setEnabled = [this](bool on) { cxGrid5->setEnabled(on); };
    options.finish = [this](bool failed) { finishLoad(failed); };
    options.connectFlag = 0;  // the failure message comes from the page load
    // ctx_.bagc is dereferenced unchecked; installCariEkstre builds the page only when it is set.
    load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(options));
}

CariEkstrePage::~CariEkstrePage() = default;

// An existing layout on the page is reused, so the grid is appended after any widgets already
// there.
void CariEkstrePage::build(QWidget* page) {
    auto* layout = page->layout();
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    cxGrid5 = new grid::DataGrid(page);
    cxGrid5->setObjectName(QStringLiteral("cxGrid5"));
    cxGrid5->setAccessibleName(QStringLiteral("Cari Ekstre"));
    cxGrid5->view()->setObjectName(QStringLiteral("cxGridDBTableView4"));
    cxGrid5->view()->setAccessibleName(QStringLiteral("Cari Ekstre"));
    cxGrid5->setColumns(ekstreKolonlari());
    grid::GridStyle style = grid::listStyle(QStringLiteral("Arial"), 13);
    style.headerHeight = 40;
    style.rowHeight = 40;
    cxGrid5->setGridStyle(style);
    cxGrid5->setSortingEnabled(false);
    cxGrid5->setDisplayLocale(QLocale());
    // kAmountFormat is passed with its explicit size because it is a view, not a null-terminated
    // string.
    const QString amount = QString::fromLatin1(data::kAmountFormat.data(), int(data::kAmountFormat.size()));
    cxGrid5->addFooter(QStringLiteral("BORC"), grid::Aggregate::Sum, amount);
    cxGrid5->addFooter(QStringLiteral("ALACAK"), grid::Aggregate::Sum, amount);
    // Resizing the grid refits the columns; the page's own filter is installed at the end of
    // build.
    cxGrid5->installEventFilter(this);
    // A null table leaves the grid unattached, though installCariEkstre never passes one.
    if (ekstre_) cxGrid5->attach(ekstre_);
    layout->addWidget(cxGrid5);

    popekstre = new QMenu(cxGrid5);
    popekstre->setObjectName(QStringLiteral("popekstre"));
    H1 = popekstre->addAction(QStringLiteral("Hareket İncele"));
    H1->setObjectName(QStringLiteral("H1"));
    connect(H1, &QAction::triggered, this, [this] { guarded([this] { H1Click(); }); });
    // The menu opens only while the grid is enabled. This keeps "Hareket İncele" out of reach
    // while a load has the grid disabled.
    connect(cxGrid5, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& pos) {
        if (cxGrid5->isEnabled()) popekstre->popup(pos);
    });
    connect(cxGrid5, &grid::DataGrid::rowDoubleClicked, this,
            [this](int, const QString&) { guarded([this] { cxGridDBTableView4DblClick(); }); });

    page->installEventFilter(this);
}

// Only a show that the application causes starts a load. A window-system show, such as restoring a
// minimised window, does not refetch the statement.
bool CariEkstrePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        guarded([this] { sccariekstreShow(); });
    else if (watched == cxGrid5 && event->type() == QEvent::Resize)
        cxGrid5Resize();
    return QObject::eventFilter(watched, event);
}

bool CariEkstrePage::loading() const { return load_->running(); }

void CariEkstrePage::sccariekstreShow() {
    // Without a table or customer info, showing the page does nothing and the grid keeps its old
    // rows.
    if (!ekstre_ || !ctx_.sbilgi) return;
    const int carino = ctx_.sbilgi->CARINO();
    // The lambda captures the customer number and the table pointer by value. The load step then
    // never reaches through the page object.
    data::MemTable* ekstre = ekstre_;
    load_->start([carino, ekstre](remote::Connection& c) { return EkstreAl(c, carino, *ekstre); });
}

// The result is inverted: false means the statement was loaded and true means it failed. Every
// exception from the proxy or loadTable is swallowed into true.
bool CariEkstrePage::EkstreAl(remote::Connection& connection, int carino, data::MemTable& ekstre) {
    try {
        remote::TServerMethods1Client proxy(connection);
        remote::loadTable(ekstre, proxy.last().CariEkstreVer(carino));
        return false;
    } catch (...) {
        return true;
    }
}

// The failure flag is ignored. The three passes run either way, and each returns early on a closed
// or empty table. Dates are trimmed before the balance is computed, and the number format comes
// last.
void CariEkstrePage::finishLoad(bool) {
    EkstreTarihleriGunOlarak(*ekstre_);
    EkstreBakiyeHesapla(*ekstre_);
    session::SayiBicimiAyarla(*ekstre_);
    // The grid is re-attached and enabled right after this; the widths follow then.
    QMetaObject::invokeMethod(this, [this] { cxGrid5Resize(); }, Qt::QueuedConnection);
}

// The main window's column rule: by weight on wide screens, else fitted to the contents.
void CariEkstrePage::cxGrid5Resize() {
    // A disabled grid, as during a load, is not refitted; finishLoad's queued call refits it once
    // it is enabled again.
    if (!cxGrid5->isEnabled()) return;
    const QScreen* screen = cxGrid5->screen();
    // With no screen the width passed is 0, and fitColumns chooses its rule from that width.
    cxGrid5->fitColumns(screen ? screen->geometry().width() : 0);
}

void CariEkstrePage::H1Click() {
    // This is ignored while a load is running, since the rows may be replaced, and when no row has
    // focus.
    if (loading() || !cxGrid5->hasFocusedRow()) return;
    const QString turAdi = QString::fromStdString(data::cellToString(cxGrid5->focusedValue(QStringLiteral("TURADI"))));
    const int idno = static_cast<int>(data::cellToInteger(cxGrid5->focusedValue(QStringLiteral("IDNO"))));
    // For example, a TURADI of "Tahsilat" opens the collection window, and any name containing
    // "Fatura" opens the invoice window, both with the row's IDNO. Any other type does nothing.
    switch (EvrakTuruBul(turAdi)) {
        case FaturaEvraki:
            FaturaAc(ctx_, idno);
            break;
        case TahsilatEvraki:
            TahsilatAc(ctx_, idno);
            break;
        default:
            break;
    }
}

// A double click takes the same path and the same guards as the menu item.
void CariEkstrePage::cxGridDBTableView4DblClick() { H1Click(); }

}  // namespace account
