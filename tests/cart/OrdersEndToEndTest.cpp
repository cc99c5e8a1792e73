// The order windows against the real korvel-server: an order sent through the server appears on
// the page "Önceki Siparişler" and in its detail, its balance is changed through the balance
// dialog and then closed, and the server holds what the windows did.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "OrderPagesHost.h"
#include "WaitFor.h"
#include "ServerLogin.h"
#include "cart/BalancesPage.h"
#include "cart/InstallOrderPages.h"
#include "cart/OrderFooterBand.h"
#include "cart/PreviousOrdersPage.h"
#include "cart/Tayrinti_siparis.h"
#include "cart/Tbakiyedegistir.h"
#include "cart/Tbakiyesiparisler.h"
#include "cart/Ttumsiparisler.h"
#include "catalogue/ModalRunner.h"
#include "data/MemTable.h"
#include "data/NumberFormat.h"
#include "grid/DataGrid.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/MainContext.h"

namespace {

using testing_support::waitFor;

// Reads a cell by column name and row, as an integer.
std::int64_t integer(const wire::Table& t, std::size_t row, const char* field) {
    return data::cellToInteger(t.at(row, static_cast<std::size_t>(t.columnIndex(field))));
}
// Reads a cell by column name and row, as a floating-point number.
double number(const wire::Table& t, std::size_t row, const char* field) {
    return data::cellToFloat(t.at(row, static_cast<std::size_t>(t.columnIndex(field))));
}

class OrdersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the pages are built, so their number texts use Turkish separators.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        server_ = std::make_unique<testing_support::DemoServer>("PC-ORD-E2E");
        server_->connect(bagc);
        // Each test gets its own demo server and session. CARINO must be positive, since orders
        // and balances are asked for per customer.
        ASSERT_TRUE(testing_support::takeSession(bagc, server_->computerId(), sbilgi));
        ASSERT_GT(sbilgi.CARINO(), 0);
        // Installed last because the pages take the connection and session from ctx.
        pages = cart_test::installOrderPagesInto(ctx, bagc, sbilgi, oncekiler, sonceki, bakiyeler);
    }
    void TearDown() override {
        // Waits for a load still running on the previous-orders page before the server is shut
        // down.
        if (pages.oncekiler) waitFor([&] { return !pages.oncekiler->loading(); });
        // Clears the dialog hook so no test inherits the previous test's runner.
        catalogue::setModalRunner(nullptr);
        bakiyeler.hide();
        server_.reset();
        QLocale::setDefault(QLocale::system());
    }

    // A proxy call on a connection of its own.
    template <class F>
    auto call(F f) {
        // Runs the proxy call on a connection of its own, apart from the one the pages use.
        return testing_support::callFresh(bagc, f);
    }
    // A fresh copy is made for each proxy call because the methods take the session as a
    // unique_ptr.
    std::unique_ptr<TSonucBilgisi> session() const { return testing_support::sessionCopy(sbilgi); }

    // Sends one order through the server, of qtys[i] pieces of the i-th new part; its number.
    int sendOrder(const std::vector<double>& qtys) {
        const int carino = sbilgi.CARINO();
        // Empties the cart, adds one of the first new parts for each quantity, saves with the
        // first delivery kind and the first cargo kind that has a company, and returns the
        // customer's highest order number.
        return call([&](remote::TServerMethods1Client& p) {
            p.SepetHepsiniSil(session());
            const wire::Table parts = *p.YenilerVer2(carino);
            EXPECT_GE(parts.rowCount(), qtys.size());
            // Stops early when there are fewer parts than quantities; the check above reports
            // that.
            for (std::size_t i = 0; i < qtys.size() && i < parts.rowCount(); ++i) {
                const int stokno = static_cast<int>(integer(parts, i, "STOK_STOKNO"));
                EXPECT_EQ(p.SepetEkle2(session(), carino, stokno, "X", "X", qtys[i], 18, 0, 0, sbilgi.Sirano(), 0, 0,
                                       0, 0),
                          1);
            }
            const int teslim = static_cast<int>(integer(*p.TeslimVer(), 0, "SIRANO"));
            const wire::Table kargo = *p.KargoVer();
            for (std::size_t k = 0; k < kargo.rowCount(); ++k) {
                const int kind = static_cast<int>(integer(kargo, k, "SIRANO"));
                const wire::Table companies = *p.KargolarVer(kind);
                // Kinds without companies are skipped. Only the first usable kind saves an order,
                // and the loop then breaks.
                if (companies.rowCount() == 0) continue;
                const int company = static_cast<int>(integer(companies, 0, "SIRANO"));
                EXPECT_TRUE(p.SiparisKaydet(session(), carino, teslim, kind, "Uçtan uca", sbilgi.Sirano(), company));
                break;
            }
            const wire::Table orders = *p.OncekiSiparisler(carino);
            int idno = 0;
            // The largest IDNO is taken as the order just saved.
            for (std::size_t r = 0; r < orders.rowCount(); ++r)
                idno = std::max(idno, static_cast<int>(integer(orders, r, "IDNO")));
            return idno;
        });
    }
    // The server's outstanding quantity of the order's line; -1 when it has no balance.
    double serverBalance(int idno) {
        return call([&](remote::TServerMethods1Client& p) {
            const wire::Table b = *p.BakiyelerVer2(sbilgi.CARINO());
            // The first balance row with the order's IDNO gives the result.
            for (std::size_t r = 0; r < b.rowCount(); ++r)
                if (integer(b, r, "IDNO") == idno) return number(b, r, "KALAN");
            return -1.0;
        });
    }

    testing_support::ScopedFakeServices fake;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    data::MemTable oncekiler{"ONCEKILER"};
    QWidget sonceki, bakiyeler;
    session::MainContext ctx;
    cart::OrderPages pages;

private:
    std::unique_ptr<testing_support::DemoServer> server_;
};

TEST_F(OrdersEndToEnd, SentOrderIsListedDetailedAndItsBalanceChangedAndClosed) {
    const int idno = sendOrder({5});
    ASSERT_GT(idno, 0);
    // Before any change, the outstanding quantity equals the 5 pieces ordered.
    ASSERT_EQ(serverBalance(idno), 5.0);

    // The page lists it; its detail shows the line, the totals and the message.
    sonceki.show();
    // The page loads in the background, so the test waits until loading has finished and rows
    // exist.
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.rowCount() > 0; }));
    ASSERT_TRUE(pages.oncekiler->cxGrid3->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}}));
    std::size_t detailLines = 0;
    QString sizin, genel;
    // Instead of showing the detail dialog, the runner reads its line count, message and total,
    // then rejects it.
    catalogue::setModalRunner([&](QDialog& d) {
        if (auto* w = dynamic_cast<cart::Tayrinti_siparis*>(&d)) {
            detailLines = w->sepet.rowCount();
            sizin = w->band->_sizin->toPlainText();
            genel = w->band->geneltoplaml->text();
        }
        return int(QDialog::Rejected);
    });
    pages.oncekiler->cxGridDBTableView2DblClick();
    EXPECT_EQ(detailLines, 1u);
    EXPECT_EQ(sizin, "Uçtan uca");
    EXPECT_FALSE(genel.isEmpty());
    // "00,00" would be a zero total in the total mask.
    EXPECT_NE(genel, "00,00");

    // The page "Bakiyeler": change the balance to 3 through the dialog.
    bakiyeler.show();
    cart::Tbakiyesiparisler* w = pages.bakiyeler->benimbakiyesiparisler;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cxGrid2->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}}));
    QString eski;
    // Reads the old balance, sets 3, presses the dialog's Button1 and returns the dialog's own
    // result.
    catalogue::setModalRunner([&](QDialog& d) {
        auto& b = dynamic_cast<cart::Tbakiyedegistir&>(d);
        eski = b.eskibakiye->text();
        b.adet->setValue(3);
        b.Button1->click();
        return b.result();
    });
    // Answers the change's message boxes in order: mrYes, then mrOk.
    fake->answers = {platform::mrYes, platform::mrOk};
    w->B2->trigger();
    EXPECT_EQ(eski, "5");
    EXPECT_EQ(fake->messageTexts().last(), "Bakiye Değiştirildi !");
    EXPECT_EQ(serverBalance(idno), 3.0);
    // The row is focused again because the list is reloaded after the change.
    ASSERT_TRUE(w->cxGrid2->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}}));
    EXPECT_EQ(data::cellToFloat(w->cxGrid2->focusedValue("KALAN")), 3.0);

    // "Bakiyeyi Sil" closes it on the server and the reloaded list no longer shows it.
    fake->answers = {platform::mrYes};
    w->B1->trigger();
    // Once closed, the server lists no balance for the order, so serverBalance gives -1.
    EXPECT_EQ(serverBalance(idno), -1.0);
    EXPECT_FALSE(w->cxGrid2->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}}));

    // The all-orders list still holds the line.
    std::size_t lines = 0;
    bool found = false;
    // The all-orders dialog must still find the order even though its balance is gone.
    catalogue::setModalRunner([&](QDialog& d) {
        auto& t = dynamic_cast<cart::Ttumsiparisler&>(d);
        lines = t.bakiyesepet.rowCount();
        found = t.cxGrid1->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}});
        return int(QDialog::Rejected);
    });
    pages.oncekiler->T1Click();
    EXPECT_GT(lines, 0u);
    EXPECT_TRUE(found);
}

TEST_F(OrdersEndToEnd, OrderDetailTotalsAreTheSumsOfTheServersLines) {
    // Three lines, so that the totals add up more than one rate.
    const int idno = sendOrder({3, 7, 11});
    ASSERT_GT(idno, 0);
    // The server's lines: their VAT at each part's own rate (not 18 % in the demo data).
    double net = 0, vat = 0;
    bool otherRate = false;
    call([&](remote::TServerMethods1Client& p) {
        const wire::Table lines = *p.SiparisAyrintisi2(sbilgi.CARINO(), idno);
        ASSERT_EQ(lines.rowCount(), 3u);
        for (std::size_t r = 0; r < lines.rowCount(); ++r) {
            // Rounded after every addition, as the window's totals are.
            net = data::roundTwo(net + number(lines, r, "NETTUTAR"));
            vat = data::roundTwo(vat + number(lines, r, "VERGITUTARI"));
            otherRate = otherRate || number(lines, r, "KDV") != 18;
        }
    });
    // Without a rate other than 18 %, this test could not tell per-line rates from a single
    // default rate.
    ASSERT_TRUE(otherRate);
    ASSERT_GT(vat, 0);
    // Formats a number the way the footer band shows it.
    auto tr = [](double x, std::string_view mask) {
        return QString::fromStdString(data::formatNumber(x, mask, data::NumberLocale::turkish()));
    };

    sonceki.show();
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.rowCount() > 0; }));
    ASSERT_TRUE(pages.oncekiler->cxGrid3->focusRowWhere("IDNO", data::Cell{std::int64_t{idno}}));
    QString ara, vergi, genel;
    catalogue::setModalRunner([&](QDialog& d) {
        auto& w = dynamic_cast<cart::Tayrinti_siparis&>(d);
        ara = w.band->nettutarl->text();
        vergi = w.band->vergil->text();
        genel = w.band->geneltoplaml->text();
        return int(QDialog::Rejected);
    });
    pages.oncekiler->cxGridDBTableView2DblClick();
    // Each footer text must equal the server's sums in the band's own format.
    EXPECT_EQ(ara, tr(net, data::kAmountFormat));
    EXPECT_EQ(vergi, tr(vat, data::kAmountFormat));
    EXPECT_EQ(genel, tr(data::roundTwo(net + vat), data::kTotalFormat));
}

}  // namespace
