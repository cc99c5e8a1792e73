/*
 * Collects a firm's details and a wanted user name and password, and sends them to the server as a
 * password change request. The constructor builds the form and fills the computer ID, user name
 * and firm name from the session record. It then asks the server for the rest of the firm's
 * details by computer ID. Sending first checks the required fields, then makes the call on the
 * user-interface thread. Both server calls close the window's connection copy first and run
 * through session::withServer.
 */
#include "notices/Tkullanicikayit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "notices/SendForm.h"
#include "records/TransferObjects.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"

namespace notices {

namespace {

using platform::u;
// Converts the record getters' std::string values, read as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// build must run first, since the lines after it write into the edits it creates;
// FirmaBilgisiDoldur comes after Bilgim is copied because idsi reads it.
Tkullanicikayit::Tkullanicikayit(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi)
    : QDialog(owner), con(connection.clone()) {
    Bilgim.Kopyala(bilgi);
    build();
    lblid->setText(u("Bilgisayar ID: ") + idsi());
    kullaniciadi->setText(q(Bilgim.ADI()));
    firmaadi->setText(q(Bilgim.CariAdi()));
    FirmaBilgisiDoldur();
    setWindowTitle(u("Şifre Değiştirme İsteği"));
}

Tkullanicikayit::~Tkullanicikayit() = default;

QString Tkullanicikayit::idsi() const { return bilgisayarIdsi(Bilgim); }

void Tkullanicikayit::build() {
    setObjectName(QStringLiteral("kullanicikayit"));
    resize(705, 514);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    setFont(f);

    auto* root = new QVBoxLayout(this);
    lblid = new QLabel(this);
    lblid->setObjectName(QStringLiteral("lblid"));
    lblid->setTextFormat(Qt::PlainText);
    lblid->setAccessibleName(u("Bilgisayar ID"));
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(lblid);

    auto* grid = new QGridLayout;
    // Columns 1 and 2 share the spare width equally, so paired edits such as İlçe and Şehir get
    // half each, while column 0 keeps the labels' width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Writes into the shared row counter, so headings and lines appear in the order they are
    // called.
    auto heading = [&](const char* text) {
        auto* l = new QLabel(u(text), this);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, row++, 0, 1, 3);
    };
    auto edit = [&](const char* name, const QString& accessible) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(accessible);
        return e;
    };
    // One label with one edit across both columns, or two edits side by side.
    auto line = [&](const char* label, QLineEdit* first, QLineEdit* second = nullptr) {
        auto* l = new QLabel(u(label), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(first);
        grid->addWidget(l, row, 0);
        if (second) {
            grid->addWidget(first, row, 1);
            grid->addWidget(second, row, 2);
        } else {
            // A single edit spans columns 1 and 2, matching the width of a pair.
            grid->addWidget(first, row, 1, 1, 2);
        }
        ++row;
    };
    heading("Firma Bilgileri");
    firmaadi = edit("firmaadi", u("Firma Adı"));
    adres1 = edit("adres1", u("Adres"));
    adres2 = edit("adres2", u("Adres2"));
    ilce = edit("ilce", u("İlçe"));
    sehir = edit("sehir", u("Şehir"));
    telefon = edit("telefon", u("Telefon"));
    fax = edit("fax", u("Fax"));
    vd = edit("vd", u("Vergi Dairesi"));
    vn = edit("vn", u("Vergi No"));
    line("Firma Adı:", firmaadi);
    line("Adres:", adres1);
    line("Adres2:", adres2);
    line("İlçe/Şehir:", ilce, sehir);
    line("Telefon/Fax:", telefon, fax);
    line("Vergi Dairesi / No:", vd, vn);
    heading("Kullanıcı Bilgileri");
    yetkili = edit("yetkili", u("Yetkili"));
    kullaniciadi = edit("kullaniciadi", u("Kullanıcı Adı"));
    sifre = edit("sifre", u("Şifre"));
    mail = edit("mail", u("Mail"));
    kargoambar = edit("kargoambar", u("Kargo Ambar"));
    line("Yetkili:", yetkili);
    line("Kullanıcı Adı:", kullaniciadi);
    line("Şifre:", sifre);
    line("Mail:", mail);
    line("Kargo Ambar:", kargoambar);
    root->addLayout(grid);
    root->addStretch(1);

    gonderKapatEkle(this, root, Button2, Button1, [this] { Button2Click(); }, [this] { Button1Click(); });
    // Centres over the owner when there is one; for a top-level owner its geometry is in screen
    // coordinates.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
}

void Tkullanicikayit::FirmaBilgisiDoldur() {
    con->close();
    // A connection that cannot be opened leaves the firm lines empty; so does an unknown computer.
    session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        // The firm name is not overwritten here: it stays as the session record gave it, while the
        // address, phone, fax and tax lines come from the server's record for this computer.
        const TMobilCariBilgisi* cari = proxy.last().MobilCariBilgisiGetir(0, idsi());
        if (!cari) return;
        adres1->setText(q(cari->ADRES1()));
        adres2->setText(q(cari->ADRES2()));
        ilce->setText(q(cari->ILCE()));
        sehir->setText(q(cari->SEHIR()));
        telefon->setText(q(cari->TEL1()));
        fax->setText(q(cari->FAX1()));
        vd->setText(q(cari->VERGIDAIRESI()));
        vn->setText(q(cari->VERGINO()));
    });
}

// Checks the listed fields in order and stops at the first one that is empty or holds only spaces,
// warning on that field. Adres2, Fax, the two tax fields and Kargo Ambar may stay empty. Example:
// with both İlçe and Mail empty, only the İlçe message appears.
bool Tkullanicikayit::AlanlariDenetle() {
    const struct {
        QLineEdit* edit;
        const char* message;
    } required[] = {
        {firmaadi, "Firma Adı boş olamaz !"},    {adres1, "Adres boş olamaz !"},
        {ilce, "İlçe Adı boş olamaz !"},         {sehir, "Şehir Adı boş olamaz !"},
        {telefon, "Telefon  boş olamaz !"},      {yetkili, "Yetkili  boş olamaz !"},
        {kullaniciadi, "Kullanıcı  boş olamaz !"}, {sifre, "Şifre  boş olamaz !"},
        {mail, "Mail  boş olamaz !"},
    };
    for (const auto& r : required) {
        if (!r.edit->text().trimmed().isEmpty()) continue;
        alanUyarisi(r.edit, u(r.message));
        return false;
    }
    return true;
}

void Tkullanicikayit::SifreIstegiGonder() {
    // As in FirmaBilgisiDoldur, the call starts on a closed connection copy.
    con->close();
    // A server failure is not caught here: it reaches the error display.
    const bool sent = session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        proxy.last().MailGonserCari(idsi(), u("Şifre Değiştirme İsteği"), firmaadi->text(), adres1->text(),
                                    adres2->text(), ilce->text(), sehir->text(), telefon->text(), fax->text(),
                                    vd->text(), vn->text(), yetkili->text(), kullaniciadi->text(),
                                    sifre->text(), mail->text(), kargoambar->text());
    });
    // When withServer reports that the call did not run, no confirmation is shown.
    if (!sent) return;
    session::MesajGoster(u("İsteğiniz Gönderildi!"), session::MsgKind::Information, platform::kOk,
                         session::MsgButton::OK);
}

void Tkullanicikayit::Button2Click() {
    // Nothing is sent unless every required field is filled.
    if (!AlanlariDenetle()) return;
    SifreIstegiGonder();
}

// Rejected is the only result this window sets; a send leaves it open.
void Tkullanicikayit::Button1Click() { reject(); }

}  // namespace notices
