#include "notices/Tmailform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "notices/NoticeRules.h"
#include "records/TransferObjects.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Async.h"
#include "session/Guarded.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"

namespace notices {

namespace {

using platform::u;
QString q(const std::string& s) { return QString::fromStdString(s); }

void uyar(QWidget* field, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) memo->selectAll();
    field->setFocus();
    session::MesajGoster(text, session::MsgKind::Warning, platform::kOk, session::MsgButton::OK);
}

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
    konu->setTabChangesFocus(true);
    konuLabel->setBuddy(konu);
    form->addWidget(baslikLabel, 0, 0, Qt::AlignRight);
    form->addWidget(baslik, 0, 1);
    form->addWidget(konuLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    form->addWidget(konu, 1, 1);
    form->setRowStretch(1, 1);
    root->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(u("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(u("Gönder"));
    Button2->setAutoDefault(false);
    Button1 = new QPushButton(u("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(u("Kapat"));
    Button1->setAutoDefault(false);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    root->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, [this] { session::guarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    if (owner) move(owner->geometry().center() - rect().center());
    baslik->setFocus();
}

Tmailform::~Tmailform() { *alive_ = false; }

bool Tmailform::MailDenetle() {
    if (baslik->text().trimmed().isEmpty()) {
        uyar(baslik, u("Lütfen Başlık Giriniz !"));
        return false;
    }
    if (konu->toPlainText().trimmed().isEmpty()) {
        uyar(konu, u("Lütfen Konu Giriniz !"));
        return false;
    }
    return true;
}

bool Tmailform::MailGonder(remote::Connection& con, const QString& idsi, const QString& baslik,
                           const QStringList& lines) {
    try {
        bool sent = false;
        const bool opened = session::withServer(con, 1, [&](remote::TServerMethods1Client& proxy) {
            const TMobilCariBilgisi* cari = proxy.MobilCariBilgisiGetir(0, idsi);
            if (!cari) return;  // no customer for this computer
            remote::TServerMethods1Client second(con);
            second.MailGonserCariNormal(idsi, baslik, q(cari->CARIADI()), q(cari->ADRES1()), q(cari->ADRES2()),
                                        q(cari->ILCE()), q(cari->SEHIR()), q(cari->TEL1()), q(cari->FAX1()),
                                        q(cari->VERGIDAIRESI()), q(cari->VERGINO()), q(cari->YETKILI()),
                                        q(cari->KULLANICIADI()), q(cari->SIFRE()), q(cari->MAIL()), QString(),
                                        virgulluMetin(lines));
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
    QString idsi = QString::fromStdString(Bilgim.BILGISAYARID());
    if (idsi.isEmpty()) idsi = session::BilgisayarIdBul();
    const QString subject = baslik->text();
    const QStringList lines = satirlar(konu->toPlainText());
    auto failed = std::make_shared<bool>(true);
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

void Tmailform::Button1Click() {
    if (Button2->isEnabled()) reject();
}

void Tmailform::reject() {
    // Not while a message is being sent.
    if (sending_) return;
    QDialog::reject();
}

}  // namespace notices
