/*
 * Builds the order-movements window: a grid bound to the table bakiyesepet, with close and export
 * buttons below it. TumSiparisleriAc gives the window a clone of the main connection, which the
 * window owns. It then sets the columns for the customer type, loads the rows with Getir, places
 * the window with Goster and runs it modally. Getir asks the server for the lines of the session
 * record's CARINO and of this window's stokno.
 */
#include "cart/Ttumsiparisler.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "cart/OrderLines.h"
#include "catalogue/ModalRunner.h"
#include "grid/DataGrid.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"

namespace cart {

Ttumsiparisler::Ttumsiparisler(QWidget* owner, const TSonucBilgisi& bilgi, int stokno_,
                               std::unique_ptr<remote::Connection> bagim)
    : QDialog(owner), stokno(stokno_), bilgi_(bilgi), bagim_(std::move(bagim)) {
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    resize(1284, 661);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    cxGrid1 = siparisSatiriGridi(this, SatirPenceresi::TumSiparisler, QStringLiteral("cxGrid1"),
                                 QStringLiteral("Sipariş Hareketleri"), bakiyesepet);
    cxGrid1->installEventFilter(this);
    root->addWidget(cxGrid1, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("altpanel"));
    bottom->setFixedHeight(50);
    auto* row = new QHBoxLayout(bottom);
    row->addStretch(1);
    auto makeButton = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, bottom);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        // Neither button becomes the dialog's default, so Enter does not trigger closing or the
        // export.
        b->setAutoDefault(false);
        b->setMinimumSize(130, 36);
        row->addWidget(b);
        return b;
    };
    Button1 = makeButton(QStringLiteral("Kapat"), "Button1");
    Button2 = makeButton(QStringLiteral("Excel Kaydet"), "Button2");
    root->addWidget(bottom);
    connect(Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { session::guarded([this] { Button2Click(); }); });
}

// Defined here because unique_ptr's deleter needs the complete remote::Connection type, which the
// header only forward-declares.
Ttumsiparisler::~Ttumsiparisler() = default;

void Ttumsiparisler::kolonlariAyarla(int musteriTipi) {
    // Types 1 and 2 see ELDEKI, and only type 3 loses DURUM, so type 0 sees DURUM but not ELDEKI.
    const bool eldeki = musteriTipi == 1 || musteriTipi == 2;
    cxGrid1->setColumnVisible(QStringLiteral("ELDEKI"), eldeki);
    cxGrid1->setColumnOffered(QStringLiteral("ELDEKI"), eldeki);
    cxGrid1->setColumnVisible(QStringLiteral("DURUM"), musteriTipi != 3);
    cxGrid1->setColumnOffered(QStringLiteral("DURUM"), musteriTipi != 3);
}

void Ttumsiparisler::Getir() {
    const int carino = bilgi_.CARINO();
    session::withServerDirect(*bagim_, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* rows = proxy.last().TumSiparislerVer(carino, stokno);
        // A null result keeps the current rows.
        if (!rows) return;
        bakiyesepet.disableControls();
        bakiyesepet.load(*rows);
        session::SayiBicimiAyarla(bakiyesepet);
        bakiyesepet.enableControls();
    });
}

void Ttumsiparisler::Goster() {
    // Takes the parent's screen, or the primary screen when there is no parent; a 1366x768 area is
    // used when neither exists.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1366, 768);
    // Insets 50 pixels at the left and top and shrinks the size by 100 and 150. A 1920x1080 screen
    // at the origin gives 1820x930 at 50,50.
    setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 150);
}

bool Ttumsiparisler::eventFilter(QObject* watched, QEvent* event) {
    // The columns fill the grid's width.
    if (watched == cxGrid1 && event->type() == QEvent::Resize) cxGrid1->fitByWeight(cxGrid1->width());
    return QDialog::eventFilter(watched, event);
}

void Ttumsiparisler::Button1Click() { close(); }

void Ttumsiparisler::Button2Click() { cxGrid1->exportToSpreadsheet(); }

void TumSiparisleriAc(session::MainContext& ctx, int stokno) {
    // The clone gives this window a connection of its own; the session record is passed by
    // reference and outlives w here.
    Ttumsiparisler w(ctx.window, *ctx.sbilgi, stokno, ctx.bagc->clone());
    w.kolonlariAyarla(ctx.sbilgi->MusteriTipi());
    w.Getir();
    w.Goster();
    catalogue::execModal(w);
}

}  // namespace cart
