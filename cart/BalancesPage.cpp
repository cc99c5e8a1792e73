#include "cart/BalancesPage.h"

#include <QEvent>
#include <QLayout>
#include <QPushButton>

#include "cart/OrderFooterBand.h"
#include "cart/Tbakiyesiparisler.h"
#include "session/Guarded.h"
#include "session/MainContext.h"

namespace cart {

BalancesPage::BalancesPage(session::MainContext& ctx, QWidget* page) : QObject(page), ctx_(ctx), page_(page) {
    page->installEventFilter(this);
}

bool BalancesPage::eventFilter(QObject* watched, QEvent* event) {
    // Tab changes only; minimising and restoring the main window keeps the window as it is.
    if (watched == page_ && !event->spontaneous()) {
        if (event->type() == QEvent::Show) session::guarded([this] { sTabbakiyelerShow(); });
        if (event->type() == QEvent::Hide) session::guarded([this] { sTabbakiyelerHide(); });
    }
    return QObject::eventFilter(watched, event);
}

void BalancesPage::sTabbakiyelerShow() {
    sTabbakiyelerHide();
    auto* w = new Tbakiyesiparisler(page_, *ctx_.bagc, *ctx_.sbilgi);
    benimbakiyesiparisler = w;
    w->kolonlariAyarla(Tbakiyesiparisler::Acan::BakiyelerSayfasi, ctx_.sbilgi->MusteriTipi());
    w->setWindowFlags(Qt::Widget);  // no border: a part of the page
    w->band->Button1->hide();
    if (page_->layout()) page_->layout()->addWidget(w);
    w->setGeometry(0, 0, page_->width(), page_->height());
    w->show();
    // A failed load leaves the window empty; its error goes to the error display.
    w->BakiyeAlalim();
}

void BalancesPage::sTabbakiyelerHide() {
    Tbakiyesiparisler* w = benimbakiyesiparisler;
    benimbakiyesiparisler = nullptr;
    delete w;
}

}  // namespace cart
