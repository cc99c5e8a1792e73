// The page "Sanal Pos" against the real server: the balance, the payment address and which
// browser opens it; and the overdue warning of a customer the user has left.

#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "StaffFixture.h"
#include "account/SanalPosPage.h"
#include "account/StaffRules.h"
#include "cart/OverdueWarning.h"
#include "session/MainContext.h"

namespace {

using namespace staff_test;

// Runs against the live staff server. SanalPosPage sits in a plain widget, and its browser
// version, browser path and inside navigation are replaced by lambdas that read the version and
// chrome fields and record addresses. Each test can therefore choose whether the page opens inside
// or in an external browser.
class PaymentPage : public StaffServer {
protected:
    void SetUp() override {
        StaffServer::SetUp();
        // The layout set on page is owned by page and is deleted with it.
        new QVBoxLayout(&page);
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        // A request to switch pages is recorded in shownPages instead of switching anything.
        ctx.showPage = [this](const QString& name) { shownPages << name; };
        pos = new account::SanalPosPage(ctx, &page);
        // paymentBase points at the test server's web port, so fetch() can load the page built for
        // that address.
        pos->paymentBase = QStringLiteral("http://127.0.0.1:%1/odemekart.html").arg(server->webPort());
        // The lambdas read version and chrome when they are called, so a test can change either
        // one after SetUp.
        pos->browserVersion = [this] { return version; };
        pos->browserPath = [this] { return chrome; };
        pos->navigate = [this](const QString& a) { navigated << a; };
    }
    // The page the web side serves for an address.
    static QString fetch(const QString& address) {
        // fetch runs a nested event loop until the reply finishes, then returns the body decoded
        // as UTF-8. fromEncoded leaves the already percent-encoded address as it is.
        QNetworkAccessManager net;
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl::fromEncoded(address.toUtf8())));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QString body = QString::fromUtf8(reply->readAll());
        reply->deleteLater();
        return body;
    }

    QWidget page;
    session::MainContext ctx;
    account::SanalPosPage* pos = nullptr;
    // The value 102, together with a real chrome path, sends the page to the external browser. 150
    // makes it navigate inside instead.
    int version = 102;
    QString chrome = QStringLiteral("/usr/bin/chromium");
    QStringList shownPages, navigated;
};

TEST_F(PaymentPage, TheExternalBrowserGetsTheEncodedAddressWithTheServersBalance) {
    logInAs("DEMO");
    // Without encoding, the & and = in this name would end the firmasi value early and start a new
    // query item.
    sbilgi.SetCariAdi("Yıldız & Oğulları Oto = Parça");  // a name that would cut a plain query short
    page.show();  // the page's show handler does the work
    ASSERT_EQ(fake->started.size(), 1u) << fake->messageTexts().join('|').toStdString();
    EXPECT_EQ(fake->started[0].program, chrome);
    ASSERT_EQ(fake->started[0].arguments.size(), 2);
    // The started program gets exactly two arguments: the maximize flag first and the address
    // second.
    EXPECT_EQ(fake->started[0].arguments[0], "--start-maximized");  // the browser opens maximized
    const QString address = fake->started[0].arguments[1];
    // The balance is asked from the server directly, so it can be compared with the value the page
    // put in the address.
    const QString balance = call([&](auto& p) { return p.CariDurumVer(sbilgi.CARINO()); });
    ASSERT_FALSE(balance.isEmpty());
    EXPECT_EQ(address, account::odemeSayfasiAdresi(pos->paymentBase, sbilgi.CARINO(),
                                                   QString::fromStdString(sbilgi.CariAdi()), balance));
    // Decoding the query gives back the whole name, which shows that its & and = were encoded.
    const QUrlQuery q(QUrl::fromEncoded(address.toUtf8()));
    EXPECT_EQ(q.queryItemValue("firmasi", QUrl::FullyDecoded), u("Yıldız & Oğulları Oto = Parça"));
    EXPECT_EQ(q.queryItemValue("bakiye", QUrl::FullyDecoded), balance);
    EXPECT_TRUE(navigated.isEmpty());
    EXPECT_TRUE(shownPages.isEmpty());

    // The company's payment page shows that firm and balance.
    const QString html = fetch(address);
    // The served HTML escapes & as &amp;, so the raw name does not appear as it is.
    EXPECT_TRUE(html.contains(u("Yıldız &amp; Oğulları Oto = Parça"))) << html.toStdString();
    EXPECT_TRUE(html.contains(balance + " TL"));
}

// Minimizing and restoring the window must not run the page's show logic again. Only hiding the
// page and showing it again counts as a new visit.
TEST_F(PaymentPage, RestoringTheMinimizedWindowDoesNotRunThePageAgain) {
    logInAs("DEMO");
    QWidget window;  // the main window with "Sanal Pos" as its current page
    auto* layout = new QVBoxLayout(&window);
    page.setParent(&window);
    // page is a member of the fixture, so it is detached before window is destroyed. Otherwise
    // window would delete its child and the fixture would then delete it a second time.
    const auto giveBack = qScopeGuard([this] { page.setParent(nullptr); });  // the fixture owns it
    layout->addWidget(&page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(fake->started.size(), 1u) << fake->messageTexts().join('|').toStdString();

    window.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    window.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(fake->started.size(), 1u);  // no second browser window

    // Leaving the page and coming back is a new visit.
    page.hide();
    page.show();
    EXPECT_EQ(fake->started.size(), 2u);
}

// With version 150 the address is given to navigate, starting with paymentBase, "?carino=" and the
// customer number, and no program is started.
TEST_F(PaymentPage, ANewEnoughBrowserComponentOpensThePageInside) {
    logInAs("DEMO");
    version = 150;
    pos->ssShow();
    ASSERT_EQ(navigated.size(), 1);
    EXPECT_TRUE(navigated[0].startsWith(pos->paymentBase + "?carino=" + QString::number(sbilgi.CARINO())));
    EXPECT_TRUE(fake->started.empty());
}

// A path of only spaces counts as no browser. The user gets one warning and neither the browser,
// the navigation nor a page switch happens.
TEST_F(PaymentPage, WithoutABrowserTheUserIsWarnedAndNothingOpens) {
    logInAs("DEMO");
    chrome = QStringLiteral("  ");
    pos->ssShow();
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, u("Sisteminiz Güvenli Değil\nÖdeme Alamıyoruz !\nLütfen Windows'u güncelleyiniz"));
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Warning);
    EXPECT_TRUE(fake->started.empty());
    EXPECT_TRUE(navigated.isEmpty());
    EXPECT_TRUE(shownPages.isEmpty());
}

// An unknown customer and a server that is gone both leave the balance empty. Each gives one error
// message, a switch to "sstoklistesi" and no started browser.
TEST_F(PaymentPage, NoBalanceMeansAConnectionErrorAndTheStockList) {
    const struct {
        const char* what;
        bool serverUp;
        bool knownCustomer;
    } cases[] = {{"unknown customer", true, false}, {"server gone", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake->messages.clear();
        shownPages.clear();
        if (c.serverUp) {
            logInAs("DEMO");
            if (!c.knownCustomer) sbilgi.SetCARINO(999999);
        } else {
            // dead is destroyed at the end of this block, so bagc is left pointing at a port that
            // nobody listens on.
            auto dead = std::make_unique<ScriptedServer>();
            dead->connect(bagc);  // nobody listens on its port once it is gone
        }
        pos->ssShow();
        ASSERT_EQ(fake->messages.size(), 1u);
        EXPECT_EQ(fake->messages[0].text, u("Bağlantı Hatası \nLütfen Sonra Tekrar Deneyiniz !"));
        EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
        EXPECT_EQ(shownPages, QStringList{"sstoklistesi"});
        EXPECT_TRUE(fake->started.empty());
        // bagc is pointed back at the live server before the next case runs.
        bagc.setPort(server->port());
    }
}

// A scripted balance of "0" still counts as a balance: the browser opens with bakiye=0 and no
// message is shown.
TEST_F(PaymentPage, ABalanceOfZeroStillOpensThePage) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    scripted.dispatcher.on("TServerMethods1.CariDurumVer", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(c, wire::Value::text("0"));
    });
    sbilgi.SetCARINO(42);
    sbilgi.SetCariAdi("SIFIR OTO");
    pos->ssShow();
    ASSERT_EQ(fake->started.size(), 1u);
    // The space in the name arrives as %20.
    EXPECT_TRUE(fake->started[0].arguments.value(1).endsWith("firmasi=SIFIR%20OTO&bakiye=0"));
    EXPECT_TRUE(fake->messages.empty());
}

// The overdue check of the cart page: an answer for a customer the user has left is dropped.
TEST(OverdueAfterSwitch, AnAnswerForThePreviousCustomerIsNotShown) {
    testing_support::ScopedFakeServices fake;
    ScriptedServer scripted;
    scripted.dispatcher.on("TServerMethods1.CariVadeGunGecmismiBul", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(
            c, wire::Value::text("Vadesi geçmiş bakiye: cari " + std::to_string(c.params[0].asInt32())));
    });
    remote::Connection bagc;
    scripted.connect(bagc);
    QLabel label;
    cart::OverdueWarning warning(&label);
    int current = 10;
    // start gets the customer number to ask about and a function that returns the current
    // customer. An answer is dropped when the two no longer match by the time it arrives.
    warning.start(bagc, 10, [&] { return current; });
    // The number changes before waiting, so the answer for customer 10 arrives while the current
    // one is 20, and it is dropped.
    current = 20;  // the user picked another customer before the answer arrived
    // A running() of 0 means no request is still waiting, so the answer has been handled.
    ASSERT_TRUE(waitFor([&] { return warning.running() == 0; }));
    EXPECT_EQ(label.text(), QString());

    warning.start(bagc, 20, [&] { return current; });
    ASSERT_TRUE(waitFor([&] { return warning.running() == 0; }));
    // The scripted reply contains the customer number, which shows that this text came from the
    // call for 20.
    EXPECT_EQ(label.text(), u("Vadesi geçmiş bakiye: cari 20"));
}

}  // namespace
