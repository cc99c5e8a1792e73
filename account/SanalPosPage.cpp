/*
 * Handles the Sanal Pos page: each application-caused show fetches the customer's balance over a
 * cloned connection and decides through odemeSayfasiAdimi where the card payment page opens. The
 * result is an error message and a return to the stock list, the page's own browser, a started
 * external browser, or a warning. The machine probes and the navigation are std::function members,
 * so tests can replace them. The embedded browser view is created once, on first use, and reused.
 */
#include "account/SanalPosPage.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QUrl>
#include <QWidget>

#include "account/StaffRules.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/EmbeddedBrowser.h"
#include "session/EmbeddedPageTls.h"
#include "session/ServerEndpoints.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/Utilities.h"

#ifdef KORVEL_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

namespace account {

// An empty result covers three cases: BaglantiKur failing, an exception, and an empty reply.
// odemeSayfasiAdimi treats all three as a connection error.
QString CariDurumAl(remote::Connection& connection, int carino) {
    QString balance;
    if (!remote::BaglantiKur(connection, 0)) return balance;
    try {
        remote::TServerMethods1Client proxy(connection);
        balance = proxy.last().CariDurumVer(carino);
    } catch (...) {
        balance.clear();
    }
    // The connection is closed only after a successful BaglantiKur; the early return leaves it as
    // it was.
    connection.close();
    return balance;
}

SanalPosPage::SanalPosPage(session::MainContext& ctx, QWidget* page)
    : QObject(page), paymentBase(session::endpointSettings().paymentPage), ctx_(ctx), page_(page) {
    setObjectName(QStringLiteral("SanalPosPage"));
    browserVersion = [] { return session::IESurumu(); };
    browserPath = [] { return session::ChromeYolu(); };
    navigate = [this](const QString& address) { openEmbedded(address); };
    note = new QLabel(page);
    note->setObjectName(QStringLiteral("ssNot"));
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setAccessibleName(QStringLiteral("Sanal Pos"));
    // The note joins the layout only if the page already has one; otherwise it sits unplaced on
    // the page.
    if (page->layout()) page->layout()->addWidget(note);
    page->installEventFilter(this);
}

SanalPosPage::~SanalPosPage() = default;

bool SanalPosPage::eventFilter(QObject* watched, QEvent* event) {
    // The window system's show (a restored window) is not a visit of the page: it would fetch the
    // balance again and open a second browser window.
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        session::guarded([this] { ssShow(); });
    return QObject::eventFilter(watched, event);
}

void SanalPosPage::ssShow() {
    // The previous message is cleared first, so a failed visit does not show the last visit's
    // text.
    note->clear();
    const int carino = ctx_.sbilgi->CARINO();
    // The balance query runs on a clone, which leaves the main connection untouched.
    auto connection = ctx_.bagc->clone();
    const QString balance = CariDurumAl(*connection, carino);
    // When the balance is missing, the browser is not probed at all. Version 0 and an empty path
    // are passed instead, since the result will be the error step anyway.
    const OdemeSayfasiAdimi step =
        odemeSayfasiAdimi(balance, balance.isEmpty() ? 0 : browserVersion(), balance.isEmpty() ? QString() : browserPath(),
                          paymentBase, carino, QString::fromStdString(ctx_.sbilgi->CariAdi()));
    // The address is recorded even when it is empty, which makes lastAddress reflect this visit's
    // outcome.
    lastAddress_ = step.adres;
    switch (step.tur) {
    case OdemeSayfasiAdimi::BaglantiHatasi:
        session::MesajGoster(baglantiHatasiMetni(), session::MsgKind::Error, platform::kOk, session::MsgButton::OK);
        // After a connection error, the stock list page is shown instead, if the context can
        // switch pages.
        if (ctx_.showPage) ctx_.showPage(QStringLiteral("sstoklistesi"));
        return;
    case OdemeSayfasiAdimi::Gomulu:
        navigate(step.adres);
        return;
    case OdemeSayfasiAdimi::TarayiciYok:
        session::MesajGoster(tarayiciYokMetni(), session::MsgKind::Warning, platform::kOk, session::MsgButton::OK);
        return;
    case OdemeSayfasiAdimi::Harici:
        // The note reports whether the program could be started, not whether the payment page
        // loaded.
        if (platform::services().startProgram(step.program, step.argumanlar))
            note->setText(QString::fromUtf8("Ödeme sayfası tarayıcınızda açıldı."));
        else
            note->setText(QString::fromUtf8("Tarayıcı başlatılamadı: ") + step.program);
        return;
    }
}

void SanalPosPage::openEmbedded(const QString& address) {
#ifdef KORVEL_HAVE_WEBENGINE
    // The view is created on the first navigation only, and later visits reuse it with a new
    // address.
    if (!sitem_) {
        session::prepareEmbeddedBrowser();
        auto* view = new QWebEngineView(page_);
        session::verifyEmbeddedPage(view->page());
        view->setObjectName(QStringLiteral("sitem"));
        view->setAccessibleName(QStringLiteral("Sanal Pos"));
        if (page_->layout()) page_->layout()->addWidget(view);
        note->hide();
        sitem_ = view;
    }
    // The address is already percent-encoded by odemeSayfasiAdresi, so fromEncoded takes it as it
    // is rather than encoding it again.
    static_cast<QWebEngineView*>(sitem_)->setUrl(QUrl::fromEncoded(address.toUtf8()));
#else
    // Built without an embedded browser: the system's browser shows the page.
    platform::services().openUrl(QUrl::fromEncoded(address.toUtf8()));
    note->setText(QString::fromUtf8("Ödeme sayfası tarayıcınızda açıldı."));
#endif
}

}  // namespace account
