/*
 * Tests the login window Tgirisform against the fake server and web services of LoginFixture. Each
 * test changes serverRecord, the web answers or the endpoint settings, then opens a window wired
 * to the fixture's connection and to this test's session record. It types into the window and
 * presses a button or key. Afterwards it checks the record, the messages and exits captured by the
 * fake services, the settings file, and the calls the server received. The request form is
 * captured in requestForms rather than opened.
 */
#include <QApplication>
#include <QStyle>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

#include "LoginFixture.h"
#include "session/IniFile.h"
#include "session/Tdosyaindir.h"
#include "session/Tgirisform.h"
#include "session/Utilities.h"

namespace {

using session::Tgirisform;
using testing_support::u;

class LoginWindow : public testing_support::LoginFixture {
protected:
    // Every window shares the fixture's connection and fills this test's record. openRequestForm
    // is replaced by a recorder that stores "caption | address".
    std::unique_ptr<Tgirisform> openWindow() {
        auto w = std::make_unique<Tgirisform>();
        w->bagim = &bagc;
        w->Bilgim = &record;
        w->openRequestForm = [this](const QString& caption, const QString& address) {
            requestForms << caption + QStringLiteral(" | ") + address;
        };
        w->show();
        return w;
    }
    // Types the name and password, presses "Giriş" and waits until the login settles.
    void login(Tgirisform& w, const QString& name, const QString& password) {
        w.adi->setText(name);
        w.sifre->setText(password);
        QSignalSpy settled(&w, &Tgirisform::loginStepFinished);
        w.Button1->click();
        // Checked straight after the click: while connecting, the button reads "Bağlanıyor...", is
        // disabled, and the animation is shown.
        EXPECT_EQ(w.Button1->text(), u("Bağlanıyor..."));
        EXPECT_FALSE(w.Button1->isEnabled());
        EXPECT_TRUE(w.RxGIFAnimator1->isVisible());
        // If the signal fired during click(), wait() times out, but the earlier emission still
        // counts and the assertion passes.
        ASSERT_TRUE(settled.wait(20000) || settled.count() > 0);
    }
    session::IniFile settings() {
        session::IniFile ini;
        // Reloaded on each call, so it reflects the file as the last login left it.
        ini.load(Tgirisform::settingsPath());
        return ini;
    }

    TSonucBilgisi record;
    QStringList requestForms;
};

TEST_F(LoginWindow, ACorrectLoginFillsTheSessionRecordAndRemembersTheUser) {
    // A different ID is set in advance to show that the login overwrites it with this computer's
    // own ID.
    record.SetBILGISAYARID("ONCEKI");
    auto w = openWindow();
    EXPECT_EQ(w->windowTitle(), u("Giriş"));
    EXPECT_TRUE(w->benihatirla->isChecked());
    // Focus on the name field can only be expected when the window is active, so an inactive
    // window also passes.
    EXPECT_TRUE(w->adi->hasFocus() || !w->isActiveWindow());
    login(*w, "DEMO", "GIZLI");

    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join('|').toStdString();
    EXPECT_TRUE(fake->exits.empty());
    // The server's record, with this computer's own identity over it.
    EXPECT_EQ(record.ADI(), "DEMO");
    EXPECT_EQ(record.CARINO(), 120);
    EXPECT_EQ(record.CariAdi(), "ÖRNEK OTO YEDEK PARÇA");
    EXPECT_EQ(record.BILGISAYARID(), session::BilgisayarIdBul().toStdString());
    EXPECT_EQ(record.BilgiSayarAdi(), session::BilgisayarAdiAl().toStdString());
    // kOtherIp is what the fixture's /ip service answers, an address that is not the wholesaler's
    // own.
    EXPECT_EQ(record.Disip(), kOtherIp);
    // The server was asked with the computer ID, on the public host.
    ASSERT_EQ(loginCalls(), 1);
    // The first parameter of the single login call is this computer's ID.
    EXPECT_EQ(server.dispatcher.calls().front().params.at(0).asText(), session::BilgisayarIdBul().toStdString());
    EXPECT_EQ(bagc.param("HostName"), u("127.0.0.1"));
    EXPECT_FALSE(session::lanEndpointsInUse());
    EXPECT_EQ(ipRequests(), 2);  // once before the call, once after it

    session::IniFile ini = settings();
    EXPECT_EQ(ini.readString("kullanici", "isim", ""), u("DEMO"));
    EXPECT_EQ(ini.readString("kullanici", "sifre", ""), u("GIZLI"));
    EXPECT_TRUE(ini.readBool("kullanici", u("hatırla"), false));
    // The settings file holds the password, and it is created readable and writable by its owner
    // only (0600).
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Tgirisform::settingsPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next start fills name and password from the file.
    auto next = openWindow();
    // A new window reads the remembered name and password from the file the first login wrote.
    EXPECT_EQ(next->adi->text(), u("DEMO"));
    EXPECT_EQ(next->sifre->text(), u("GIZLI"));
}

TEST_F(LoginWindow, BackToTheWindowWithAWarningForWrongOrInactiveUsers) {
    struct Case {
        const char* name;
        const char* password;
        int aktif;
        bool settingsWritten;
    };
    // The first two cases are refused on credentials; the third is refused only because AKTIF is
    // 0, and it still writes the settings file.
    const Case cases[] = {
        {"DEMO", "YANLIS", 1, false},
        {"BASKA", "GIZLI", 1, false},
        {"DEMO", "GIZLI", 0, true},  // right name and password, but the user is not active
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        QFile::remove(Tgirisform::settingsPath());
        fake->messages.clear();
        serverRecord.SetAKTIF(c.aktif);
        auto w = openWindow();
        // "Remember me" is unticked in every case, yet the third case still writes the file.
        w->benihatirla->setChecked(false);
        login(*w, c.name, c.password);

        // A refusal leaves the window open and rejected, so the user can try again.
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(fake->messages.size(), 1u);
        EXPECT_EQ(fake->messages[0].text, u("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
        EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Warning);
        EXPECT_EQ(fake->messages[0].buttons, platform::kOk);
        EXPECT_TRUE(w->Button1->isEnabled());
        EXPECT_EQ(w->Button1->text(), u("Giriş!"));
        EXPECT_EQ(QFile::exists(Tgirisform::settingsPath()), c.settingsWritten);
        EXPECT_TRUE(fake->exits.empty());
    }
    // Written although unticked and although the user could not enter; nothing is filled next time.
    session::IniFile ini = settings();
    EXPECT_EQ(ini.readString("kullanici", "isim", ""), u("DEMO"));
    EXPECT_FALSE(ini.readBool("kullanici", u("hatırla"), true));
    auto next = openWindow();
    EXPECT_FALSE(next->benihatirla->isChecked());
    EXPECT_TRUE(next->adi->text().isEmpty());
    EXPECT_TRUE(next->sifre->text().isEmpty());
}

TEST_F(LoginWindow, AnUnknownComputerGetsTheRequestFormAndTheProgramEnds) {
    serverRecord.SetVarmi(false);  // the password is right, but the computer comes first
    auto w = openWindow();
    login(*w, "DEMO", "GIZLI");

    ASSERT_EQ(requestForms.size(), 1);
    // The caption and the address joined by " | ". The address is the web root, the form page, and
    // this computer's ID after id=.
    EXPECT_EQ(requestForms[0], u("Korvel Otomotiv B2B İstek Formu | ") + web.url("/") +
                                   u("formmailgonder.aspx?carino=0&kullanici= &id=") + session::BilgisayarIdBul());
    EXPECT_EQ(fake->exits, std::vector<int>{0});
    EXPECT_NE(w->result(), QDialog::Accepted);
    // No settings are written for an unknown computer, even when the password is right.
    EXPECT_FALSE(QFile::exists(Tgirisform::settingsPath()));
}

TEST_F(LoginWindow, AnyOtherServerVersionOpensTheUpdate) {
    // A version both below and above 3 leads to the installer at targetPath being started with
    // /silent, and then the program ends.
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        fake->started.clear();
        fake->exits.clear();
        serverRecord.SetVersion(version);
        auto w = openWindow();
        login(*w, "DEMO", "GIZLI");

        ASSERT_EQ(fake->started.size(), 1u);
        EXPECT_EQ(fake->started[0].program, session::Tdosyaindir::targetPath());
        EXPECT_EQ(fake->started[0].arguments, QStringList{"/silent"});
        ASSERT_FALSE(fake->exits.empty());
        EXPECT_EQ(fake->exits[0], 0);
    }
}

TEST_F(LoginWindow, NoExternalAddressMeansNoServerCall) {
    // The external address service answers 503 on every request.
    web.on("/ip", {503, "busy", true, "text/plain"});
    auto w = openWindow();
    login(*w, "DEMO", "GIZLI");

    EXPECT_EQ(ipRequests(), 3);  // the bounded number of attempts, then it gives up
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, u("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"));
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(loginCalls(), 0);
    EXPECT_TRUE(w->Button1->isEnabled());
    EXPECT_NE(w->result(), QDialog::Accepted);

    // A service that answers again lets the next attempt through.
    setIpAnswer(kOtherIp);
    login(*w, "DEMO", "GIZLI");
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(LoginWindow, ServerUnreachableOrFailingShowsTheConnectionMessage) {
    struct Case {
        const char* what;
        bool reachable;
        std::size_t retryBoxes;
    };
    // A failure answer from the server shows no retry boxes. An unreachable server shows 11 retry
    // boxes before the final message.
    for (const Case c : {Case{"call fails", true, 0}, Case{"unreachable", false, 11}}) {
        SCOPED_TRACE(c.what);
        fake->messages.clear();
        fake->plainBoxes.clear();
        if (c.reachable) {
            // Only the BuyukGetir method fails; the server itself still answers.
            server.dispatcher.on("TServerMethods1.BuyukGetir",
                                 [](const wire::Call&) { return wire::Answer::failure("veritabanı hatası"); });
        } else {
            // With the test server stopped, connections to its port fail.
            server.test.stop();
        }
        auto w = openWindow();
        login(*w, "DEMO", "GIZLI");

        EXPECT_EQ(fake->plainBoxes.size(), c.retryBoxes);
        ASSERT_EQ(fake->messages.size(), 1u);
        EXPECT_EQ(fake->messages[0].text, u("Bağlantı Kurulamadı !"));
        EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
        EXPECT_TRUE(w->Button1->isEnabled());
        EXPECT_FALSE(w->RxGIFAnimator1->isVisible());
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_EQ(record.ADI(), "");  // nothing of a failed call reaches the session record
    }
}

TEST_F(LoginWindow, TheWholesalersOwnAddressSwitchesToTheLanServer) {
    session::EndpointSettings s = session::endpointSettings();
    s.publicServerHost = "127.0.0.2";  // nothing listens there
    s.publicServerPort = 1;
    s.lanServerPort = server.port();
    session::setEndpointSettings(s);
    bagc.setPort(1);  // the login chooses the port with the host
    // kOwnIp is the wholesaler's own external address. Getting it makes the login use the LAN host
    // and port instead of the public ones.
    setIpAnswer(kOwnIp);
    auto w = openWindow();
    login(*w, "DEMO", "GIZLI");

    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(session::lanEndpointsInUse());
    EXPECT_EQ(bagc.param("HostName"), u("127.0.0.1"));
    // The port is now the LAN server's port, although bagc started on port 1.
    EXPECT_EQ(bagc.param("Port"), QString::number(server.port()));
    // The web and picture addresses also move under /lan/.
    EXPECT_EQ(session::WebAdresi(), web.url("/lan/"));
    EXPECT_EQ(session::ResimAdresi(), web.url("/lan/") + u("resimgoster.ashx?id="));
    EXPECT_EQ(record.Disip(), kOwnIp);
}

TEST_F(LoginWindow, SalesStaffPickACustomerOrTheProgramEnds) {
    // Type 2 counts as sales staff, so the login asks for a customer to be picked.
    serverRecord.SetMusteriTipi(2);
    {
        auto w = openWindow();  // no picker yet: as if it was closed without a choice
        login(*w, "DEMO", "GIZLI");
        EXPECT_EQ(fake->exits, std::vector<int>{0});
        EXPECT_NE(w->result(), QDialog::Accepted);
    }
    fake->exits.clear();
    auto w = openWindow();
    int asked = 0;
    // pickCustomer receives the login window itself. Returning true after setting CARINO to 777
    // lets the login be accepted with that customer.
    w->pickCustomer = [&](Tgirisform& owner) {
        ++asked;
        EXPECT_EQ(&owner, w.get());
        record.SetCARINO(777);
        return true;
    };
    login(*w, "DEMO", "GIZLI");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(record.CARINO(), 777);
    EXPECT_TRUE(fake->exits.empty());
}

TEST_F(LoginWindow, EnterInTheEditsAndUpperCaseTyping) {
    auto w = openWindow();
    w->adi->setFocus();
    // Enter in the empty name field shows one warning with the stop sound and does not accept the
    // dialog.
    QTest::keyClick(w->adi, Qt::Key_Return);
    EXPECT_EQ(fake->plainWarnings, QStringList{u("Lütfen kullanıcı adını giriniz !")});
    EXPECT_EQ(fake->sounds, std::vector<platform::SystemSound>{platform::SystemSound::Stop});
    EXPECT_EQ(w->result(), QDialog::Rejected);  // Enter is not a default button press
    EXPECT_TRUE(w->isVisible());

    QTest::keyClicks(w->adi, "demo");
    // Typed letters appear in upper case.
    EXPECT_EQ(w->adi->text(), u("DEMO"));
    QTest::keyClick(w->adi, Qt::Key_Return);
    // With a name filled in, Enter in the name field adds no warning: the count stays at 1.
    EXPECT_EQ(fake->plainWarnings.size(), 1);

    // Enter with an empty password warns about the password and makes no server call.
    QTest::keyClick(w->sifre, Qt::Key_Return);
    EXPECT_EQ(fake->plainWarnings.last(), u("Lütfen kullanıcı şifresini giriniz !"));
    EXPECT_EQ(loginCalls(), 0);

    QTest::keyClicks(w->sifre, "gIzLI");
    EXPECT_EQ(w->sifre->text(), u("GIZLI"));
    EXPECT_EQ(w->sifre->echoMode(), QLineEdit::Password);
    QSignalSpy settled(w.get(), &Tgirisform::loginStepFinished);
    // With both fields filled, Enter in the password field starts the login just as the button
    // does.
    QTest::keyClick(w->sifre, Qt::Key_Return);
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_EQ(w->result(), QDialog::Accepted);

    // One rule for typed and pasted text, in any user language.
    for (const QLocale& language : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(language);
        auto again = openWindow();
        again->adi->clear();
        QTest::keyClicks(again->adi, "ali");
        EXPECT_EQ(again->adi->text(), u("ALİ")) << language.name().toStdString();
        again->adi->clear();
        again->adi->insert(u("ılık"));  // a paste
        EXPECT_EQ(again->adi->text(), u("ILIK")) << language.name().toStdString();
    }
    // Restores the default locale that other tests rely on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(LoginWindow, TabVisitsTheButtonsThenNameThenPasswordAndThePasswordShowsStars) {
    auto w = openWindow();
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->Button1->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Five Tabs from Button1 should pass through every control once and come back to Button1.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{w->Button1, w->Button2, w->benihatirla, w->adi, w->sifre, w->Button1}));
    // The style is asked for the password character, which must be '*'.
    EXPECT_EQ(w->sifre->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w->sifre), int('*'));
}

TEST_F(LoginWindow, VazgecEndsTheProgram) {
    auto w = openWindow();
    // Cancel ends the program with exit code 0 without accepting the dialog.
    w->Button2->click();
    EXPECT_EQ(fake->exits, std::vector<int>{0});
    EXPECT_NE(w->result(), QDialog::Accepted);
}

}  // namespace
