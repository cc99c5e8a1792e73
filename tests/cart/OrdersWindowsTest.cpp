// The order windows against an in-memory server: earlier orders and their detail, the balances
// window with its three commands and its column rules, the embedded "Bakiyeler" page and the
// all-orders list.

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "FakeOrdersServer.h"
#include "FakeServices.h"
#include "OrderPagesHost.h"
#include "ReachableControls.h"
#include "ReadableGrids.h"
#include "WaitFor.h"
#include "ServerLogin.h"
#include "cart/BalancesPage.h"
#include "cart/InstallOrderPages.h"
#include "cart/OrderFooterBand.h"
#include "cart/PreviousOrdersPage.h"
#include "cart/Tayrinti_siparis.h"
#include "cart/Tbakiyedegistir.h"
#include "cart/Tbakiyesiparisler.h"
#include "cart/Tfiyatdegistir.h"
#include "cart/Ttumsiparisler.h"
#include "catalogue/ModalRunner.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "remote/Connection.h"
#include "session/Async.h"
#include "session/MainContext.h"
#include "wire/TestServer.h"

namespace {

using orders_test::Line;

template <class Cond>
bool waitFor(Cond cond, int ms = 10000) {
    return testing_support::waitFor(cond, ms);
}

// A balance line: ordered 10, delivered 4, outstanding 6, price 200 with 10 % off.
Line balanceLine() {
    Line l;
    // These identifiers come back in the sent parameters the tests check: stokno 3301, sirano 71,
    // stokharNo 9001 and barkod BRK-1, while idno 501 names the order.
    l.idno = 501, l.stokharNo = 9001, l.sirano = 71, l.stokno = 3301, l.barkod = "BRK-1";
    l.miktar = 10, l.teslimedilen = 4, l.kalan = 6, l.birimfiyat = 200, l.indirim1 = 10;
    // With the second line's tutar 50 and indirimtutar 10, the two lines total 150 with 10 off, so
    // the net is 140.
    l.tutar = 100, l.indirimtutar = 0;
    return l;
}

// Members are built in declaration order, so server exists before tcp is built on it and bagc is
// pointed at tcp's port in SetUp. They are destroyed in reverse order, so tcp stops serving before
// server goes away.
class OrdersWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The Turkish locale makes amounts print with a decimal comma, as in "100,00", which every
        // expected text here relies on; TearDown puts the system locale back.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Sends the remote connection to the in-memory server's port, so every call the windows
        // make lands in server and is recorded for callsOf.
        testing_support::pointAt(bagc, tcp.port());
        // Customer 7 is the number the tests expect as the first parameter of OncekiSiparisler and
        // TumSiparislerVer; type 3 is the default each test may override.
        sbilgi.SetCARINO(7);
        sbilgi.SetSirano(3);
        sbilgi.SetMusteriTipi(3);
        {
            // The server's data is changed only while holding its mutex, the same lock every test
            // takes before editing server.
            std::lock_guard lock(server.mutex());
            Line second = balanceLine();
            second.idno = 502, second.stokharNo = 9002, second.sirano = 72, second.barkod = "BRK-2";
            second.tutar = 50, second.indirimtutar = 10;
            // Two balance lines, so a loaded balances grid has 2 rows; with both at the same rate
            // the grand total is 165,20.
            server.balances = {balanceLine(), second};
        }
        // Wires the previous-orders and balances pages into ctx over the oncekiler table and the
        // two host widgets; showing sonceki or bakiyeler is what drives their loads.
        pages = cart_test::installOrderPagesInto(ctx, bagc, sbilgi, oncekiler, sonceki, bakiyeler);
        // Captures each reported error's what() text in errors, and keeps the earlier display so
        // TearDown can restore it.
        previousDisplay = session::setErrorDisplay([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                errors << QString::fromUtf8(x.what());
            }
        });
        // Every dialog goes through modal when a test has set it; otherwise it is rejected at
        // once, so no dialog ever blocks a test.
        catalogue::setModalRunner([this](QDialog& d) { return modal ? modal(d) : int(QDialog::Rejected); });
    }
    void TearDown() override {
        // Waits for any previous-orders load still in flight before the fixture's members are torn
        // down.
        if (pages.oncekiler) waitFor([&] { return !pages.oncekiler->loading(); });
        catalogue::setModalRunner(nullptr);
        session::setErrorDisplay(previousDisplay);
        QLocale::setDefault(QLocale::system());
    }

    // A balances window of the current customer, loaded.
    std::unique_ptr<cart::Tbakiyesiparisler> balancesWindow(int tip, cart::Tbakiyesiparisler::Acan acan) {
        // The session type is set before the window is built and before its columns are chosen for
        // the opener.
        sbilgi.SetMusteriTipi(tip);
        auto w = std::make_unique<cart::Tbakiyesiparisler>(nullptr, bagc, sbilgi);
        w->kolonlariAyarla(acan, tip);
        w->resize(1200, 600);
        // Loads the balances before returning: callers read rows and totals straight after, with
        // no wait.
        w->BakiyeAlalim();
        return w;
    }
    // Finds the label by object name and dereferences it unchecked, so the name must exist under
    // root.
    QString text(QWidget* root, const char* name) { return root->findChild<QLabel*>(name)->text(); }

    // The fake services record message boxes in messages and answer them in turn from answers.
    testing_support::ScopedFakeServices fake;
    orders_test::FakeOrdersServer server;
    wire::TestServer tcp{server};
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    // The table the previous-orders page fills; its row count is what the waits poll.
    data::MemTable oncekiler{"ONCEKILER"};
    QWidget sonceki, bakiyeler;
    session::MainContext ctx;
    cart::OrderPages pages;
    QStringList errors;
    session::ErrorDisplay previousDisplay;
    // Set per test to look into or drive each dialog; its return value becomes the dialog's
    // result.
    std::function<int(QDialog&)> modal;
};

TEST_F(OrdersWindows, PreviousOrdersLoadOnShowAndOpenTheFocusedOrder) {
    ASSERT_NE(pages.oncekiler, nullptr);
    sonceki.show();
    // Showing the host page starts the load; it has finished once loading() is false and both
    // orders are in the table.
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.rowCount() == 2; }));
    auto* grid = pages.oncekiler->cxGrid3;
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->columnWidth("VERENINNOTU"), 200);
    EXPECT_EQ(grid->columnWidth("ALANNOTU"), 200);
    EXPECT_EQ(server.callsOf("OncekiSiparisler").at(0).params.at(0).asInt32(), 7);

    QString veren;
    modal = [&](QDialog& d) {
        auto* w = dynamic_cast<cart::Tayrinti_siparis*>(&d);
        EXPECT_NE(w, nullptr);
        if (w) veren = w->band->_veren->text();
        return int(QDialog::Rejected);
    };
    // Row 1 is the second order, 502; a double-click opens its detail through the modal runner.
    ASSERT_TRUE(grid->focusRow(1));
    pages.oncekiler->cxGridDBTableView2DblClick();
    EXPECT_EQ(veren, "ALI #502");
    const auto detail = server.callsOf("SiparisAyrintisi2");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0].params.at(0).asInt32(), 7);
    EXPECT_EQ(detail[0].params.at(1).asInt32(), 502);
    const auto dip = server.callsOf("SiparisAytintisiDip");
    ASSERT_EQ(dip.size(), 1u);
    // The footer call takes 0 as its first parameter rather than the customer number, and the
    // order id as its second.
    EXPECT_EQ(dip[0].params.at(0).asInt32(), 0);
    EXPECT_EQ(dip[0].params.at(1).asInt32(), 502);
}

TEST_F(OrdersWindows, PreviousOrdersFailureKeepsTheRowsAndSaysSo) {
    sonceki.show();
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.rowCount() == 2; }));
    {
        std::lock_guard lock(server.mutex());
        server.failWith = "veritabanı kilitli";
    }
    // Hiding and showing again starts a second OncekiSiparisler call, which the server now fails.
    sonceki.hide();
    sonceki.show();
    ASSERT_TRUE(waitFor([&] { return !server.callsOf("OncekiSiparisler").empty() && !pages.oncekiler->loading(); }));
    EXPECT_EQ(server.callsOf("OncekiSiparisler").size(), 2u);
    EXPECT_EQ(oncekiler.rowCount(), 2u);
    EXPECT_TRUE(pages.oncekiler->cxGrid3->isAttached());
    // A failed reload leaves the old rows and the attached grid in place and shows a single
    // connection message.
    EXPECT_EQ(fake->messageTexts(), QStringList{"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"});
}

TEST_F(OrdersWindows, OpeningFromAnEmptyListDoesNothing) {
    {
        std::lock_guard lock(server.mutex());
        server.orders.clear();
    }
    sonceki.show();
    // With no orders the row count stays 0, so the wait looks for an active table instead.
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.active(); }));
    bool opened = false;
    modal = [&](QDialog&) { return opened = true, int(QDialog::Rejected); };
    // Opening with no focused order neither shows a dialog nor asks for detail.
    pages.oncekiler->S1Click();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(server.callsOf("SiparisAyrintisi2").empty());
}

TEST_F(OrdersWindows, OrderDetailTotalsTakeEachLinesOwnVatAndAppendOnlyARealSellerNote) {
    struct Case {
        std::vector<std::tuple<double, double, int>> lines;  // TUTAR, INDIRIMTUTAR, KDV
        std::string satici;
        QStringList totals;  // Toplam, İndirim, Ara Toplam, Vergi, Genel Toplam
        QString bizim;
    };
    const QString dashes(22, '-');
    const Case cases[] = {
        {{{60, 10, 18}, {40, 0, 18}}, "", {"100,00", "10,00", "90,00", "16,20", "106,20"}, "Hazırlanıyor"},
        {{{60, 10, 18}, {40, 0, 18}}, "   ", {"100,00", "10,00", "90,00", "16,20", "106,20"}, "Hazırlanıyor"},
        {{{4.24, 0, 18}}, " Pazartesi ", {"4,24", "0,00", "4,24", "0,76", "05,00"},
         "Hazırlanıyor\n" + dashes + "\nSatıcı Notu:\n Pazartesi "},
        // The rate of today's lines, and lines of different rates in one order.
        {{{60, 10, 20}, {40, 0, 20}}, "", {"100,00", "10,00", "90,00", "18,00", "108,00"}, "Hazırlanıyor"},
        {{{60, 10, 20}, {40, 0, 8}, {25, 0, 0}}, "", {"125,00", "10,00", "115,00", "13,20", "128,20"},
         "Hazırlanıyor"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(server.mutex());
            server.lines.clear();
            // Each tuple becomes one detail line with its own amount, discount and VAT rate.
            for (auto [tutar, indirim, kdv] : c.lines) {
                Line l;
                l.tutar = tutar, l.indirimtutar = indirim, l.kdv = kdv;
                l.vergitutari = 99.99;  // the footer takes the VAT at the line's rate, not this amount
                server.lines.push_back(l);
            }
            server.footer.satici = c.satici;
        }
        QStringList shown;
        QString bizim, kargo;
        modal = [&](QDialog& d) {
            auto& w = dynamic_cast<cart::Tayrinti_siparis&>(d);
            for (const char* n : {"aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml"}) shown << text(&w, n);
            bizim = w.band->_bizim->toPlainText();
            kargo = w.band->_kargo->text();
            return int(QDialog::Rejected);
        };
        // Opens order 501 through ctx; the dialog runs inside modal, which reads the five totals,
        // the status text and the cargo text.
        cart::Tayrinti_siparis::SiparisiAc(ctx, 501);
        EXPECT_EQ(shown, c.totals) << c.satici;
        EXPECT_EQ(bizim, c.bizim);
        EXPECT_EQ(kargo, "Hızlı & Güvenli");
    }
}

TEST_F(OrdersWindows, OrderDetailErrorReachesTheCallerAndNoWindowOpens) {
    {
        std::lock_guard lock(server.mutex());
        server.failWith = "Sipariş bulunamadı: 501";
    }
    bool opened = false;
    modal = [&](QDialog&) { return opened = true, int(QDialog::Rejected); };
    // A failed detail call throws back to the caller before any dialog is shown.
    EXPECT_THROW(cart::Tayrinti_siparis::SiparisiAc(ctx, 501), std::exception);
    EXPECT_FALSE(opened);
}

TEST_F(OrdersWindows, BalanceTotalsAndTheFocusedLinesOrderFooter) {
    {
        std::lock_guard lock(server.mutex());
        server.balances[1].kdv = 20;  // 18 % of 100 and 20 % of 40
    }
    auto w = balancesWindow(3, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    // 150 with 10 off nets 140; 18 % of 100 plus 20 % of 40 gives 26, so the total is 166.
    EXPECT_EQ(text(w.get(), "aratoplaml"), "150,00");
    EXPECT_EQ(text(w.get(), "indiriml"), "10,00");
    EXPECT_EQ(text(w.get(), "nettutarl"), "140,00");
    EXPECT_EQ(text(w.get(), "vergil"), "26,00");
    EXPECT_EQ(text(w.get(), "geneltoplaml"), "166,00");
    // Focusing a row fetches that line's order footer, here for order 502.
    ASSERT_TRUE(w->cxGrid2->focusRow(1));
    ASSERT_FALSE(server.callsOf("SiparisAytintisiDip").empty());
    EXPECT_EQ(server.callsOf("SiparisAytintisiDip").back().params.at(1).asInt32(), 502);
    EXPECT_EQ(w->band->_veren->text(), "ALI #502");
    // The KALAN footer sums the outstanding column, 6 + 6.
    EXPECT_EQ(w->cxGrid2->footerValue("KALAN").value_or(-1), 12.0);
}

TEST_F(OrdersWindows, BalanceChangeSendsTheNewQuantityTwice) {
    auto w = balancesWindow(1, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    QStringList shown;
    int startedAt = 0;
    // The dialog shows ordered 10, delivered 4 and outstanding 6 from the line and starts its
    // quantity at 1; the handler sets 3 and confirms.
    modal = [&](QDialog& d) {
        auto& b = dynamic_cast<cart::Tbakiyedegistir&>(d);
        shown << b.alinansiparis->text() << b.teslimedilen->text() << b.eskibakiye->text() << b.barkod->text()
              << b.elimizde->text();
        startedAt = b.adet->value();
        testing_support::expectValueRead(b.eskibakiye, QStringLiteral("Eski bakiye"));
        testing_support::expectValueRead(b.barkod, QStringLiteral("Barkod"));
        b.adet->setValue(3);
        b.Button1->click();
        return b.result();
    };
    // Yes answers the question and Ok dismisses the confirmation that follows.
    fake->answers = {platform::mrYes, platform::mrOk};
    // The window has already loaded once, so only the reload after the change is counted.
    const std::size_t loadsBefore = server.callsOf("BakiyelerVer2").size();
    w->B2Click();
    ASSERT_GE(fake->messages.size(), 2u);
    EXPECT_EQ(fake->messages[0].text, "Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?");
    EXPECT_EQ(fake->messages[0].first, platform::MsgButton::Yes);
    EXPECT_EQ(shown, (QStringList{"10", "4", "6", "BRK-1", "12"}));
    EXPECT_EQ(startedAt, 1);
    const auto sent = server.callsOf("BakiyeDegistir");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params.at(1).asInt32(), 3301);
    EXPECT_EQ(sent[0].params.at(2).asInt32(), 71);
    EXPECT_EQ(sent[0].params.at(3).asInt32(), 9001);
    EXPECT_EQ(sent[0].params.at(4).asDouble(), 3.0);
    EXPECT_EQ(sent[0].params.at(5).asDouble(), 3.0);
    EXPECT_EQ(sent[0].params.at(6).asText(), "BRK-1");
    EXPECT_EQ(server.callsOf("BakiyelerVer2").size(), loadsBefore + 1);
    EXPECT_EQ(fake->messages[1].text, "Bakiye Değiştirildi !");
}

TEST_F(OrdersWindows, BalanceChangeAnsweredNoOrCancelledSendsNothing) {
    auto w = balancesWindow(1, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    bool dialogShown = false;
    modal = [&](QDialog& d) {
        dialogShown = true;
        dynamic_cast<cart::Tbakiyedegistir&>(d).Button2->click();
        return d.result();
    };
    // A No answer stops before the dialog; a Yes followed by Button2 cancels inside it. Neither
    // sends BakiyeDegistir.
    fake->answers = {platform::mrNo};
    w->B2Click();
    EXPECT_FALSE(dialogShown);
    fake->answers = {platform::mrYes};
    w->B2Click();
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(server.callsOf("BakiyeDegistir").empty());
    EXPECT_EQ(fake->messages.size(), 2u);  // the two questions only
}

TEST_F(OrdersWindows, QuantityFieldConfirmsOnEnterAndStaysWithinItsRange) {
    cart::Tbakiyedegistir d(nullptr);
    // The quantity clamps to 1..1000, so 5000 reads back 1000 and 0 reads back 1.
    d.adet->setValue(5000);
    EXPECT_EQ(d.adet->value(), 1000);
    d.adet->setValue(0);
    EXPECT_EQ(d.adet->value(), 1);
    // Keys other than Return are left unhandled; Return accepts the dialog.
    EXPECT_FALSE(d.adetKeyDown(Qt::Key_A));
    EXPECT_TRUE(d.adetKeyDown(Qt::Key_Return));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(OrdersWindows, DeletingABalanceSendsOrderedAndOutstandingWithoutAMessage) {
    auto w = balancesWindow(3, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    fake->answers = {platform::mrYes};
    // The delete question defaults to No; after Yes, the order's ordered and outstanding
    // quantities (10 and 6) go out with movement 9001, and no confirmation follows.
    w->B1Click();
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, "Sipariş Bakiyesini Silmek İstiyor musunuz ?");
    EXPECT_EQ(fake->messages[0].first, platform::MsgButton::No);
    const auto sent = server.callsOf("BakiyeDuzenle");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params.at(4).asDouble(), 10.0);
    EXPECT_EQ(sent[0].params.at(5).asDouble(), 6.0);
    EXPECT_EQ(sent[0].params.at(3).asInt32(), 9001);
}

TEST_F(OrdersWindows, PriceChangeComputesNetAndTheLinesVatAndSendsStockZero) {
    {
        std::lock_guard lock(server.mutex());
        server.balances[0].kdv = 20;
    }
    // Type 2 opened as the balances page is a case where the price command is visible.
    auto w = balancesWindow(2, cart::Tbakiyesiparisler::Acan::BakiyelerSayfasi);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    QStringList shown;
    modal = [&](QDialog& d) {
        auto& f = dynamic_cast<cart::Tfiyatdegistir&>(d);
        EXPECT_TRUE(f.LBLNET->text().isEmpty());  // nothing before the first key release
        // At 10 % off, 200 nets 180; adding the line's 20 % VAT gives 216.
        f.NetHesapla();
        shown << f._fiyat->text() << f._iskonto->text() << f.LBLNET->text() << f.LABELKDV->text();
        f.Button1->click();
        return f.result();
    };
    w->F1Click();
    EXPECT_EQ(shown, (QStringList{"200,00 TL", "10,00 TL", "180,00", "216,00"}));
    const auto sent = server.callsOf("BakiyeFiyatDegistir");
    ASSERT_EQ(sent.size(), 1u);
    // Parameter 1 is sent as 0, and parameters 7 and 8 carry the price 200 and the rate 10.
    EXPECT_EQ(sent[0].params.at(1).asInt32(), 0);
    EXPECT_EQ(sent[0].params.at(4).asDouble(), 10.0);
    EXPECT_EQ(sent[0].params.at(5).asDouble(), 10.0);
    EXPECT_EQ(sent[0].params.at(7).asDouble(), 200.0);
    EXPECT_EQ(sent[0].params.at(8).asDouble(), 10.0);
    EXPECT_EQ(fake->messageTexts(), QStringList{"Fiyat Değiştirildi !"});
}

TEST_F(OrdersWindows, PriceDialogReadsWhatTheUserTyped) {
    struct Case {
        QString fiyat, iskonto, net, kdv;
    };
    const Case cases[] = {
        {"200,00 TL", "0,00 TL", "200,00", "236,00"},  // no rate: the price itself
        {"200", "-5", "200,00", "236,00"},              // a negative rate counts as none
        {"5", "", "05,00", "05,90"},                    // leading zero; an empty rate is 0
        {"abc", "10", "00,00", "00,00"},                // unreadable price counts as 0
        {"1.000,50 TL", "150", "00,00", "00,00"},       // the rate stops at 100
    };
    for (const Case& c : cases) {
        // A dialog built with no line prices VAT at 18 %: 200 gives 236,00 and 5 gives 05,90.
        cart::Tfiyatdegistir f(nullptr);
        f._fiyat->setText(c.fiyat);
        f._iskonto->setText(c.iskonto);
        f.NetHesapla();
        EXPECT_EQ(f.LBLNET->text(), c.net) << c.fiyat.toStdString();
        EXPECT_EQ(f.LABELKDV->text(), c.kdv) << c.fiyat.toStdString();
    }
}

TEST_F(OrdersWindows, ColumnsAndPriceCommandFollowTheOpenerAndCustomerType) {
    using Acan = cart::Tbakiyesiparisler::Acan;
    struct Case {
        Acan acan;
        int tip;
        bool ilkFiyat, eldeki, alinan, durum, fiyatDegistir;
    };
    // Type 3 hides every checked column and the price command. ALINANSIPARIS and VERILENSIPARIS
    // appear only for the balances page and the customer picker, and ILKFIYAT and F1 only for type
    // 2.
    const Case cases[] = {
        {Acan::BakiyelerSayfasi, 1, false, true, true, true, false},
        {Acan::BakiyeSiparisleriAc, 1, false, true, false, true, false},
        {Acan::BakiyelerSayfasi, 2, true, true, true, true, true},
        {Acan::BakiyeSiparisleriAc, 2, true, true, false, true, true},
        {Acan::BakiyelerSayfasi, 3, false, false, false, false, false},
        // The customer picker (staff) shows the stock and order quantities in every case.
        {Acan::MusteriSecici, 1, false, true, true, true, false},
        {Acan::MusteriSecici, 2, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        cart::Tbakiyesiparisler w(nullptr, bagc, sbilgi);
        w.kolonlariAyarla(c.acan, c.tip);
        const std::string at = "type " + std::to_string(c.tip);
        // Each column is checked both for being shown and for being offered.
        EXPECT_EQ(w.cxGrid2->isColumnVisible("ILKFIYAT"), c.ilkFiyat) << at;
        EXPECT_EQ(w.cxGrid2->isColumnOffered("ILKFIYAT"), c.ilkFiyat) << at;
        EXPECT_EQ(w.cxGrid2->isColumnVisible("ELDEKI"), c.eldeki) << at;
        EXPECT_EQ(w.cxGrid2->isColumnVisible("ALINANSIPARIS"), c.alinan) << at;
        EXPECT_EQ(w.cxGrid2->isColumnVisible("VERILENSIPARIS"), c.alinan) << at;
        EXPECT_EQ(w.cxGrid2->isColumnOffered("ALINANSIPARIS"), c.alinan) << at;
        EXPECT_EQ(w.cxGrid2->isColumnOffered("VERILENSIPARIS"), c.alinan) << at;
        EXPECT_EQ(w.cxGrid2->isColumnVisible("DURUM"), c.durum) << at;
        EXPECT_EQ(w.cxGrid2->isColumnOffered("DURUM"), c.durum) << at;
        EXPECT_EQ(w.F1->isVisible(), c.fiyatDegistir) << at;
    }
    // A hidden "Fiyat Değiştir" does nothing even when reached.
    auto w = balancesWindow(1, Acan::BakiyelerSayfasi);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    bool opened = false;
    modal = [&](QDialog&) { return opened = true, int(QDialog::Rejected); };
    w->F1Click();
    EXPECT_FALSE(opened);
}

TEST_F(OrdersWindows, BalancesPageBuildsAFreshWindowAtEveryVisit) {
    ASSERT_NE(pages.bakiyeler, nullptr);
    bakiyeler.show();
    // The page creates its window as a child of the host page; hiding the page destroys the
    // window, which QPointer detects as null.
    QPointer<cart::Tbakiyesiparisler> first = pages.bakiyeler->benimbakiyesiparisler;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), &bakiyeler);
    // In the embedded window, band Button1 is hidden and Button2 is shown.
    EXPECT_FALSE(first->band->Button1->isVisible());
    EXPECT_TRUE(first->band->Button2->isVisible());
    EXPECT_EQ(first->bakiyesepet.rowCount(), 2u);
    bakiyeler.hide();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(pages.bakiyeler->benimbakiyesiparisler.isNull());
    {
        std::lock_guard lock(server.mutex());
        // With one balance removed, the next visit's new window loads 1 row, and BakiyelerVer2 has
        // been called twice.
        server.balances.pop_back();
    }
    bakiyeler.show();
    ASSERT_FALSE(pages.bakiyeler->benimbakiyesiparisler.isNull());
    EXPECT_EQ(pages.bakiyeler->benimbakiyesiparisler->bakiyesepet.rowCount(), 1u);
    EXPECT_EQ(server.callsOf("BakiyelerVer2").size(), 2u);
}

TEST_F(OrdersWindows, EscClosesTheBalancesWindowOnlyWhenItIsAWindowOfItsOwn) {
    bakiyeler.show();
    QPointer<cart::Tbakiyesiparisler> embedded = pages.bakiyeler->benimbakiyesiparisler;
    ASSERT_FALSE(embedded.isNull());
    ASSERT_TRUE(embedded->isVisible());
    embedded->cxGrid2->view()->setFocus();
    // Escape, whether sent to the grid or to the embedded window, leaves the window alive, visible
    // and still held by the page.
    QTest::keyClick(embedded->cxGrid2->view(), Qt::Key_Escape);
    QTest::keyClick(embedded.data(), Qt::Key_Escape);
    ASSERT_FALSE(embedded.isNull());
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(pages.bakiyeler->benimbakiyesiparisler, embedded);

    auto modalWindow = balancesWindow(3, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    modalWindow->show();
    // A balances window of its own closes on Escape with a Rejected result.
    QTest::keyClick(modalWindow->cxGrid2->view(), Qt::Key_Escape);
    EXPECT_FALSE(modalWindow->isVisible());
    EXPECT_EQ(modalWindow->result(), QDialog::Rejected);
}

TEST_F(OrdersWindows, TotalsAndFooterValuesAreReadWithWhatTheyAre) {
    const std::pair<const char*, const char*> totals[] = {{"aratoplaml", "Toplam"},
                                                          {"indiriml", "İndirim Toplam"},
                                                          {"nettutarl", "Ara Toplam"},
                                                          {"vergil", "Vergi"},
                                                          {"geneltoplaml", "Genel Toplam"}};
    // Each total label and band field must read out under its given caption.
    auto expectBandRead = [&](cart::OrderFooterBand& band) {
        for (const auto& [name, what] : totals)
            testing_support::expectValueRead(band.findChild<QLabel*>(name), QString::fromUtf8(what));
        testing_support::expectValueRead(band._sipdurun, QStringLiteral("Sipariş Durumu"));
        testing_support::expectValueRead(band._kargo, QStringLiteral("Kargo"));
        testing_support::expectValueRead(band._veren, QStringLiteral("Veren"));
    };
    {
        std::lock_guard lock(server.mutex());
        Line l;
        l.tutar = 100, l.kdv = 20;
        server.lines = {l};
    }
    bool detailSeen = false;
    modal = [&](QDialog& d) {
        auto& w = dynamic_cast<cart::Tayrinti_siparis&>(d);
        detailSeen = true;
        expectBandRead(*w.band);
        // 20 % of 100 is 20,00.
        EXPECT_EQ(w.band->vergil->text(), "20,00");
        return int(QDialog::Rejected);
    };
    cart::Tayrinti_siparis::SiparisiAc(ctx, 501);
    EXPECT_TRUE(detailSeen);

    auto w = balancesWindow(2, cart::Tbakiyesiparisler::Acan::BakiyelerSayfasi);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    expectBandRead(*w->band);

    cart::Tfiyatdegistir f(nullptr);
    // The price field takes a number directly, and the net and VAT-included labels must read under
    // their captions once NetHesapla has filled them.
    f._fiyat->setValue(200);
    f.NetHesapla();
    testing_support::expectValueRead(f.LBLNET, QStringLiteral("Net Fiyat"));
    testing_support::expectValueRead(f.LABELKDV, QStringLiteral("KDV Dahil Fiyat"));
}

TEST_F(OrdersWindows, BalanceLoadFailureReachesTheErrorDisplayAndKeepsTheList) {
    auto w = balancesWindow(3, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    ASSERT_EQ(w->bakiyesepet.rowCount(), 2u);
    {
        std::lock_guard lock(server.mutex());
        server.failWith = "Cari bulunamadı: 7";
    }
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    fake->answers = {platform::mrYes};
    // Triggering the action rather than calling B1Click sends the failure to the error display,
    // not out of the call.
    w->B1->trigger();  // through the handler guard, as the menu runs it
    EXPECT_EQ(errors, QStringList{"Cari bulunamadı: 7"});
    EXPECT_EQ(w->bakiyesepet.rowCount(), 2u);
    // The rows and totals stay as loaded: 140 net plus 18 % of it (25,20) gives 165,20.
    EXPECT_EQ(text(w.get(), "geneltoplaml"), "165,20");

    // A connection that cannot be opened: an error too, no retry boxes.
    tcp.stop();
    errors.clear();
    fake->answers = {platform::mrYes};
    w->B1->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(fake->plainBoxes.isEmpty());
    EXPECT_EQ(w->bakiyesepet.rowCount(), 2u);
}

TEST_F(OrdersWindows, AllOrderLinesAskForAllStockOrForOneItem) {
    sbilgi.SetMusteriTipi(1);
    std::vector<std::pair<bool, bool>> shown;  // ELDEKI, DURUM visible
    std::vector<std::size_t> rows;
    modal = [&](QDialog& d) {
        auto& w = dynamic_cast<cart::Ttumsiparisler&>(d);
        shown.push_back({w.cxGrid1->isColumnVisible("ELDEKI"), w.cxGrid1->isColumnVisible("DURUM")});
        rows.push_back(w.bakiyesepet.rowCount());
        return int(QDialog::Rejected);
    };
    // For type 1, T1Click asks for all stock (stock 0) with ELDEKI and DURUM visible; the stock
    // callback, run at type 3, asks for item 3301 with both hidden.
    pages.oncekiler->T1Click();
    ASSERT_TRUE(ctx.showOrderLinesOfStock);
    sbilgi.SetMusteriTipi(3);
    ctx.showOrderLinesOfStock(3301);
    const auto calls = server.callsOf("TumSiparislerVer");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at(0).asInt32(), 7);
    EXPECT_EQ(calls[0].params.at(1).asInt32(), 0);
    EXPECT_EQ(calls[1].params.at(1).asInt32(), 3301);
    EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    // The server answers each call with two rows.
    EXPECT_EQ(rows, (std::vector<std::size_t>{2, 2}));
}

TEST_F(OrdersWindows, PickedCustomersBalancesUseTheirNumberAndLeaveTheSessionAlone) {
    ASSERT_TRUE(ctx.showBalancesOfCustomer);
    sbilgi.SetMusteriTipi(2);
    bool maximised = false;
    QStringList shownColumns;
    modal = [&](QDialog& d) {
        maximised = d.windowState().testFlag(Qt::WindowMaximized);
        auto& w = dynamic_cast<cart::Tbakiyesiparisler&>(d);
        for (const char* f : {"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"})
            if (w.cxGrid2->isColumnVisible(f) && w.cxGrid2->isColumnOffered(f)) shownColumns << f;
        return int(QDialog::Rejected);
    };
    // The picked customer's balances open maximised, are asked for with customer 44, and leave the
    // session's CARINO at 7. Type 2 adds ILKFIYAT to the columns shown at type 1.
    ctx.showBalancesOfCustomer(nullptr, 44);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(shownColumns, (QStringList{"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"}));
    sbilgi.SetMusteriTipi(1);
    shownColumns.clear();
    ctx.showBalancesOfCustomer(nullptr, 44);
    EXPECT_EQ(shownColumns, (QStringList{"ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"}));
    ASSERT_EQ(server.callsOf("BakiyelerVer2").size(), 2u);
    EXPECT_EQ(server.callsOf("BakiyelerVer2")[0].params.at(0).asInt32(), 44);
    EXPECT_EQ(sbilgi.CARINO(), 7);
}

}  // namespace

namespace {

// Every order window and dialog, as the user opens it: named controls and a fit on the small screen.
TEST_F(OrdersWindows, OrderDetailAndBalancesKeepCaptionsAndDescriptionsReadableOnTheSmallScreen) {
    // Long item descriptions put the grids' readability to the test; the balances alternate
    // between the two names.
    const char* names[] = {"ARKA FREN KAMPANASI SAĞ SOL TAKIM", "FREN BALATASI ARKA SAĞ SOL TAKIM ABS SENSÖRLÜ UZUN ŞASE"};
    {
        std::lock_guard lock(server.mutex());
        server.lines.clear();
        for (const char* name : names) {
            Line l = balanceLine();
            l.aciklama = name;
            server.lines.push_back(l);
        }
        for (std::size_t i = 0; i < server.balances.size(); ++i) server.balances[i].aciklama = names[i % 2];
    }
    int detailShown = 0;
    modal = [&](QDialog& d) {
        // The dialog is shown and its events processed so that layout is settled before the grids
        // are measured.
        d.show();
        QCoreApplication::processEvents();
        testing_support::expectGridsReadable(d);
        ++detailShown;
        return int(QDialog::Rejected);
    };
    cart::Tayrinti_siparis::SiparisiAc(ctx, 501);
    EXPECT_EQ(detailShown, 1);

    auto w = balancesWindow(3, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    // Sized to the small screen the readability check is meant for.
    w->resize(1366, 740);
    w->show();
    QCoreApplication::processEvents();
    testing_support::expectGridsReadable(*w);
}

TEST_F(OrdersWindows, EveryWindowNamesItsControlsAndFitsTheSmallScreen) {
    QStringList seen;
    // Each dialog reaching the runner is shown, recorded by object name and checked for named
    // reachable controls and for fitting the small screen.
    modal = [&](QDialog& d) {
        d.show();
        seen << d.objectName();
        testing_support::expectReachableControlsNamed(d);
        testing_support::expectFitsTheSmallScreen(d);
        return int(QDialog::Rejected);
    };
    sonceki.show();
    ASSERT_TRUE(waitFor([&] { return !pages.oncekiler->loading() && oncekiler.rowCount() > 0; }));
    testing_support::expectReachableControlsNamed(sonceki);
    pages.oncekiler->S1Click();  // order detail
    pages.oncekiler->T1Click();  // all order lines
    auto w = balancesWindow(2, cart::Tbakiyesiparisler::Acan::BakiyeSiparisleriAc);
    w->show();
    testing_support::expectReachableControlsNamed(*w);
    ASSERT_TRUE(w->cxGrid2->focusRow(0));
    // Yes lets B2Click reach the quantity dialog, which is then rejected, so nothing is sent.
    fake->answers = {platform::mrYes};
    w->B2Click();  // quantity dialog
    w->F1Click();  // price dialog
    // Four dialogs are expected: order detail, all order lines, quantity and price.
    EXPECT_EQ(seen.size(), 4) << seen.join(',').toStdString();
}

}  // namespace
