// A sales representative end to end in the real main window against the real server: the login
// hands over to the customer picker, the picked customer's prices come back from a search, and
// "Başka Cari Seç" switches the window to another customer however the picker is closed.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../login/WhenModal.h"
#include "LoopbackEndpoints.h"
#include "StaffFixture.h"
#include "account/Tseccari.h"
#include "app/TForm1.h"
#include "catalogue/StockListPage.h"
#include "grid/DataGrid.h"
#include "notices/NoticeRules.h"
#include "session/ServerEndpoints.h"
#include "session/Tgirisform.h"

namespace {

using account::Tseccari;
using namespace staff_test;

// Fixture for the real main window. SetUp gives it a temporary home, loopback web endpoints and
// the suite server's port, and registers this computer for PERSONEL before TForm1 is built.
class StaffWindow : public StaffServer {
protected:
    void SetUp() override {
        StaffServer::SetUp();
        ASSERT_TRUE(home.isValid());
        testing_support::useHome(home);
        // With throwOnExit off, an exit request is recorded in fake->exits instead of ending the
        // test. The test that skips the picker relies on this.
        fake->throwOnExit = false;
        const QString web = QStringLiteral("http://127.0.0.1:%1/").arg(server->webPort());
        testing_support::useLoopbackEndpoints(web);
        testing_support::useServerPort(server->port());
        // This computer logs in as the sales representative.
        ASSERT_EQ(ServerProcess::run({"--db", db, "--register", "PERSONEL"}), 0);
        form = std::make_unique<TForm1>();
        testing_support::pointAt(form->bagc, server->port());
        // finished becomes true once the start content is done. TearDown waits on it.
        QObject::connect(form.get(), &TForm1::startContentFinished, [this] { finished = true; });
    }
    // The wait result is ignored, so teardown goes on after 10 s even if loading never ended.
    // Restoring the built-in endpoint settings removes the loopback addresses that SetUp
    // installed.
    void TearDown() override {
        waitFor([&] { return finished; }, 10000);
        form.reset();
        session::setEndpointSettings(session::EndpointSettings::builtIn());
    }

    // The picker as a user drives it: a search by the customer's code, then "Seç".
    static void pickByCode(const QString& code) {
        // whenModal queues the handler before the picker opens, so pickByCode must be called
        // before the step that opens it. Return runs the search. The loop stops on the first row
        // whose CARIKOD matches; with no match, the last row stays focused and "Seç" picks it.
        whenModal<Tseccari>([code](Tseccari& w) {
            w.NEdit1->setText(code);
            QTest::keyClick(w.NEdit1, Qt::Key_Return);
            for (int r = 0; r < int(w.CARILER.rowCount()); ++r) {
                w.cxGrid1->focusRow(r);
                if (w.cxGrid1->focusedValues().asString("CARIKOD") == code) break;
            }
            w.Button1->click();
        });
    }
    // logIn queues the login dialog's handler and then calls GirisYap, which opens the dialog.
    // Since the login hands over to the picker, the picker's handler must already be queued.
    void logIn() {
        whenModal<session::Tgirisform>([](session::Tgirisform& w) {
            w.adi->setText("PERSONEL");
            w.sifre->setText("PERSONEL123");
            w.Button1->click();
        });
        form->GirisYap();
    }
    void search(const QString& text) {
        auto* page = form->sstoklistesi->findChild<catalogue::StockListPage*>();
        ASSERT_NE(page, nullptr);
        form->showPage("sstoklistesi");
        form->araedit->setText(text);
        QTest::keyClick(form->araedit, Qt::Key_Return);
        // The search runs in the background. The test waits up to 30 s for aramaSuruyor() to turn
        // false before reading results.
        ASSERT_TRUE(waitFor([&] { return !page->aramaSuruyor(); }, 30000));
    }
    // Adds a part to a customer's cart through the server, as the representative.
    void addToCart(int carino, int stokno, double fiyat) {
        // The cart is changed through call(), on a separate connection with a copy of the form's
        // session. The form's own data is left unchanged, so only a reload can show the new row.
        call([&](remote::TServerMethods1Client& p) {
            auto s = std::make_unique<TSonucBilgisi>();
            s->Kopyala(form->sbilgi);
            return p.SepetEkle2(std::move(s), carino, stokno, "", "", 1.0, 20.0, fiyat, 0, form->sbilgi.Sirano(), 0, 0,
                                0, 0);
        });
    }
    std::size_t serverCartRows(int carino) {
        // The server's cart count is read fresh, to compare with what the form shows.
        return call([&](remote::TServerMethods1Client& p) { return p.SepetVer2(carino)->rowCount(); });
    }

    QTemporaryDir home;
    std::unique_ptr<TForm1> form;
    bool finished = false;
};

TEST_F(StaffWindow, ARepresentativePicksACustomerAtLoginAndSeesTheirPricesThenSwitches) {
    // The representative's own customer list supplies the codes and numbers that the picker steps
    // and the expectations use.
    logInAs("PERSONEL");  // the representative's own view of the customers, for the expectations
    const wire::Table own = customers("");
    ASSERT_GE(own.rowCount(), 2u);
    const QString first = QString::fromStdString(cellText(own, 0, "CARIKOD"));
    const QString second = QString::fromStdString(cellText(own, 1, "CARIKOD"));

    pickByCode(first);
    logIn();
    // An empty exits list means the login did not end the program. The captured messages are
    // printed if it did.
    ASSERT_TRUE(fake->exits.empty()) << fake->messageTexts().join('|').toStdString();
    EXPECT_EQ(form->sbilgi.ADI(), "PERSONEL");
    EXPECT_EQ(form->sbilgi.CARINO(), int(cellNumber(own, 0, "CARINO")));
    EXPECT_EQ(QString::fromStdString(form->sbilgi.carikod()), first);
    EXPECT_FALSE(form->musteritus->isHidden());
    EXPECT_TRUE(form->R1->isVisible());
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(form->cariadilbl->text().toStdString(), cellText(own, 0, "CARIADI"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // The stock list shows the picked customer's prices, as the server computes them for them.
    search("FIL");
    ASSERT_GT(form->stok.rowCount(), 0u);
    // The server computes the expected prices with a copy of the form's session. Rows are then
    // matched by STOK_STOKNO rather than by position.
    const wire::Table expected = call([&](remote::TServerMethods1Client& p) {
        auto s = std::make_unique<TSonucBilgisi>();
        s->Kopyala(form->sbilgi);
        return *p.StokAraGetirTarvo("FIL", std::move(s));
    });
    ASSERT_EQ(expected.rowCount(), form->stok.rowCount());
    form->stok.first();
    const auto stokno = form->stok.asInteger("STOK_STOKNO");
    std::size_t r = 0;
    while (r < expected.rowCount() && std::int64_t(cellNumber(expected, r, "STOK_STOKNO")) != stokno) ++r;
    ASSERT_LT(r, expected.rowCount());
    EXPECT_DOUBLE_EQ(form->stok.asFloat("FIYAT"), cellNumber(expected, r, "FIYAT"));
    EXPECT_DOUBLE_EQ(form->stok.asFloat("NETFIYAT"), cellNumber(expected, r, "NETFIYAT"));

    // "Başka Cari Seç": another customer, with a part in their cart.
    const int other = int(cellNumber(own, 1, "CARINO"));
    // The part goes into the other customer's cart on the server while the cart page is shown.
    // After the switch, the cart must match the server's count for that customer. The stock list
    // must be empty, its caption must show a count of 0, and the search text must be selected and
    // focused.
    addToCart(other, int(stokno), form->stok.asFloat("FIYAT"));
    const std::size_t otherCart = serverCartRows(other);
    ASSERT_GE(otherCart, 1u);
    form->showPage("ssepet");
    pickByCode(second);
    form->musteritus->click();
    EXPECT_EQ(form->sbilgi.CARINO(), other);
    EXPECT_EQ(form->cariadilbl->text().toStdString(), cellText(own, 1, "CARIADI"));
    EXPECT_EQ(form->sepet.rowCount(), otherCart);
    EXPECT_EQ(form->stok.rowCount(), 0u);
    EXPECT_EQ(form->pageCaption("sstoklistesi"), "0=Stok Listesi");
    EXPECT_EQ(form->sPageControl1->currentWidget(), form->sstoklistesi);
    EXPECT_EQ(form->araedit->selectedText(), form->araedit->text());
    EXPECT_EQ(form->focusWidget(), form->araedit);
    EXPECT_TRUE(fake->exits.empty());
}

TEST_F(StaffWindow, TheTabCountersFollowTheCustomerAfterASwitch) {
    logInAs("PERSONEL");
    const wire::Table own = customers("");
    // The "Bakiyeler" caption the server's counters give for a customer of the representative.
    const auto balancesCaption = [&](std::size_t row) {
        const wire::Table counts = call([&](remote::TServerMethods1Client& p) {
            auto s = session();
            s->SetCARINO(int(cellNumber(own, row, "CARINO")));
            return *p.BalonGetir(std::move(s));
        });
        return notices::balonBasliklari(counts, 0).bakiyeler;
    };
    // Two customers whose balance counts differ, so that a stale counter shows.
    std::size_t first = 0, second = 0;
    const QString firstCaption = balancesCaption(first);
    // The loop stops at the first customer whose caption differs from the first one's. If no
    // customer differs, second stays 0 and the next assert fails.
    for (std::size_t r = 1; r < own.rowCount() && second == 0; ++r)
        if (balancesCaption(r) != firstCaption) second = r;
    ASSERT_NE(second, 0u) << "the demo data gives every customer the same balance count";

    pickByCode(QString::fromStdString(cellText(own, first, "CARIKOD")));
    logIn();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(form->pageCaption("sTabbakiyeler"), firstCaption);

    pickByCode(QString::fromStdString(cellText(own, second, "CARIKOD")));
    form->musteritus->click();
    EXPECT_EQ(form->sbilgi.CARINO(), int(cellNumber(own, second, "CARINO")));
    // The caption is computed fresh for the second customer, so a counter left over from the first
    // one would show up here.
    EXPECT_EQ(form->pageCaption("sTabbakiyeler"), balancesCaption(second));
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join('|').toStdString();
}

// Closing the picker without choosing keeps the current customer. The cart is still reloaded,
// which is why the row added on the server must appear, and the stock list is still emptied.
TEST_F(StaffWindow, ClosingThePickerFromTheMainWindowStillReloadsTheCartAndEmptiesTheStockList) {
    logInAs("PERSONEL");
    const wire::Table own = customers("");
    ASSERT_GE(own.rowCount(), 1u);
    pickByCode(QString::fromStdString(cellText(own, 0, "CARIKOD")));
    logIn();
    ASSERT_TRUE(fake->exits.empty());
    ASSERT_TRUE(waitFor([&] { return finished; }));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int carino = form->sbilgi.CARINO();
    search("FIL");
    ASSERT_GT(form->stok.rowCount(), 0u);
    form->stok.first();
    const int stokno = int(form->stok.asInteger("STOK_STOKNO"));
    const double fiyat = form->stok.asFloat("FIYAT");
    form->showPage("ssepet");
    ASSERT_TRUE(waitFor([&] { return form->sepet.active(); }));
    const std::size_t before = form->sepet.rowCount();
    addToCart(carino, stokno, fiyat);  // changed on the server meanwhile

    // Rejecting the picker has the same effect as closing it from its title bar.
    whenModal<Tseccari>([](Tseccari& w) { w.reject(); });  // the title-bar close
    form->musteritus->click();
    EXPECT_EQ(form->sbilgi.CARINO(), carino);
    EXPECT_EQ(form->sepet.rowCount(), before + 1);
    EXPECT_EQ(form->sepet.rowCount(), serverCartRows(carino));
    EXPECT_EQ(form->stok.rowCount(), 0u);
    EXPECT_EQ(form->pageCaption("sstoklistesi"), "0=Stok Listesi");
    EXPECT_EQ(form->sPageControl1->currentWidget(), form->sstoklistesi);
    EXPECT_TRUE(fake->exits.empty());
}

// Rejecting the picker during login records an exit code of 0. finished is set by hand because the
// start content never runs, so TearDown does not wait for it.
TEST_F(StaffWindow, NotPickingACustomerAtLoginEndsTheProgram) {
    whenModal<Tseccari>([](Tseccari& w) { w.reject(); });
    logIn();
    ASSERT_FALSE(fake->exits.empty());
    EXPECT_EQ(fake->exits.front(), 0);
    finished = true;
}

}  // namespace
