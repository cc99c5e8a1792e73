/*
 * Implements the login window. It reads the remembered name and password, and turns everything
 * typed into upper case. On Giriş it looks up this computer's external address in a background
 * task and switches to LAN endpoints when that address is the configured own one; a second
 * background task then asks the server for this computer's record. loginAnswered decides the
 * outcome. Differing versions open the update window, and a missing record opens the request form
 * and exits. A typed name and password that match an active record save the settings and accept,
 * after a customer pick for sales staff; anything else returns to idle. eventFilter carries the
 * keyboard handling, and loginStepFinished is emitted where an attempt comes to rest.
 */
#include "session/Tgirisform.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QVBoxLayout>
#include <memory>

#include "platform/Services.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Async.h"
#include "session/ExternalIp.h"
#include "session/IniFile.h"
#include "session/LoginRules.h"
#include "session/ServerEndpoints.h"
#include "session/Tdosyaindir.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "records/Records.h"
#include "platform/Text.h"
#include "platform/WindowFit.h"

namespace session {

namespace {

using platform::u;

// Every typed or pasted letter becomes upper case by the program's one rule (Turkish: i -> İ).
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;
    // Always Acceptable: the text is rewritten in place, so no input is ever rejected or held as
    // intermediate.
    State validate(QString& input, int&) const override {
        input = platform::upperCase(input);
        return Acceptable;
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAutoFillBackground(true);
    // 1510114 as a Windows RGB value.
    label->setStyleSheet(QStringLiteral("QLabel { background: #E20A17; color: white; font-weight: bold; padding: 3px; }"));
    return label;
}

QLineEdit* upperCaseEdit(const char* name, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    // The validator is parented to the edit and is deleted with it.
    edit->setValidator(new UpperCase(edit));
    return edit;
}

}  // namespace

Tgirisform::Tgirisform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(u("Giriş"));
    // No owner: the window has its own taskbar entry while the main window is not shown yet.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(368, 550);
    platform::keepOnScreen(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(8);

    contactLabel = new QLabel(this);
    contactLabel->setObjectName(QStringLiteral("contactLabel"));
    contactLabel->setAlignment(Qt::AlignCenter);
    contactLabel->setWordWrap(true);
    QFont contactFont(QStringLiteral("Arial"));
    contactFont.setPixelSize(15);
    contactFont.setBold(true);
    contactLabel->setFont(contactFont);
    contactLabel->setStyleSheet(QStringLiteral("color: black;"));
    contactLabel->setText(u("Korvel Otomotiv\nB2B Sipariş Sistemi\n\nKullanıcı adınız ve şifreniz için\n"
                            "satış temsilcinize başvurunuz."));
    // A white shadow offset by one pixel with no blur gives the text a sharp light edge over the
    // gradient.
    auto* shadow = new QGraphicsDropShadowEffect(contactLabel);
    shadow->setColor(Qt::white);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    contactLabel->setGraphicsEffect(shadow);
    root->addWidget(contactLabel);
    root->addStretch(1);

    Label1 = fieldLabel(u(" Kullanıcı Adı:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    adi = upperCaseEdit("adi", u("Kullanıcı Adı"), this);
    Label1->setBuddy(adi);
    Label2 = fieldLabel(u(" Şifre:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    sifre = upperCaseEdit("sifre", u("Şifre"), this);
    sifre->setEchoMode(QLineEdit::Password);
    sifre->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // "*"
    Label2->setBuddy(sifre);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(adi), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(sifre)})
        root->addWidget(w);

    benihatirla = new QCheckBox(u("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    benihatirla->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    // Checked by default; AyarOku overrides this from the settings file when one exists.
    benihatirla->setChecked(true);
    root->addWidget(benihatirla);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(u("Giriş"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(u("Giriş"));
    Button2 = new QPushButton(u("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(u("Vazgeç"));
    // Enter in the edits is handled by the edits, never by a default button.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    RxGIFAnimator1 = new QProgressBar(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setAccessibleName(u("Bağlanıyor"));
    RxGIFAnimator1->setRange(0, 0);  // an endless busy animation
    RxGIFAnimator1->setTextVisible(false);
    RxGIFAnimator1->setFixedSize(40, 12);
    // Shown only while a background step of the login is running.
    RxGIFAnimator1->hide();
    buttons->addWidget(Button1);
    buttons->addWidget(RxGIFAnimator1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    // "Giriş", "Vazgeç", "Beni hatırla", user name, password, and round again (focusNextPrevChild).
    for (QWidget* w : tabOrder()) {
        // StrongFocus, so both a click and Tab can reach each widget of the cycle.
        w->setFocusPolicy(Qt::StrongFocus);
        // The buttons and the check box are filtered here for Tab; the two edits are installed
        // separately below for their Enter handling.
        if (w != adi && w != sifre) w->installEventFilter(this);
    }

    adi->installEventFilter(this);
    sifre->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    // Runs last, so the settings it reads land in widgets that already exist.
    FormCreate();
}

Tgirisform::~Tgirisform() = default;

void Tgirisform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the window on its current screen each time it is shown.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    adi->setFocus();
}

void Tgirisform::paintEvent(QPaintEvent*) {
    // The background picture: the company colours, dark at the foot.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0xF4, 0xF4, 0xF4));
    g.setColorAt(0.35, QColor(0xC8, 0x1E, 0x28));
    g.setColorAt(1.0, QColor(0x3A, 0x06, 0x0A));
    p.fillRect(rect(), g);
}

void Tgirisform::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the login; "Vazgeç" or the window's close button does.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// The order starts at the buttons, so Tab from the password wraps round to Giriş.
QList<QWidget*> Tgirisform::tabOrder() const { return {Button1, Button2, benihatirla, adi, sifre}; }

bool Tgirisform::focusNextPrevChild(bool next) {
    const QList<QWidget*> order = tabOrder();
    // When focus is outside the cycle, Tab is left to the default handling.
    const qsizetype at = order.indexOf(focusWidget());
    if (at < 0) return QDialog::focusNextPrevChild(next);
    const qsizetype n = order.size();
    // Tries the other n-1 widgets in the chosen direction and skips hidden or disabled ones; for
    // example, Tab from sifre (index 4) while Giriş is disabled tries 0 (Button1, disabled) and
    // then lands on 1 (Button2).
    for (qsizetype step = 1; step < n; ++step) {
        // n - step instead of a negative step keeps the index non-negative before the modulo:
        // going back one from index 0 gives (0+4)%5 = 4, sifre.
        QWidget* w = order[(at + (next ? step : n - step)) % n];
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // When no other widget can take focus, focus stays where it is but the Tab is still consumed.
    return true;
}

bool Tgirisform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With Ctrl or Alt held, Tab is left to the default handling.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        if (watched == adi) adiKeyDown(key);
        else if (watched == sifre) sifreKeyDown(key);
        // Return or Enter still marked accepted is swallowed. The edits' handlers ignore every
        // other key, and a key event arrives accepted, so Enter on the buttons or the check box
        // does nothing either.
        if (key->isAccepted() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tgirisform::FormCreate() {
    // Every new login window resets to the public endpoints; only the address check in
    // Button1Click switches to LAN.
    usePublicEndpoints();
    // The computer identifier is taken once, here, and later used for the credentials and the
    // server lookup.
    idsi = BilgisayarIdBul();
    AyarOku();
}

QString Tgirisform::settingsPath() { return AyarKlasoru() + QLatin1Char('/') + settingsFileName(); }

void Tgirisform::AyarOku() {
    IniFile ini;
    // Without a settings file the defaults stay: remember checked and both edits empty.
    if (!ini.load(settingsPath())) return;
    benihatirla->setChecked(ini.readBool(settingsSection(), rememberKey(), true));
    // When remember is off, the stored name and password are not loaded.
    if (!benihatirla->isChecked()) return;
    adi->setText(ini.readString(settingsSection(), nameKey(), QString()));
    sifre->setText(ini.readString(settingsSection(), passwordKey(), QString()));
}

void Tgirisform::AyarKaydet() {
    const QString path = settingsPath();
    // The settings folder's parent may be missing on a fresh account.
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini;
    ini.load(path);  // keep whatever else the file holds
    ini.writeString(settingsSection(), nameKey(), adi->text());
    ini.writeString(settingsSection(), passwordKey(), sifre->text());
    // Name and password are written whatever the check box says; AyarOku reads them back only when
    // it is checked.
    ini.writeBool(settingsSection(), rememberKey(), benihatirla->isChecked());
    // Not being able to remember the user does not stop the login.
    ini.save(path);
}

void Tgirisform::adiKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        // Other keys are ignored, so the edit processes them normally.
        event->ignore();
        return;
    }
    event->accept();
    // Text made only of whitespace counts as empty.
    if (adi->text().trimmed().isEmpty()) {
        platform::services().playSound(platform::SystemSound::Stop);
        platform::services().showPlainWarning(u("Lütfen kullanıcı adını giriniz !"));
        adi->selectAll();
        adi->setFocus();
        return;
    }
    sifre->selectAll();
    sifre->setFocus();
}

void Tgirisform::sifreKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        event->ignore();
        return;
    }
    event->accept();
    if (sifre->text().trimmed().isEmpty()) {
        platform::services().playSound(platform::SystemSound::Stop);
        platform::services().showPlainWarning(u("Lütfen kullanıcı şifresini giriniz !"));
        sifre->selectAll();
        sifre->setFocus();
        return;
    }
    // A login already under way is not started twice.
    if (Button1->isEnabled()) Button1Click();
}

void Tgirisform::Button1Click() {
    Button1->setText(u("Bağlanıyor..."));
    // The button stays disabled until the attempt comes to rest, which keeps a second login from
    // starting.
    Button1->setEnabled(false);
    RxGIFAnimator1->show();
    // Shared by the task and the continuation; the task writes it before the continuation reads
    // it.
    auto ip = std::make_shared<QString>();
    // Read on the user-interface thread and captured by value, so the task never reads the
    // settings itself.
    const QString ownIp = endpointSettings().ownPublicIp;
    // The QPointer becomes null if the window is destroyed before the lookup ends; the
    // continuation then does nothing.
    QPointer<Tgirisform> self(this);
    Async([ip, ownIp] {
        *ip = DisIpAl();
        // An empty lookup never switches to LAN, even when ownPublicIp is empty as well.
        if (!ip->isEmpty() && *ip == ownIp) useLanEndpoints();
    }).Await([self, ip] {
        if (!self) return;
        self->Button1->setText(u("Giriş!"));
        self->RxGIFAnimator1->hide();
        self->Devamet(*ip);
    });
}

void Tgirisform::Devamet(const QString& ip) {
    // An empty external address means the lookup failed: the attempt ends with a message and Giriş
    // enabled again.
    if (ip.trimmed().isEmpty()) {
        MesajGoster(u("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"), MsgKind::Error, platform::kOk, MsgButton::OK);
        Button1->setEnabled(true);
        emit loginStepFinished();
        return;
    }
    Bilgim->SetDisip(ip.toStdString());
    // Host, port and TLS settings are read after the possible LAN switch, so they follow it.
    bagim->setHostName(SunucuAdresi());
    bagim->setPort(SunucuPortu());
    {
        const EndpointSettings endpoints = endpointSettings();
        bagim->setTls(endpoints.tlsPlain, endpoints.tlsPin, endpoints.tlsCaFile);
    }
    // The server verifies who is calling on every connection: this computer and what was typed.
    bagim->setCredentials(idsi, adi->text(), sifre->text());

    // The task uses a clone and leaves bagim itself to the user-interface thread.
    std::shared_ptr<remote::Connection> copy = bagim->clone();
    auto answer = std::make_shared<TSonucBilgisi>();
    auto answered = std::make_shared<bool>(false);
    const QString id = idsi;
    QPointer<Tgirisform> self(this);
    // answered stays false when the lookup fails without returning an answer.
    Async([copy, answer, answered, id] { *answered = SunucuBilgisiAl(*copy, id, *answer); })
        .Await([self, answer, answered] {
            if (self) self->loginAnswered(*answered, *answer);
        });
}

bool Tgirisform::SunucuBilgisiAl(remote::Connection& copy, const QString& idsi, TSonucBilgisi& into) {
    // found separates an answer without a record from a successful call; either way the result is
    // false.
    bool found = false;
    try {
        // With flag 0, BaglantiKur shows its retry boxes but no final message; a connection that
        // cannot be opened makes withServer return false, and found stays false.
        withServer(copy, 0, [&](remote::TServerMethods1Client& proxy) {
            // An answer without a record is no answer.
            if (const TSonucBilgisi* server = proxy.last().BuyukGetir(idsi)) {
                into.Kopyala(*server);
                found = true;
            }
        });
    } catch (...) {
        // Any exception from the call becomes a plain false, and loginAnswered then shows the
        // connection failure.
        return false;
    }
    if (!found) return false;
    // These local computer details are set after the copy, so they are the values the record
    // keeps.
    into.SetBilgiSayarAdi(BilgisayarAdiAl().toStdString());
    into.SetBilgisayarKullanici(KullaniciAdiAl().toStdString());
    into.SetIcip(IcIpAl().toStdString());
    into.SetBILGISAYARID(BilgisayarIdBul().toStdString());
    // The external address is looked up again here, inside the task.
    into.SetDisip(DisIpAl().toStdString());
    return true;
}

void Tgirisform::backToIdle() {
    Button1->setEnabled(true);
    adi->selectAll();
    adi->setFocus();
    emit loginStepFinished();
}

void Tgirisform::endProcess() {
    platform::services().exitProcess(0);
    // Only a replaced exit service returns; the window then closes without a user.
    reject();
    emit loginStepFinished();
}

void Tgirisform::loginAnswered(bool answered, const TSonucBilgisi& answer) {
    RxGIFAnimator1->hide();
    // With no answer, the failure box is shown and Giriş is offered again.
    if (!answered) {
        MesajGoster(u("Bağlantı Kurulamadı !"), MsgKind::Error, platform::kOk, MsgButton::OK);
        backToIdle();
        return;
    }
    Bilgim->Kopyala(answer);
    // The update window runs modally and normally ends the process; only if it returns does the
    // login go on with the checks below.
    if (needsUpdate(Bilgim->Version())) GuncellemeAc();
    // When Varmi() is false, the request form opens and the program ends.
    if (!Bilgim->Varmi()) {
        IstekFormuAc(WebAdresi());
        endProcess();
        return;
    }
    // The typed name and password must both equal the record's. A matching but inactive record
    // (AKTIF other than 1) gets the same wrong-credentials message.
    if (credentialsMatch(adi->text(), sifre->text(), *Bilgim)) {
        // Saved before the AKTIF check, so a matching but inactive login still remembers its
        // input.
        AyarKaydet();
        if (Bilgim->AKTIF() == 1) {
            // From here on every connection identifies itself with the session record.
            bagim->setCredentials(QString::fromStdString(Bilgim->BILGISAYARID()), QString::fromStdString(Bilgim->ADI()),
                                  QString::fromStdString(Bilgim->SIFRE()));
            // Sales staff who pick no customer end the program, and CariSec has already emitted
            // loginStepFinished.
            if (isSalesStaff(Bilgim->MusteriTipi()) && !CariSec()) return;
            accept();
            emit loginStepFinished();
            return;
        }
    }
    MesajGoster(u("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"), MsgKind::Warning, platform::kOk,
                MsgButton::OK);
    backToIdle();
}

bool Tgirisform::CariSec() {
    // Without an installed picker there is no pick, so the process ends.
    if (pickCustomer && pickCustomer(*this)) return true;
    endProcess();
    return false;
}

void Tgirisform::GuncellemeAc() {
    // A window on the stack: exec returns only if ending the process is replaced.
    Tdosyaindir window(this, Bilgim->Version());
    window.exec();
}

void Tgirisform::IstekFormuAc(const QString& webRoot) {
    const QString address = requestFormAddress(webRoot, BilgisayarIdBul());
    // An installed opener shows the form itself; otherwise the platform services open the address.
    if (openRequestForm) openRequestForm(requestFormCaption(), address);
    else platform::services().openUrl(QUrl(address));
}

// Vazgeç ends the process rather than only closing the window.
void Tgirisform::Button2Click() { endProcess(); }

}  // namespace session
