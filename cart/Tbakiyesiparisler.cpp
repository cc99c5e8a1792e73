/*
 * Builds the balance-order window around a grid bound to the in-memory table bakiyesepet, a popup
 * menu of three line commands, a stock-state legend and a footer band with totals and two buttons.
 * BakiyeAlalim fetches the rows for the session record's CARINO, reloads the table and then
 * recomputes the totals. Each command reads the focused row into a BakiyeSatiri, makes one server
 * call and then reloads through BakiyeAlalim. A change of focused row fetches that order's footer
 * into asagi and redraws it in the band. Openers call kolonlariAyarla before the window is shown,
 * since F1 stays hidden until it runs for customer type 2.
 */
#include "cart/Tbakiyesiparisler.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cart/OrderFooterBand.h"
#include "cart/OrderLines.h"
#include "cart/Tbakiyedegistir.h"
#include "cart/Tfiyatdegistir.h"
#include "catalogue/ModalRunner.h"
#include "data/Vat.h"
#include "grid/DataGrid.h"
#include "grid/Icons.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"

namespace cart {

using platform::MsgButton;
using platform::MsgKind;
using session::guarded;

namespace {

// What the commands read from the focused balance line.
struct BakiyeSatiri {
    // The integer keys identify the line in the server calls; the grid's integer cells are
    // narrowed to int.
    int stokno = 0, sirano = 0, stokharNo = 0;
    double miktar = 0, kalan = 0, teslimedilen = 0, birimfiyat = 0, indirim1 = 0, kdv = 0;
    QString barkod, aciklama, finishkod, marka, model, eldeki;
};

// The caller checks hasFocusedRow first, and the values are taken before any dialog opens, so the
// later server call uses the row as it was read at that moment.
BakiyeSatiri focusedLine(const grid::DataGrid& g) {
    const grid::RowValues r = g.focusedValues();
    BakiyeSatiri s;
    s.stokno = static_cast<int>(r.asInteger("STOK_STOKNO"));
    s.sirano = static_cast<int>(r.asInteger("SIRANO"));
    s.stokharNo = static_cast<int>(r.asInteger("STOKHAR_NO"));
    s.miktar = r.asFloat("MIKTAR");
    s.kalan = r.asFloat("KALAN");
    s.teslimedilen = r.asFloat("TESLIMEDILEN");
    s.birimfiyat = r.asFloat("BIRIMFIYAT");
    s.indirim1 = r.asFloat("INDIRIMORANI1");
    // The VAT cell goes through data::kdvOrani rather than asFloat; the result is the rate F1Click
    // hands to Tfiyatdegistir.
    s.kdv = data::kdvOrani(r.value("KDV"));
    s.barkod = r.asString("BARKOD");
    s.aciklama = r.asString("ACIKLAMA");
    s.finishkod = r.asString("FINISHKOD");
    s.marka = r.asString("MARKA");
    s.model = r.asString("MODEL");
    s.eldeki = r.asString("ELDEKI");
    return s;
}

// True only when the user picks Yes; first is the preselected button, so deletion preselects No
// and the quantity change preselects Yes.
bool ask(const QString& text, MsgButton first) {
    return session::MesajGoster(text, MsgKind::Confirmation, platform::kYesNo, first) == platform::mrYes;
}

}  // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget* owner, remote::Connection& bagim, TSonucBilgisi& bilgi)
    : QDialog(owner), bagim_(bagim), bilgi_(bilgi) {
    setObjectName(QStringLiteral("bakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    resize(1284, 636);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    // The grid binds to bakiyesepet, which the class declares before cxGrid2 and which is
    // therefore already constructed here.
    cxGrid2 = siparisSatiriGridi(this, SatirPenceresi::Bakiyeler, QStringLiteral("cxGrid2"),
                                 QStringLiteral("Sipariş Bakiyeleri"), bakiyesepet);
    // The filter sends the grid's resize events to cxGrid2Resize through eventFilter.
    cxGrid2->installEventFilter(this);
    root->addWidget(cxGrid2, 1);

    PopupMenu1 = new QMenu(cxGrid2);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    B1 = PopupMenu1->addAction(QStringLiteral("Bakiyeyi Sil"));
    B1->setObjectName(QStringLiteral("B1"));
    PopupMenu1->addSeparator();
    B2 = PopupMenu1->addAction(QStringLiteral("Bakiye Değiştir"));
    B2->setObjectName(QStringLiteral("B2"));
    PopupMenu1->addSeparator();
    F1 = PopupMenu1->addAction(QStringLiteral("Fiyat Değiştir"));
    F1->setObjectName(QStringLiteral("F1"));
    // Shown only by kolonlariAyarla for customer type 2; F1Click checks the visibility again
    // before it acts.
    F1->setVisible(false);
    connect(B1, &QAction::triggered, this, [this] { guarded([this] { B1Click(); }); });
    connect(B2, &QAction::triggered, this, [this] { guarded([this] { B2Click(); }); });
    connect(F1, &QAction::triggered, this, [this] { guarded([this] { F1Click(); }); });
    // QMenu::popup takes global coordinates, so pos is used as a global position.
    connect(cxGrid2, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& pos) { PopupMenu1->popup(pos); });
    // The row index is ignored; the handler reads the focused row from the grid itself.
    connect(cxGrid2, &grid::DataGrid::focusedRowChanged, this,
            [this](int) { guarded([this] { cxGridDBTableView1FocusedRecordChanged(); }); });

    // The state legend.
    legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("durumAciklamasi"));
    legend->setFixedHeight(26);
    auto* strip = new QHBoxLayout(legend);
    strip->setContentsMargins(6, 0, 6, 0);
    strip->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Durum Açıklaması:"), legend);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    strip->addWidget(title);
    // Pairs of a state code and its caption, drawn in this order, with 5 before 4; each code
    // selects its pixmap from grid::stockStatePixmap at 18 pixels.
    const std::pair<int, const char*> states[] = {{1, "Stok mevcut"}, {2, "Telefon Açınız"}, {3, "Yolda"},
                                                 {5, "Tedarik Sürecinde"}, {4, "Özel Sipariş"}, {0, "Yok"}};
    for (const auto& [code, text] : states) {
        auto* icon = new QLabel(legend);
        icon->setPixmap(grid::stockStatePixmap(code, 18));
        // The pixmap has no text of its own, so the caption also becomes its accessible name.
        icon->setAccessibleName(QString::fromUtf8(text));
        strip->addWidget(icon);
        strip->addWidget(new QLabel(QString::fromUtf8(text), legend));
        strip->addSpacing(8);
    }
    strip->addStretch(1);
    root->addWidget(legend);

    band = new OrderFooterBand(this);
    root->addWidget(band);
    connect(band->Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(band->Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    // The band starts with an empty totals value until the first BakiyeAlalim fills it.
    band->toplamlariYaz({});
}

// Visibility and the offered state change together for each column. Type 1 from
// BakiyeSiparisleriAc shows ELDEKI and DURUM but not ILKFIYAT or the order columns. Type 3 from
// the same opener hides all five columns.
void Tbakiyesiparisler::kolonlariAyarla(Acan acan, int musteriTipi) {
    auto show = [this](const char* field, bool on) {
        cxGrid2->setColumnVisible(QLatin1String(field), on);
        cxGrid2->setColumnOffered(QLatin1String(field), on);
    };
    const bool staff = musteriTipi == 1 || musteriTipi == 2;
    show("ILKFIYAT", musteriTipi == 2);
    F1->setVisible(musteriTipi == 2);
    const bool picker = acan == Acan::MusteriSecici;
    show("ELDEKI", staff || picker);
    // Order columns need staff opening from the page, or the customer picker for any type.
    const bool orders = (staff && acan == Acan::BakiyelerSayfasi) || picker;
    show("ALINANSIPARIS", orders);
    show("VERILENSIPARIS", orders);
    show("DURUM", musteriTipi != 3);
}

void Tbakiyesiparisler::BakiyeAlalim() {
    const int carino = bilgi_.CARINO();
    // If the call throws, the table keeps its rows and BakiyeToplamHesapla is not reached.
    session::withServerDirect(bagim_, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* rows = proxy.last().BakiyelerVer2(carino);
        // A null table leaves the current rows in place, but the totals are still recomputed
        // below.
        if (!rows) return;
        bakiyesepet.disableControls();
        bakiyesepet.load(*rows);
        session::SayiBicimiAyarla(bakiyesepet);
        bakiyesepet.enableControls();
    });
    BakiyeToplamHesapla();
}

void Tbakiyesiparisler::BakiyeToplamHesapla() {
    bakiyesepet.disableControls();
    // Every amount is rounded by IkiHaneYuvarla while siparisToplamlari walks the rows. The band
    // then shows the new totals together with the last fetched footer in asagi.
    const SiparisToplamlari t = siparisToplamlari(bakiyesepet, [](double x) { return session::IkiHaneYuvarla(x); });
    bakiyesepet.enableControls();
    band->toplamlariYaz(t);
    band->DipBilgisiYaz(asagi);
}

void Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged() {
    if (!cxGrid2->hasFocusedRow()) return;
    // The footer is requested by the focused row's IDNO.
    const int idno = static_cast<int>(data::cellToInteger(cxGrid2->focusedValue(QStringLiteral("IDNO"))));
    session::withServerDirect(bagim_, [&](remote::TServerMethods1Client& proxy) {
        // When the server returns null, asagi keeps the previous order's footer, and the band
        // redraws that.
        if (const TSiparisDipAyrinti* dip = proxy.last().SiparisAytintisiDip(0, idno)) asagi.Kopyala(*dip);
    });
    band->DipBilgisiYaz(asagi);
}

void Tbakiyesiparisler::B1Click() {
    if (!cxGrid2->hasFocusedRow()) return;
    const BakiyeSatiri s = focusedLine(*cxGrid2);
    if (!ask(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"), MsgButton::No)) return;
    session::withServerDirect(bagim_, [&](remote::TServerMethods1Client& proxy) {
        // The server gets a copy of the session record from sessionCopy, plus the line's keys,
        // quantity, remaining balance and barcode. The list is then reloaded from the server
        // rather than edited locally.
        proxy.last().BakiyeDuzenle(session::sessionCopy(bilgi_), s.stokno, s.sirano, s.stokharNo, s.miktar,
                                   s.kalan, s.barkod);
    });
    BakiyeAlalim();
}

void Tbakiyesiparisler::B2Click() {
    if (!cxGrid2->hasFocusedRow()) return;
    const BakiyeSatiri s = focusedLine(*cxGrid2);
    if (!ask(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"), MsgButton::Yes)) return;
    // The change dialog is a stack object run modally by execModal and destroyed when B2Click
    // returns.
    Tbakiyedegistir d(this);
    d.barkod->setText(s.barkod);
    d.adi->setText(s.aciklama);
    d.finishkod->setText(s.finishkod);
    d.marka->setText(s.marka);
    d.model->setText(s.model);
    d.alinansiparis->setText(sadeSayi(s.miktar));
    d.teslimedilen->setText(sadeSayi(s.teslimedilen));
    d.eskibakiye->setText(sadeSayi(s.kalan));
    d.elimizde->setText(s.eldeki);
    // The on-hand figure and its caption are hidden only for customer type 0.
    const bool elimizdeGorunur = bilgi_.MusteriTipi() != 0;
    d.elimizde->setVisible(elimizdeGorunur);
    d.elimizdeCaption->setVisible(elimizdeGorunur);
    if (catalogue::execModal(d) != QDialog::Accepted) return;
    // The new quantity q is passed in both quantity arguments of BakiyeDegistir.
    const double q = d.adet->value();
    session::withServerDirect(bagim_, [&](remote::TServerMethods1Client& proxy) {
        proxy.last().BakiyeDegistir(session::sessionCopy(bilgi_), s.stokno, s.sirano, s.stokharNo, q, q,
                                    s.barkod);
    });
    BakiyeAlalim();
    // The message comes after the reload, so a reload that throws leaves it unshown.
    session::MesajGoster(QStringLiteral("Bakiye Değiştirildi !"), MsgKind::Information, platform::kOk, MsgButton::OK);
}

void Tbakiyesiparisler::F1Click() {
    // Stops the command while F1 is hidden, which is the case for every customer type other than
    // 2.
    if (!F1->isVisible() || !cxGrid2->hasFocusedRow()) return;
    const BakiyeSatiri s = focusedLine(*cxGrid2);
    Tfiyatdegistir d(this);
    d._fiyat->setValue(s.birimfiyat);
    d._iskonto->setValue(s.indirim1);
    // The dialog uses this rate only for its VAT-inclusive preview; it is not sent to the server.
    d.kdvOrani = s.kdv;
    if (catalogue::execModal(d) != QDialog::Accepted) return;
    const double fiyat = d._fiyat->value(), ind = d._iskonto->value();
    session::withServerDirect(bagim_, [&](remote::TServerMethods1Client& proxy) {
        proxy.last().BakiyeFiyatDegistir(session::sessionCopy(bilgi_), 0, s.sirano, s.stokharNo, s.miktar,
                                         s.miktar, s.barkod, fiyat, ind);
    });
    BakiyeAlalim();
    session::MesajGoster(QStringLiteral("Fiyat Değiştirildi !"), MsgKind::Information, platform::kOk, MsgButton::OK);
}

void Tbakiyesiparisler::Goster() { pencereyiYerlestir(*this); }

void Tbakiyesiparisler::reject() {
    if (isWindow()) QDialog::reject();
}

void Tbakiyesiparisler::Button1Click() { close(); }

void Tbakiyesiparisler::Button2Click() { cxGrid2->exportToSpreadsheet(); }

void Tbakiyesiparisler::cxGrid2Resize() {
    const QScreen* screen = cxGrid2->screen();
    // The columns are fitted to the full width of the grid's screen, or to 0 when the grid has no
    // screen.
    cxGrid2->fitColumns(screen ? screen->geometry().width() : 0);
}

bool Tbakiyesiparisler::eventFilter(QObject* watched, QEvent* event) {
    // Only the grid's resize events are handled; the base class decides whether the event is
    // consumed.
    if (watched == cxGrid2 && event->type() == QEvent::Resize) guarded([this] { cxGrid2Resize(); });
    return QDialog::eventFilter(watched, event);
}

}  // namespace cart

namespace cart {

// Works on the main session record, so the balances are those of its CARINO. kolonlariAyarla runs
// before the load so that F1 and the columns match the customer type.
void BakiyeSiparisleriAc(session::MainContext& ctx) {
    Tbakiyesiparisler w(ctx.window, *ctx.bagc, *ctx.sbilgi);
    w.kolonlariAyarla(Tbakiyesiparisler::Acan::BakiyeSiparisleriAc, ctx.sbilgi->MusteriTipi());
    w.BakiyeAlalim();
    w.Goster();
    // execModal returns when the window closes, and w is destroyed at the end of the function.
    catalogue::execModal(w);
}

void MusteriBakiyeleriniAc(session::MainContext& ctx, QWidget* owner, int carino) {
    // The picked customer's copy of the session record: the user stays who they are.
    TSonucBilgisi bilgi;
    // w is declared after bilgi and destroyed first, so the reference the window keeps stays valid
    // for its whole life.
    bilgi.Kopyala(*ctx.sbilgi);
    bilgi.SetCARINO(carino);
    Tbakiyesiparisler w(owner ? owner : ctx.window, *ctx.bagc, bilgi);
    w.kolonlariAyarla(Tbakiyesiparisler::Acan::MusteriSecici, bilgi.MusteriTipi());
    w.BakiyeAlalim();
    // Maximised here, in place of the placement that Goster would give.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    catalogue::execModal(w);
}

}  // namespace cart
