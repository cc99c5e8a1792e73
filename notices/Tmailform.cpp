/*
 * Lets the user write a subject and a message, and sends them with the customer details the server
 * holds for this computer. Button2Click checks the fields, disables the send button and runs the
 * static MailGonder on a worker over a shared connection copy. The completion runs back on the
 * window: it shows the outcome, re-enables sending and emits sendFinished. While sending_ is set,
 * the window refuses to close and ignores further sends.
 */
#include "notices/Tmailform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "notices/NoticeRules.h"
#include "notices/SendForm.h"
#include "records/TransferObjects.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Async.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"

namespace notices {

namespace {

using platform::u;
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Tmailform::Tmailform(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi)
    : QDialog(owner), con(connection.clone()) {
    Bilgim.Kopyala(bilgi);
    setObjectName(QStringLiteral("mailform"));
    setWindowTitle(u("Mail Gönder"));
    resize(671, 451);

    auto* root = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    auto* baslikLabel = new QLabel(u("Konu:"), this);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    baslik->setAccessibleName(u("Konu"));
    baslikLabel->setBuddy(baslik);
    auto* konuLabel = new QLabel(u("Mail:"), this);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    konu->setAccessibleName(u("Mail"));
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus onward instead of inserting a tab character into the message.
    konu->setTabChangesFocus(true);
    konuLabel->setBuddy(konu);
    form->addWidget(baslikLabel, 0, 0, Qt::AlignRight);
    form->addWidget(baslik, 0, 1);
    form->addWidget(konuLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    form->addWidget(konu, 1, 1);
    form->setRowStretch(1, 1);
    root->addLayout(form, 1);

    gonderKapatEkle(this, root, Button2, Button1, [this] { Button2Click(); }, [this] { Button1Click(); });
    if (owner) move(owner->geometry().center() - rect().center());
    baslik->setFocus();
}

// The completion in Button2Click holds only a weak reference to alive_, which expires when the
// window is destroyed, so a send that ends later does not touch the window.
Tmailform::~Tmailform() { *alive_ = false; }

// The subject is checked first, then the message; only the first empty one is warned about, and
// spaces alone count as empty.
bool Tmailform::MailDenetle() {
    if (baslik->text().trimmed().isEmpty()) {
        alanUyarisi(baslik, u("Lütfen Başlık Giriniz !"));
        return false;
    }
    if (konu->toPlainText().trimmed().isEmpty()) {
        alanUyarisi(konu, u("Lütfen Konu Giriniz !"));
        return false;
    }
    return true;
}

// Looks up the customer by computer ID, then sends the stored details through a second client on
// the same connection. Returns false only when the connection opened, a customer was found and the
// send returned; an unopened connection, no customer or any exception all give true.
bool Tmailform::MailGonder(remote::Connection& con, const QString& idsi, const QString& baslik,
                           const QStringList& lines) {
    try {
        bool sent = false;
        const bool opened = session::withServer(con, 1, [&](remote::TServerMethods1Client& proxy) {
            const TMobilCariBilgisi* cari = proxy.MobilCariBilgisiGetir(0, idsi);
            if (!cari) return;  // no customer for this computer
            remote::TServerMethods1Client second(con);
            second.last().MailGonserCariNormal(
                idsi, baslik, q(cari->CARIADI()), q(cari->ADRES1()), q(cari->ADRES2()), q(cari->ILCE()),
                q(cari->SEHIR()), q(cari->TEL1()), q(cari->FAX1()), q(cari->VERGIDAIRESI()),
                q(cari->VERGINO()), q(cari->YETKILI()), q(cari->KULLANICIADI()), q(cari->SIFRE()),
                q(cari->MAIL()), QString(), virgulluMetin(lines));
            sent = true;
        });
        return !(opened && sent);
    } catch (...) {
        return true;
    }
}

void Tmailform::Button2Click() {
    if (sending_ || !MailDenetle()) return;
    sending_ = true;
    Button2->setEnabled(false);
    const QString idsi = bilgisayarIdsi(Bilgim);
    const QString subject = baslik->text();
    const QStringList lines = satirlar(konu->toPlainText());
    // Shared between the worker and the completion; the worker writes it and the completion reads
    // it.
    auto failed = std::make_shared<bool>(true);
    // The worker holds its own reference to the connection, so the connection stays alive even if
    // the window is destroyed mid-send.
    std::shared_ptr<remote::Connection> connection = con;
    std::weak_ptr<bool> alive = alive_;
    Async([=] { *failed = MailGonder(*connection, idsi, subject, lines); }).Await([this, failed, alive] {
        if (alive.expired()) return;
        if (*failed)
            session::MesajGoster(u("Mail Göndermede Hata\nLütfen Tekrar Deneyin !"), session::MsgKind::Error,
                                 platform::kOk, session::MsgButton::OK);
        else
            session::MesajGoster(u("Mail Gönderildi !"), session::MsgKind::Information, platform::kOk,
                                 session::MsgButton::OK);
        sending_ = false;
        Button2->setEnabled(true);
        emit sendFinished(*failed);
    });
}

// Button2 is disabled during a send, so Kapat does nothing until the send completes.
void Tmailform::Button1Click() {
    if (Button2->isEnabled()) reject();
}

void Tmailform::reject() {
    // Not while a message is being sent.
    if (sending_) return;
    QDialog::reject();
}

}  // namespace notices
