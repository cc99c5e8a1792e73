/*
 * Shows one earlier order in a modal dialog. SiparisiAc builds the window on its own stack, fills
 * sepet with the order's lines and asagi with its footer in two separate server calls, computes
 * the totals through SepetHesapla and runs the window modally; the window is destroyed when
 * SiparisiAc returns. The grid is built over sepet and is refitted by weight on every resize,
 * through the event filter.
 */
#include "cart/Tayrinti_siparis.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cart/OrderFooterBand.h"
#include "cart/OrderLines.h"
#include "catalogue/ModalRunner.h"
#include "grid/DataGrid.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"

namespace cart {

Tayrinti_siparis::Tayrinti_siparis(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    cxGrid2 = siparisSatiriGridi(this, SatirPenceresi::Ayrinti, QStringLiteral("cxGrid2"),
                                 QStringLiteral("Sipariş Satırları"), sepet);
    // The filter is installed on the grid and not on the dialog, so it is the grid's own Resize
    // events that trigger cxGrid2Resize.
    cxGrid2->installEventFilter(this);
    root->addWidget(cxGrid2, 1);

    band = new OrderFooterBand(this);
    root->addWidget(band);
    connect(band->Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    connect(band->Button2, &QPushButton::clicked, this, [this] { session::guarded([this] { Button2Click(); }); });
    resize(1266, 618);
}

void Tayrinti_siparis::SiparisiAc(session::MainContext& ctx, int idno) {
    Tayrinti_siparis w(ctx.window);
    const int carino = ctx.sbilgi->CARINO();
    session::withServer(*ctx.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        // When the server returns no lines, sepet stays empty; otherwise the load and the number
        // formatting happen between disableControls and enableControls.
        const wire::Table* lines = proxy.last().SiparisAyrintisi2(carino, idno);
        if (!lines) return;
        w.sepet.disableControls();
        w.sepet.load(*lines);
        session::SayiBicimiAyarla(w.sepet);
        w.sepet.enableControls();
    });
    session::withServer(*ctx.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        // The footer is copied only when the server returns one, so otherwise asagi keeps its
        // default values.
        if (const TSiparisDipAyrinti* dip = proxy.last().SiparisAytintisiDip(0, idno)) w.asagi.Kopyala(*dip);
    });
    w.SepetHesapla();
    catalogue::execModal(w);
}

void Tayrinti_siparis::SepetHesapla() {
    sepet.disableControls();
    // IkiHaneYuvarla is passed in as the rounding step that siparisToplamlari applies.
    const SiparisToplamlari t = siparisToplamlari(sepet, [](double x) { return session::IkiHaneYuvarla(x); });
    sepet.enableControls();
    band->toplamlariYaz(t);
    band->DipBilgisiYaz(asagi);
    // The footer's seller note is joined onto whatever text the band's note field already holds.
    band->_bizim->setPlainText(notlaBirlestir(band->_bizim->toPlainText(), QString::fromStdString(asagi.SaticiNotu())));

    // The window is placed only after the totals and the footer are written, so its sizing sees
    // the filled band.
    pencereyiYerlestir(*this);
}

// The weights hold at every screen size.
void Tayrinti_siparis::cxGrid2Resize() {
    cxGrid2->beginUpdate();
    cxGrid2->fitByWeight(cxGrid2->width());
    cxGrid2->endUpdate();
}

bool Tayrinti_siparis::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGrid2 && event->type() == QEvent::Resize) session::guarded([this] { cxGrid2Resize(); });
    return QDialog::eventFilter(watched, event);
}

void Tayrinti_siparis::Button1Click() { close(); }

void Tayrinti_siparis::Button2Click() { cxGrid2->exportToSpreadsheet(); }

}  // namespace cart
