/*
 * Reloads the announcements grid each time the page is shown by the program. A PageLoad runs
 * DuyurulariAl on a worker thread, which writes into a shared Fetched. The completion callback
 * then refills the MemTable that the grid is attached to, on the GUI thread. While the load runs,
 * the grid is detached inside a beginUpdate/endUpdate pair and disabled through the load's
 * callbacks. A double click passes the focused row's ARAMA text to AramaUygula.
 */
#include "notices/DuyuruPage.h"

#include <QEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "notices/AramaUygula.h"
#include "notices/NoticeRules.h"
#include "records/TransferObjects.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"

namespace notices {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Field order matches the cell order that fill appends: picture, title, target.
std::vector<wire::Column> duyuruFields() {
    return {{"DUYURU", wire::FieldType::Blob, 0}, {"BASLIK", wire::FieldType::Text, 250},
            {"ARAMA", wire::FieldType::Text, 250}};
}

}  // namespace

void duyurulariEkle(const TAcilisEkranlariki& ekranlar, std::vector<Duyuru>& out) {
    // Entries are appended one at a time, so if HexCoz throws, the announcements decoded before it
    // stay in out.
    out.reserve(out.size() + ekranlar.Ekranlar().size());
    for (const TAcilisEkran& e : ekranlar.Ekranlar()) {
        Duyuru d;
        // The picture text is taken as Latin-1 bytes for HexCoz. An empty picture leaves resim
        // empty, and fill stores that as a null cell.
        if (!e.Resim().empty()) d.resim = HexCoz(QString::fromLatin1(e.Resim().data(), qsizetype(e.Resim().size())));
        d.baslik = q(e.Baslik());
        d.arama = q(e.Arama());
        out.push_back(std::move(d));
    }
}

std::vector<Duyuru> duyurular(const TAcilisEkranlariki& ekranlar) {
    std::vector<Duyuru> out;
    duyurulariEkle(ekranlar, out);
    return out;
}

void DuyuruPage::DuyurulariAl(remote::Connection& connection, Fetched& into) {
    remote::TServerMethods1Client proxy(connection);
    const TAcilisEkranlariki* ekranlar = proxy.last().AcilisEkranlarVer2();
    // This is reached only when the call returned. A throw from the call leaves answered false,
    // while a throw from decoding comes after it and keeps the rows decoded so far.
    into.answered = true;
    // A null answer still counts as answered, so the grid is emptied.
    if (ekranlar) duyurulariEkle(*ekranlar, into.rows);
}

DuyuruPage::DuyuruPage(session::MainContext& ctx, QWidget* page) : QObject(page), ctx_(ctx), page_(page) {
    // Reuses the page's vertical layout when it has one; otherwise a new one is created on the
    // page.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) layout = new QVBoxLayout(page);

    // The table is opened and given its fields before the grid is attached to it.
    duyuru.open();
    duyuru.defineFields(duyuruFields());

    cxGridduyuru = new grid::DataGrid(page);
    cxGridduyuru->setObjectName(QStringLiteral("cxGridduyuru"));
    cxGridduyuru->setAccessibleName(QStringLiteral("Duyurular"));
    cxGridduyuru->view()->setAccessibleName(QStringLiteral("Duyurular"));
    cxGridduyuru->setColumns({
        {.field = "DUYURU", .caption = "Duyuru", .visibility = grid::Visibility::Shown,
         .kind = grid::CellKind::Picture, .fixedWidth = 605},
        {.field = "BASLIK", .caption = QString::fromUtf8("Başlık"), .visibility = grid::Visibility::Never},
        {.field = "ARAMA", .caption = "Arama", .visibility = grid::Visibility::Never},
    });
    cxGridduyuru->setHeaderVisible(false);
    cxGridduyuru->setRowIndicatorVisible(false);
    cxGridduyuru->setRowHeight(405);
    cxGridduyuru->setPixelScrolling(true);
    cxGridduyuru->setSortingEnabled(false);
    cxGridduyuru->setColumnsMovable(false);
    cxGridduyuru->setColumnsResizable(false);
    cxGridduyuru->setColumnChooserEnabled(false);
    cxGridduyuru->setFilterButtonsVisible(false);
    cxGridduyuru->setFooterVisible(false);
    cxGridduyuru->attach(&duyuru);
    layout->addWidget(cxGridduyuru, 1);

    connect(cxGridduyuru, &grid::DataGrid::rowDoubleClicked, this,
            [this](int, const QString&) { session::guarded([this] { cxGridduyuruBandedDuyuruDblClick(); }); });
    // eventFilter watches the page for the Show events that trigger a reload.
    page->installEventFilter(this);

    session::PageLoad::Options options;
    if (ctx_.busyIndicator) options.busyIndicator = ctx_.busyIndicator(QStringLiteral("gifduyuru"));
    // beginUpdate comes before detach, and attach before endUpdate, so the pair stays balanced
    // around the refill.
    options.grid.detach = [this] {
        cxGridduyuru->beginUpdate();
        cxGridduyuru->detach();
    };
    options.grid.attach = [this] {
        cxGridduyuru->attach(&duyuru);
        cxGridduyuru->endUpdate();
    };
    options.grid.setEnabled = [this](bool on) { cxGridduyuru->setEnabled(on); };
    options.finish = [this](bool failed) {
        // Moving pending_ out means each completion handles its Fetched at most once. A null
        // pending_ means there is nothing to apply.
        auto fetched = std::move(pending_);
        if (!fetched) return;
        // Once the server has answered, the grid shows what was read, even when a later
        // picture could not be decoded; the error itself is shown as what it is.
        if (!failed && fetched->answered) fill(fetched->rows);
        // The error is rethrown only after the rows are filled, so it leaves the finish callback
        // as an exception.
        if (fetched->error) std::rethrow_exception(fetched->error);
    };
    load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(options));
}

DuyuruPage::~DuyuruPage() = default;

bool DuyuruPage::eventFilter(QObject* watched, QEvent* event) {
    // Only Show events the application itself causes start a load. Spontaneous ones from the
    // window system do not.
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        session::guarded([this] { sTabSheetduyuruShow(); });
    return QObject::eventFilter(watched, event);
}

void DuyuruPage::sTabSheetduyuruShow() {
    // A show while a load runs starts nothing: that load fills the page. The rows travel from
    // the worker to the completion, which puts them into the grid on this thread.
    if (loading()) return;
    // Held by both pending_ and the worker lambda, so the worker writes into an object that stays
    // alive until the completion reads it.
    auto fetched = std::make_shared<Fetched>();
    pending_ = fetched;
    load_->start([fetched](remote::Connection& connection) {
        // A failure of the call is not a connection failure: it is kept and shown after the completion.
        try {
            DuyurulariAl(connection, *fetched);
        } catch (...) {
            fetched->error = std::current_exception();
        }
        return false;
    });
}

void DuyuruPage::fill(const std::vector<Duyuru>& rows) {
    // Controls are disabled while the table is emptied and refilled, and enabled again after the
    // cursor moves to the first row.
    duyuru.disableControls();
    duyuru.emptyDataSet();
    for (const Duyuru& d : rows) {
        std::vector<data::Cell> row;
        // An announcement without a picture gets a null cell; otherwise its bytes are copied into
        // a Blob.
        if (d.resim.isEmpty()) row.emplace_back(std::monostate{});
        else row.emplace_back(wire::Blob{std::string(d.resim.constData(), std::size_t(d.resim.size()))});
        row.emplace_back(d.baslik.toStdString());
        row.emplace_back(d.arama.toStdString());
        duyuru.appendRow(std::move(row));
    }
    duyuru.first();
    duyuru.enableControls();
}

void DuyuruPage::cxGridduyuruBandedDuyuruDblClick() {
    // A double click with no focused row does nothing.
    if (!cxGridduyuru->hasFocusedRow()) return;
    // The focused row's ARAMA cell is turned into text and handed to AramaUygula.
    AramaUygula(ctx_, QString::fromStdString(data::cellToString(cxGridduyuru->focusedValue(QStringLiteral("ARAMA")))));
}

}  // namespace notices
