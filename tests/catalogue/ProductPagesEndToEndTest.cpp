// The new and campaign product pages of the real main window against a real korvel-server:
// every visit asks the server again, and a campaign product added from the campaign page ends
// up in the server's cart as a campaign line.

#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>
#include <sqlite3.h>

#include "FakeServices.h"
#include "ServerLogin.h"
#include "app/TForm1.h"
#include "catalogue/ModalRunner.h"
#include "catalogue/ProductListPage.h"
#include "catalogue/Tstokayarinti.h"
#include "remote/ServerMethods.h"

using namespace catalogue;

namespace {

// The model column of the description, a column every user sees.
int adiColumn(const grid::DataGrid& g) {
    for (int i = 0; i < g.columns().size(); ++i)
        if (g.columns()[i].field == QLatin1String("ADI")) return i;
    return -1;
}

int callsInLog(const std::string& log, const std::string& method) {
    int n = 0;
    for (std::size_t p = 0; (p = log.find("TServerMethods1." + method + " ", p)) != std::string::npos; ++p) ++n;
    return n;
}

// The campaign flag the server stored with the customer's cart line of an item.
int storedCampaignFlag(const std::string& db, int carino, int stokno) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    int flag = -1;
    if (sqlite3_prepare_v2(h, "SELECT campaign FROM cart_line WHERE carino = ?1 AND stokno = ?2", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_int(st, 1, carino);
        sqlite3_bind_int(st, 2, stokno);
        if (sqlite3_step(st) == SQLITE_ROW) flag = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return flag;
}

TEST(ProductPagesEndToEnd, VisitsReloadAndACampaignProductReachesTheCartAsCampaignLine) {
    testing_support::ScopedFakeServices fake;
    // Not quiet: the test counts the calls in the server's log.
    testing_support::DemoServer server("E2E-PRODUCTS", 3000, {});
    const std::string db = server.db();

    TForm1 form;
    server.connect(form.bagc);
    form.context.ResimAdresi = QStringLiteral("http://127.0.0.1:%1/resimgoster.ashx?id=").arg(server.webPort());
    ASSERT_TRUE(testing_support::takeSession(form.bagc, server.computerId(), form.sbilgi));
    ASSERT_TRUE(form.sbilgi.Varmi());
    ASSERT_NE(form.sbilgi.MusteriTipi(), 4);
    form.adaptToCustomerType(form.sbilgi.MusteriTipi());
    form.resize(1366, 740);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    auto* yeni = form.syeniler->findChild<ProductListPage*>();
    auto* kamp = form.skampanyali->findChild<ProductListPage*>();
    ASSERT_TRUE(yeni && kamp);
    auto visit = [&](ProductListPage* p) {
        form.showPage(p->kind().pageName);
        return QTest::qWaitFor([&] { return !p->yukleniyor(); }, 30000);
    };

    // Leaving the page and coming back asks the server twice.
    ASSERT_TRUE(visit(yeni));
    form.showPage("sstoklistesi");
    ASSERT_TRUE(visit(yeni));
    ASSERT_TRUE(fake->messages.empty()) << fake->messages[0].text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsInLog(server.log(), "YenilerVer2") == 2; }, 5000)) << server.log();
    ASSERT_GT(form.YENILER.rowCount(), 0u);
    EXPECT_EQ(form.pageCaption("syeniler"), QString::number(form.YENILER.rowCount()) + "=Yeni Stoklar");

    ASSERT_TRUE(visit(kamp));
    ASSERT_TRUE(fake->messages.empty()) << fake->messages[0].text.toStdString();
    ASSERT_GT(form.kampstok.rowCount(), 0u);
    EXPECT_EQ(form.pageCaption("skampanyali"), QString::number(form.kampstok.rowCount()) + "=Kampanyalı");
    // Coherent campaign rows: flagged, and the campaign price below the former list price.
    for (form.kampstok.first(); !form.kampstok.eof(); form.kampstok.next()) {
        EXPECT_EQ(form.kampstok.asInteger("K"), 1);
        EXPECT_GT(form.kampstok.asFloat("FIYAT"), 0);
        EXPECT_LT(form.kampstok.asFloat("FIYAT"), form.kampstok.asFloat("ESKIFIYAT"));
    }

    // Add the first campaign product that is not in the cart yet.
    if (!form.sepet.active()) form.context.SepetAl();
    int stokno = -1;
    for (int row = 0; row < kamp->grid->rowCount() && stokno < 0; ++row) {
        ASSERT_TRUE(kamp->grid->focusRow(row));
        const int s = static_cast<int>(data::cellToInteger(kamp->grid->focusedValue("STOK_STOKNO")));
        if (!form.sepet.locate("STOKNO", data::Cell(std::int64_t{s}))) stokno = s;
    }
    ASSERT_GT(stokno, 0);
    ASSERT_TRUE(form.kampstok.locate("STOK_STOKNO", data::Cell(std::int64_t{stokno})));
    const double fiyat = form.kampstok.asFloat("FIYAT");

    int dialogs = 0;
    {
        ScopedModalRunner runner([&](QDialog& d) {
            ++dialogs;
            auto& dlg = static_cast<Tstokayarinti&>(d);
            dlg.show();
            EXPECT_EQ(dlg.Label2->text(), "Kampanyalı Fiyat:");
            EXPECT_DOUBLE_EQ(dlg.birimfiyat->value(), fiyat);
            dlg.adet->setFocus();
            QTest::keyClick(dlg.adet, Qt::Key_Return);  // quantity 1, Enter confirms
            return d.result();
        });
        kamp->grid->focusRowWhere("STOK_STOKNO", data::Cell(std::int64_t{stokno}));
        QTableView* view = kamp->grid->view();
        const QModelIndex cell = view->model()->index(view->currentIndex().row(), adiColumn(*kamp->grid));
        view->scrollTo(cell);
        QApplication::processEvents();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }
    ASSERT_EQ(dialogs, 1);
    ASSERT_TRUE(fake->messages.empty()) << fake->messages[0].text.toStdString();

    form.bagc.open();
    remote::TServerMethods1Client proxy(form.bagc);
    data::MemTable sepet("sepet");
    sepet.load(*proxy.SepetVer2(form.sbilgi.CARINO()));
    form.bagc.close();
    ASSERT_TRUE(sepet.locate("STOKNO", data::Cell(std::int64_t{stokno})));
    EXPECT_DOUBLE_EQ(sepet.asFloat("MIKTAR"), 1);
    EXPECT_DOUBLE_EQ(sepet.asFloat("BIRIMFIYAT"), fiyat);
    EXPECT_EQ(storedCampaignFlag(db, form.sbilgi.CARINO(), stokno), 1);
    // The window's cart was reloaded after the add.
    EXPECT_TRUE(form.sepet.locate("STOKNO", data::Cell(std::int64_t{stokno})));
}

}  // namespace
