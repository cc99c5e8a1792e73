/*
 * Builds the "Raporlar" dialog: a bar with two dates and "Göster", and two tabs, each holding a
 * grid attached to its own MemTable (siparis for orders, stok for stock sold). "Göster" picks
 * report() for the current tab. report() fetches the rows for the two dates through bag with a
 * copy of sbilgi, checks them against the columns of any earlier load, reloads the table and
 * adjusts column widths. The opener must set bag and sbilgi before the first click.
 */
#include "account/Traporform.h"

#include <QTableView>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "account/StaffRules.h"
#include "grid/DataGrid.h"
#include "platform/Services.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"

namespace account {

namespace {

using platform::u;

QDateTimeEdit* datePicker(const char* name, const QString& accessibleName, QWidget* parent) {
    auto* p = new QDateTimeEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    // Only the date is shown; report() reads date(), so any time part is ignored.
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    p->setCalendarPopup(true);
    p->setAccessibleName(accessibleName);
    return p;
}

QVector<grid::GridColumn> orderColumns() {
    using grid::Visibility;
    QVector<grid::GridColumn> c;
    auto add = [&c](const char* field, Visibility v) {
        grid::GridColumn col;
        col.field = QString::fromLatin1(field);
        col.visibility = v;
        c.push_back(col);
    };
    // setGroupBy uses this column; with Never it stays out of the grid and out of the chooser.
    add("SATICIADI", Visibility::Never);  // the grouping column itself is hidden
    for (const char* f : {"TARIH", "VERGI", "NETTUTAR", "TUTAR", "KARGO", "TESLIM", "VEREN", "CARIKOD", "CARIADI",
                          "DURUM", "KARGOADI"})
        add(f, Visibility::Shown);
    // Identifiers and exchange-rate columns start hidden but can be picked from the chooser.
    for (const char* f : {"IDNO", "CARINO", "KUR", "KURTL", "VERENIDNO"}) add(f, Visibility::HiddenOffered);
    return c;
}

QVector<grid::GridColumn> stockColumns() {
    QVector<grid::GridColumn> c;
    for (const char* f : {"BARKOD", "KOD", "ADI", "DEPARTMAN", "MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}) {
        grid::GridColumn col;
        col.field = QString::fromLatin1(f);
        // ADI gets three times the weight of each other stock column.
        col.weight = QLatin1String(f) == QLatin1String("ADI") ? 3 : 1;
        c.push_back(col);
    }
    return c;
}

// The columns a report table keeps: the first load defines them, later loads must match.
bool sameColumns(const data::MemTable& table, const wire::Table& rows) {
    // An inactive table, or one with no fields, accepts any columns, so the first load defines
    // them. Example: a first load with A,B followed by a load with A,C fails at i = 1.
    if (!table.active() || table.fieldCount() == 0) return true;
    // A different column count is rejected before any names are compared.
    if (table.fieldCount() != rows.columns.size()) return false;
    for (std::size_t i = 0; i < rows.columns.size(); ++i)
        if (table.field(i).name != rows.columns[i].name) return false;
    return true;
}

}  // namespace

Traporform::Traporform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Tarihler"), this);
    tarih1 = datePicker("tarih1", u("Başlangıç Tarihi"), this);
    tarih2 = datePicker("tarih2", u("Bitiş Tarihi"), this);
    // The "Tarihler" label is the buddy of the first date only.
    label->setBuddy(tarih1);
    Button1 = new QPushButton(u("Göster"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(u("Göster"));
    // As the default button, "Göster" is pressed by Enter in the dialog.
    Button1->setDefault(true);
    bar->addWidget(label);
    bar->addWidget(tarih1);
    bar->addWidget(tarih2);
    bar->addWidget(Button1);
    bar->addStretch(1);
    root->addLayout(bar);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(u("Raporlar"));
    tabsiparis = new QWidget(PageControl1);
    tabsiparis->setObjectName(QStringLiteral("tabsiparis"));
    tabstok = new QWidget(PageControl1);
    tabstok->setObjectName(QStringLiteral("tabstok"));
    PageControl1->addTab(tabsiparis, u("Alınan Siparişler"));
    PageControl1->addTab(tabstok, u("Satılan Stoklar"));
    root->addWidget(PageControl1, 1);

    const grid::GridStyle style = grid::listStyle(QStringLiteral("Tahoma"), 12);
    cxGrid1 = new grid::DataGrid(tabsiparis);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(u("Alınan Siparişler"));
    cxGrid1->view()->setAccessibleName(u("Alınan Siparişler"));
    cxGrid1->setColumns(orderColumns());
    cxGrid1->setGridStyle(style);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setGroupBy(QStringLiteral("SATICIADI"));
    cxGrid1->addFooter(QStringLiteral("TUTAR"), grid::Aggregate::Sum, QString::fromLatin1(data::kAmountFormat.data()));
    cxGrid1->addFooter(QStringLiteral("TARIH"), grid::Aggregate::Count);
    // Group footers give each salesperson's TUTAR sum and TARIH row count, next to the grand
    // totals above.
    cxGrid1->addGroupFooter(QStringLiteral("TUTAR"), grid::Aggregate::Sum,
                            QString::fromLatin1(data::kAmountFormat.data()));
    cxGrid1->addGroupFooter(QStringLiteral("TARIH"), grid::Aggregate::Count);
    cxGrid1->attach(&siparis);
    (new QVBoxLayout(tabsiparis))->addWidget(cxGrid1);

    cxGrid2 = new grid::DataGrid(tabstok);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setAccessibleName(u("Satılan Stoklar"));
    cxGrid2->view()->setAccessibleName(u("Satılan Stoklar"));
    cxGrid2->setColumns(stockColumns());
    cxGrid2->setGridStyle(style);
    for (const char* f : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"})
        cxGrid2->addFooter(QString::fromLatin1(f), grid::Aggregate::Sum,
                           QString::fromLatin1(data::kAmountFormat.data()));
    cxGrid2->attach(&stok);
    (new QVBoxLayout(tabstok))->addWidget(cxGrid2);

    connect(Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    // Both dates start as the current day.
    FormCreate();
}

// The grids are child widgets that the QDialog base deletes after the member tables are destroyed,
// so they are detached from siparis and stok first.
Traporform::~Traporform() {
    cxGrid1->detach();
    cxGrid2->detach();
}

void Traporform::FormCreate() {
    const QDateTime now = platform::services().now();
    tarih1->setDateTime(now);
    tarih2->setDateTime(now);
}

void Traporform::Button1Click() {
    // When neither tab is current, nothing is fetched.
    if (PageControl1->currentWidget() == tabsiparis) AlinanSiparislerGoster();
    else if (PageControl1->currentWidget() == tabstok) SatilanStoklarGoster();
}

void Traporform::AlinanSiparislerGoster() { report(true); }
void Traporform::SatilanStoklarGoster() { report(false); }

bool Traporform::report(bool orders) {
    bag->close();
    wire::Table rows;
    // The dates go as whole days; the server does not need the first to precede the second.
    const double d1 = gunSayisi(tarih1->date()), d2 = gunSayisi(tarih2->date());
    const bool opened = session::withServer(*bag, 0, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* t =
            orders ? proxy.last().RaporAlinanSiparisler(session::sessionCopy(sbilgi), d1, d2)
                   : proxy.last().RaporEnCokSatilanStoklar(session::sessionCopy(sbilgi), d1, d2);
        // A missing table is thrown out of withServer as an error, before table is touched.
        if (!t) throw std::runtime_error("Sunucudan rapor gelmedi");
        rows = *t;
    });
    // When the connection cannot be opened, the shown report is left unchanged.
    if (!opened) return false;
    data::MemTable& table = orders ? siparis : stok;
    // The check comes before the load, so a mismatch leaves the previous rows in place.
    if (!sameColumns(table, rows)) throw std::runtime_error("Raporun kolonları beklenenden farklı");
    table.disableControls();
    table.load(std::move(rows));
    session::SayiBicimiAyarla(table);
    // Only the stock table moves to its first row; the orders grid collapses its groups instead.
    if (!orders) table.first();
    table.enableControls();
    // Widths follow the content, amounts wide enough for their totals.
    grid::DataGrid* view = orders ? cxGrid1 : cxGrid2;
    view->bestFit();
    for (const char* f : {"TUTAR", "NETTUTAR", "VERGI", "TLVERGI", "MIKTAR"}) {
        const QString field = QString::fromLatin1(f);
        // Example: TUTAR fitted at 90 pixels becomes 130, while one at 150 stays. hasColumn skips
        // names a grid lacks, such as VERGI in the stock grid or MIKTAR in the orders grid.
        if (view->hasColumn(field) && view->columnWidth(field) < 130) view->setColumnWidth(field, 130);
    }
    // Collapsing leaves one row per salesperson with its group footers until a group is opened.
    if (orders) cxGrid1->collapseAll();
    return true;
}

}  // namespace account
