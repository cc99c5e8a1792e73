/*
 * Shows one stock item's movements in a modal dialog. StokHareketleriGoster fetches the movement
 * table with StokHareketVer over a clone of the main connection and builds the dialog through Ac.
 * Ac loads the table into the dialog's own har table and only then attaches it to the grid. The
 * dialog runs only after the server call has returned a table, and a failure shows an error box
 * instead. hareketKolonlari fixes the set of columns and their pixel widths; the dialog has just
 * the grid and a close button.
 */
#include "catalogue/Thareket_stok.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>

#include "session/ModalRunner.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "records/Records.h"
#include "platform/WindowFit.h"

namespace catalogue {

// Columns get fixed pixel widths rather than weights; those not shown at first can still be
// offered to the user.
QVector<grid::GridColumn> hareketKolonlari() {
    using V = grid::Visibility;
    struct Def {
        const char* field;
        int width;
        bool shown;
    };
    // The order here is the grid's column order; shown false makes a column start hidden but
    // offered, shown true makes it visible.
    const Def defs[] = {
        {"BARKOD", 354, false},       {"TARIH", 89, true},         {"TURU", 171, true},
        {"EVRAKSERI", 97, true},      {"EVRAKSIRA", 124, true},    {"MIKTAR", 96, true},
        {"TLBIRIMFIYAT", 130, true},  {"TLVERGI", 88, true},       {"TLTUTAR", 128, true},
        {"INDIRIM1", 79, false},      {"INDIRIM2", 74, false},     {"INDIRIM3", 74, false},
        {"INDIRIM4", 74, false},      {"INDIRIM5", 74, false},     {"INDIRIM6", 74, false},
        {"INDIRIM7", 74, false},      {"INDIRIM8", 74, false},     {"TOPLAMINDIRIM", 146, true},
        {"MASRAF1", 74, false},       {"MASRAF2", 74, false},      {"TOPLAMMASRAF", 74, false},
        {"NETBIRIMFIYAT", 169, true}, {"NETTLTUTAR", 126, true},   {"VADE", 62, false},
        {"STOKCARIKOD", 214, false},  {"KDVDAHILBIRIMFIYAT", 184, true}, {"KDVDAHILTUTAR", 163, true},
        {"SATICI", 354, false},
    };
    QVector<grid::GridColumn> cols;
    for (const Def& d : defs) {
        grid::GridColumn c;
        c.field = QString::fromLatin1(d.field);
        c.visibility = d.shown ? V::Shown : V::HiddenOffered;
        c.fixedWidth = d.width;
        cols.push_back(c);
    }
    return cols;
}

Thareket_stok::Thareket_stok(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("hareket_stok"));
    setWindowTitle(QStringLiteral("Stok Hareketleri"));
    resize(1857, 619);
    platform::keepOnScreen(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    cxGrid1 = new grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(QStringLiteral("Stok Hareketleri"));
    cxGrid1->view()->setAccessibleName(QStringLiteral("Stok Hareketleri"));
    cxGrid1->setColumns(hareketKolonlari());
    grid::GridStyle style = grid::listStyle(QStringLiteral("Arial"), 13);
    style.headerBackground = QColor(61, 65, 74);
    style.gridLines = Qt::white;
    style.headerHeight = 40;
    style.rowHeight = 40;
    cxGrid1->setGridStyle(style);
    cxGrid1->setFilterButtonsVisible(true);
    cxGrid1->setDisplayLocale(QLocale());
    // The footer counts the rows under MIKTAR and averages the two unit price and the two total
    // columns.
    cxGrid1->addFooter(QStringLiteral("MIKTAR"), grid::Aggregate::Count);
    for (const char* f : {"NETBIRIMFIYAT", "NETTLTUTAR", "KDVDAHILBIRIMFIYAT", "KDVDAHILTUTAR"})
        cxGrid1->addFooter(QString::fromLatin1(f), grid::Aggregate::Average);
    root->addWidget(cxGrid1, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("altpanel"));
    bottom->setFixedHeight(54);
    auto* hb = new QHBoxLayout(bottom);
    hb->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Kapat"), bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Kapat"));
    // Not an auto-default button, so Enter pressed in the grid does not close the dialog through
    // Kapat.
    Button1->setAutoDefault(false);
    Button1->setMinimumSize(120, 36);
    hb->addWidget(Button1);
    root->addWidget(bottom);
    connect(Button1, &QPushButton::clicked, this, &Thareket_stok::Button1Click);
}

// The dialog owns har. Controls are disabled during the load so the grid is attached only to the
// finished table; the caller receives sole ownership of the dialog.
std::unique_ptr<Thareket_stok> Thareket_stok::Ac(QWidget* AOwner, const wire::Table& _data) {
    std::unique_ptr<Thareket_stok> w(new Thareket_stok(AOwner));
    w->har.disableControls();
    w->har.load(_data);
    w->har.enableControls();
    w->cxGrid1->attach(&w->har);
    return w;
}

void Thareket_stok::Button1Click() {
    close();
}

// Without a connection or a session it returns silently and shows nothing.
void StokHareketleriGoster(session::MainContext& ctx, int stokno) {
    if (!ctx.bagc || !ctx.sbilgi) return;
    // Works on its own clone of the main connection, which is destroyed when this function
    // returns.
    std::unique_ptr<remote::Connection> connection = ctx.bagc->clone();
    std::unique_ptr<Thareket_stok> window;
    try {
        session::withServer(*connection, 0, [&](remote::TServerMethods1Client& proxy) {
            const wire::Table* data = proxy.last().StokHareketVer(ctx.sbilgi->CARINO(), stokno);
            // A null answer becomes an exception, so it reaches the same error box as a failed
            // call.
            if (!data) throw wire::Error("Stok hareketleri alınamadı");
            window = Thareket_stok::Ac(ctx.window, *data);
        });
    } catch (const std::exception& e) {
        session::MesajGoster(QString::fromUtf8(e.what()), session::MsgKind::Error, platform::kOk, session::MsgButton::OK);
        return;
    }
    // The modal loop runs after withServer has returned, not inside the server call; window is
    // empty only when the call failed and returned early.
    if (window) session::execModal(*window);
}

}  // namespace catalogue
