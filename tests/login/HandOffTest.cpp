/*
 * Drives the main window's GirisYap through a login window answered by whenModal callbacks, with
 * the login call answered from the fixture's scripted server record. It checks what follows a
 * login that lets the user in: the header labels, the start loaders and finishers in order, and
 * how the customer type shapes buttons, reports and tabs. It also checks the ways a login ends the
 * program. Each form watches its own startContentFinished signal, and settle waits for it before
 * the form is replaced or destroyed, so start work never reaches a window that is gone.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "WhenModal.h"
#include "LoginFixture.h"
#include "app/TForm1.h"
#include "notices/Tformistekyeni.h"
#include "session/Async.h"
#include "session/Tgirisform.h"
#include "session/Utilities.h"

namespace {

using session::Tgirisform;
using testing_support::u;


// Gives each test a fresh main window pointed at the fixture's loopback server, and tracks whether
// its start content began and finished.
class HandOff : public testing_support::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        makeForm();
    }
    void TearDown() override {
        settle();
        form.reset();
        LoginFixture::TearDown();
    }
    // settle runs first so the previous window's start content is done before that window is
    // destroyed. The empty retry pause lets connection retries happen without waiting.
    void makeForm() {
        settle();
        form = std::make_unique<TForm1>();
        testing_support::useServerPort(server.port());
        form->bagc.setRetryPause([] {});
        started = finished = false;
        QObject::connect(form.get(), &TForm1::startContentFinished, [this] { finished = true; });
    }
    // The start content may still hand work to this thread: let it finish.
    void settle() {
        // Waits at most 500 × 10 ms = 5 s, and only while start content has begun but not
        // finished. If it never began, it returns at once.
        for (int i = 0; i < 500 && started && !finished; ++i) QTest::qWait(10);
    }
    // GirisYap with the login window answered as a user would: name, password, "Giriş".
    void logIn(const char* name = "DEMO", const char* password = "GIZLI") {
        // The callback is registered before GirisYap opens the modal login window, which it then
        // fills in and confirms.
        whenModal<Tgirisform>([name, password](Tgirisform& w) {
            w.adi->setText(name);
            w.sifre->setText(password);
            w.Button1->click();
        });
        form->GirisYap();
        // Start content is counted as begun only when the login recorded no program exit.
        // Otherwise settle has nothing to wait for.
        started = fake->exits.empty();
    }

    std::unique_ptr<TForm1> form;
    bool started = false;
    bool finished = false;
};

// The first loader reads the user label on the UI thread, so its "1:DEMO" entry shows the header
// was filled before any loader ran.
TEST_F(HandOff, ACorrectLoginFillsTheHeaderAndRunsTheStartLoadersInOrder) {
    QStringList order;
    // Only this test's loaders: the installed promotional loaders are tested with the notices.
    form->context.startLoaders.clear();
    form->context.startFinishers.clear();
    form->context.startLoaders.push_back([&] {
        session::runOnUiThread([&] { order << "1:" + form->kullanicilbl->text(); });
    });
    form->context.startLoaders.push_back([&] { session::runOnUiThread([&] { order << "2"; }); });
    form->context.startFinishers.push_back([&] { order << "bitti"; });
    logIn();

    EXPECT_TRUE(fake->exits.empty());
    settle();
    // A window that never reports its start content finished fails here, so the order check below
    // runs only on a complete run.
    ASSERT_TRUE(finished);
    // The header first, then the loaders in their order, then the finishers.
    EXPECT_EQ(order, QStringList({"1:DEMO", "2", "bitti"}));
    EXPECT_EQ(form->kullanicilbl->text(), u("DEMO"));
    EXPECT_EQ(form->cariadilbl->text(), u("ÖRNEK OTO YEDEK PARÇA"));
    EXPECT_EQ(form->saticilbl->text(), u("AYŞE YILMAZ Telefonu: 0212 555 00 00 email: ayse@korvel.example"));
    EXPECT_EQ(form->sbilgi.CARINO(), 120);
    EXPECT_EQ(form->context.ResimAdresi, web.url("/resimgoster.ashx?id="));
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join('|').toStdString();
}

// A throwing loader stops the loaders after it, since "sonraki" never appears, but the finishers
// still run. Its message text reaches the user only after that, hence the polling of up to 5 s.
TEST_F(HandOff, AStartLoaderThatFailsEndsTheStartContentAndIsShownAfterwards) {
    QStringList order;
    form->context.startLoaders.clear();
    form->context.startFinishers.clear();
    form->context.startLoaders.push_back([&] { throw std::runtime_error("afiş okunamadı"); });
    form->context.startLoaders.push_back([&] { order << "sonraki"; });
    form->context.startFinishers.push_back([&] { order << "bitti"; });
    logIn();
    settle();
    ASSERT_TRUE(finished);
    for (int i = 0; i < 500 && fake->messages.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(order, QStringList{"bitti"});
    EXPECT_EQ(fake->messages[0].text, u("afiş okunamadı"));
    EXPECT_EQ(form->kullanicilbl->text(), u("DEMO"));
}

// Each customer type from the server record is checked against the expected customer button,
// reports and campaign tab. Types 1 and 2 get all three, 3 and 5 only the campaign tab, and 4 none
// of them.
TEST_F(HandOff, TheCustomerTypeShapesTheWindow) {
    struct Case {
        int tipi;
        bool customerButton, reports, campaignTab;
    };
    const Case cases[] = {
        {1, true, true, true}, {2, true, true, true}, {3, false, false, true}, {4, false, false, false},
        {5, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipi);
        // A new window per case, because the shaping done for one customer type would otherwise
        // carry over to the next case.
        makeForm();
        int picked = 0;
        // Counts calls to the customer picker and always reports a pick. With c.customerButton
        // set, exactly one call is expected.
        form->context.pickCustomer = [&](QWidget*) { return ++picked > 0; };
        std::vector<int> adapted;
        form->context.customerTypeAdapters.push_back([&](int t) { adapted.push_back(t); });
        serverRecord.SetMusteriTipi(c.tipi);
        logIn();

        EXPECT_TRUE(fake->exits.empty());
        EXPECT_EQ(picked, c.customerButton ? 1 : 0);
        EXPECT_EQ(!form->musteritus->isHidden(), c.customerButton);
        EXPECT_EQ(form->R1->isVisible(), c.reports);
        // The campaign page object survives for every type. Only its tab index goes below zero
        // when the tab is removed.
        ASSERT_NE(form->page("skampanyali"), nullptr);  // the page stays; only its tab goes
        EXPECT_EQ(form->pageIndex("skampanyali") >= 0, c.campaignTab);
        // What a screen reader lists in the tab bar.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->sPageControl1->tabBar());
        ASSERT_NE(bar, nullptr);
        QStringList tabs;
        // Only children with the page-tab role are counted, so other accessible children of the
        // tab bar do not change the list.
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::PageTab) tabs << bar->child(i)->text(QAccessible::Name);
        EXPECT_EQ(tabs.filter(QStringLiteral("Kampanyal")).size(), c.campaignTab ? 1 : 0) << tabs.join('|').toStdString();
        EXPECT_EQ(tabs.size(), form->sPageControl1->count()) << tabs.join(QChar(0x7c)).toStdString();
        // Every adapter added to the context is called exactly once, with the type the server
        // sent.
        EXPECT_EQ(adapted, std::vector<int>{c.tipi});
    }
}

// Three ways the login can fail to let the user in: the cancel button, closing the window, and an
// address lookup that succeeds before the login call and fails after it. Each must end the program
// with exit code 0 and leave the header and customer button untouched.
TEST_F(HandOff, TheProgramEndsWhenTheLoginDoesNotLetTheUserIn) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void(Tgirisform&)> drive;
    };
    int ipAnswers = 0;
    const Case cases[] = {
        {"Vazgeç", [] {}, [](Tgirisform& w) { w.Button2->click(); }},
        {"window closed", [] {}, [](Tgirisform& w) { w.close(); }},
        // The address found before the call, but not after it: no external address after the login.
        {"no address after the login",
         [&] {
             // ipAnswers counts across the whole test. Only the first request after this handler
             // is installed gets the other address; every later one gets a 500 with an empty body.
             web.on("/ip", [&ipAnswers] {
                 return ++ipAnswers == 1 ? testing_support::HttpResponder::Reply{200, kOtherIp, true, "text/plain"}
                                         : testing_support::HttpResponder::Reply{500, "", true, "text/plain"};
             });
         },
         [](Tgirisform& w) {
             w.adi->setText("DEMO");
             w.sifre->setText("GIZLI");
             w.Button1->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->exits.clear();
        c.arrange();
        whenModal<Tgirisform>(c.drive);
        form->GirisYap();
        // fake->exits is cleared per case, so this checks that an exit was recorded during this
        // login.
        ASSERT_FALSE(fake->exits.empty());
        EXPECT_EQ(fake->exits.back(), 0);
        EXPECT_TRUE(form->kullanicilbl->text().isEmpty());
        EXPECT_TRUE(form->musteritus->isHidden());
    }
}

// With Varmi false, the request form opens as a second modal inside the login callback. Its
// address carries carino=0, a blank user and this computer's id from BilgisayarIdBul. Confirming
// it still ends the program with 0.
TEST_F(HandOff, AnUnknownComputerSeesTheRequestFormBeforeTheProgramEnds) {
    serverRecord.SetVarmi(false);
    web.on("/formmailgonder.aspx", {200, "<html><body>istek</body></html>", true, "text/html"});
    QString caption, address;
    whenModal<Tgirisform>([&](Tgirisform& w) {
        whenModal<notices::Tformistekyeni>([&](notices::Tformistekyeni& f) {
            caption = f.windowTitle();
            address = f.address();
            f.Button1->click();
        });
        w.adi->setText("DEMO");
        w.sifre->setText("GIZLI");
        w.Button1->click();
    });
    form->GirisYap();

    EXPECT_EQ(caption, u("Korvel Otomotiv B2B İstek Formu"));
    EXPECT_EQ(address, web.url("/formmailgonder.aspx?carino=0&kullanici= &id=") + session::BilgisayarIdBul());
    ASSERT_FALSE(fake->exits.empty());
    EXPECT_EQ(fake->exits.front(), 0);
    EXPECT_TRUE(form->kullanicilbl->text().isEmpty());
    // Without an embedded browser, the form's address must have been handed out to be opened
    // exactly once, instead of being shown inside the form.
    if (!notices::Tformistekyeni::hasEmbeddedBrowser()) {
        ASSERT_EQ(fake->openedUrls.size(), 1u);
        EXPECT_EQ(fake->openedUrls[0], QUrl(address));
    }
}

}  // namespace
