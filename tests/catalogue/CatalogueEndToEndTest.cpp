// Drives the real main window against a real korvel-server: log in as the demo customer,
// search, open an item, confirm a quantity of 2 and find the line in the server's cart.

#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>
#include <cmath>

#include "FakeServices.h"
#include "ServerLogin.h"
#include "app/TForm1.h"
#include "session/ModalRunner.h"
#include "catalogue/Pricing.h"
#include "catalogue/StockListPage.h"
#include "catalogue/Tstokayarinti.h"
#include "data/NumberFormat.h"
#include "remote/ServerMethods.h"

using namespace catalogue;

namespace {

// The stages share one test because each needs the state the one before left behind: the session
// taken, the window shown, the search done and the item added. An ASSERT that fails early stops
// the rest.
TEST(CatalogueEndToEnd, SearchOpenConfirmAndFindTheLineInTheServersCart) {
    testing_support::ScopedFakeServices fake;
    testing_support::DemoServer server("E2E-CATALOGUE", 3000);

    TForm1 form;
    server.connect(form.bagc);
    // The picture address ends in id= so that an item's number can follow it. It points at the
    // demo server's web port, not a fixed one.
    form.context.ResimAdresi = QStringLiteral("http://127.0.0.1:%1/resimgoster.ashx?id=").arg(server.webPort());

    // The login's outcome: the session record the server keeps for this computer, with the
    // password the user types.
    ASSERT_TRUE(testing_support::takeSession(form.bagc, server.computerId(), form.sbilgi));
    ASSERT_TRUE(form.sbilgi.Varmi());
    ASSERT_EQ(form.sbilgi.SIFRE(), "DEMO123");
    // Every adapter gets the session's customer type before show(), so the pages are already set
    // up for that type when they are first drawn.
    for (const auto& adapt : form.context.customerTypeAdapters) adapt(form.sbilgi.MusteriTipi());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    auto* page = form.sstoklistesi->findChild<StockListPage*>();
    ASSERT_NE(page, nullptr);
    form.araedit->setFocus();
    // The characters go in one by one as text key events, so the box's own key handling applies.
    // The next check shows it turned fil into FIL, which setText would not prove.
    for (QChar ch : QStringLiteral("fil")) QTest::sendKeyEvent(QTest::Click, form.araedit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_EQ(form.araedit->text(), "FIL");
    QTest::keyClick(form.araedit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->aramaSuruyor(); }, 30000));
    // gtest builds the streamed text only when the assertion fails, so messages[0] is read only
    // when the list is not empty.
    ASSERT_TRUE(fake->messages.empty()) << fake->messages[0].text.toStdString();
    ASSERT_GT(form.stok.rowCount(), 0u);
    EXPECT_EQ(form.pageCaption("sstoklistesi"), QString::number(form.stok.rowCount()) + "=Stok Listesi");

    // Open the first row that is not in the cart yet.
    ASSERT_TRUE(page->cxGrid1->focusRow(0));
    // The number comes from the grid's focused row. locate then puts the stok table on that
    // record, so the price, rates, barcode and name all come from the item about to be opened.
    const int stokno = static_cast<int>(data::cellToInteger(page->cxGrid1->focusedValue("STOK_STOKNO")));
    form.stok.locate("STOK_STOKNO", data::Cell(std::int64_t{stokno}));
    const double fiyat = form.stok.asFloat("FIYAT");
    const double kdv = form.stok.asFloat("KDV");
    const Indirimler ind{form.stok.asFloat("IND1"), form.stok.asFloat("IND2"), form.stok.asFloat("IND3"),
                         form.stok.asFloat("IND4")};
    const std::string barkod = form.stok.asString("BARKOD"), adi = form.stok.asString("ADI");

    QString shownTotal;
    int dialogs = 0;
    {
        session::ScopedModalRunner runner([&](QDialog& d) {
            ++dialogs;
            auto& dlg = static_cast<Tstokayarinti&>(d);
            dlg.show();
            dlg.adet->setFocus();
            dlg.adet->selectAll();
            QTest::keyClicks(dlg.adet, "2");
            // Read after typing 2 and before Enter, so it holds the total the dialog worked out
            // for a quantity of 2.
            shownTotal = dlg.geneltutar->text();
            QTest::keyClick(dlg.adet, Qt::Key_Return);  // Enter in the quantity confirms
            return d.result();
        });
        QTableView* view = page->cxGrid1->view();
        const QModelIndex cell = view->model()->index(0, 6);
        view->scrollTo(cell);
        QApplication::processEvents();
        const QRect r = view->visualRect(cell);
        ASSERT_TRUE(r.isValid());
        // The single click first makes the cell current; the double click on the same point then
        // opens the item.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    ASSERT_EQ(dialogs, 1);
    ASSERT_TRUE(fake->messages.empty()) << fake->messages[0].text.toStdString();
    const Tutarlar expected = TutarlariHesapla(fiyat, 2, ind, kdv);
    const QString expectedTotal = QString::fromStdString(
        data::formatNumber(expected.geneltutar, data::kAmountFormat, data::NumberLocale::turkish()));
    // A zero total is expected as an empty field. Any other total is expected in the amount format
    // with the Turkish number locale.
    EXPECT_EQ(shownTotal, expected.geneltutar == 0 ? QString() : expectedTotal);

    // The server's cart holds the line with what was sent.
    form.bagc.open();
    remote::TServerMethods1Client proxy(form.bagc);
    const wire::Table* cart = proxy.SepetVer2(form.sbilgi.CARINO());
    ASSERT_NE(cart, nullptr);
    data::MemTable sepet("sepet");
    sepet.load(*cart);
    form.bagc.close();
    ASSERT_TRUE(sepet.locate("STOKNO", data::Cell(std::int64_t{stokno})));
    EXPECT_DOUBLE_EQ(sepet.asFloat("MIKTAR"), 2);
    EXPECT_DOUBLE_EQ(sepet.asFloat("BIRIMFIYAT"), fiyat);
    // The rate is compared rounded to the nearest whole number: a listed rate of 17.6 would be
    // expected as 18 in the cart.
    EXPECT_DOUBLE_EQ(sepet.asFloat("KDV"), std::nearbyint(kdv));
    EXPECT_DOUBLE_EQ(sepet.asFloat("INDIRIMORANI1"), ind[0]);
    EXPECT_DOUBLE_EQ(sepet.asFloat("INDIRIMORANI2"), ind[1]);
    EXPECT_EQ(sepet.asString("BARKOD"), barkod);
    EXPECT_EQ(sepet.asString("STOKADI"), adi);
    // The window's cart table was reloaded after the add.
    ASSERT_TRUE(form.sepet.active());
    EXPECT_TRUE(form.sepet.locate("STOKNO", data::Cell(std::int64_t{stokno})));

    // A second double click on the same item does not add it again.
    {
        session::ScopedModalRunner runner([&](QDialog& d) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        page->cxGrid1->focusRowWhere("STOK_STOKNO", data::Cell(std::int64_t{stokno}));
        // The handler is called directly on the focused row. Whatever the dialog does, the server
        // must still hold exactly one line for this item.
        page->cxGrid1DBTableView1DblClick();
    }
    form.bagc.open();
    remote::TServerMethods1Client again(form.bagc);
    data::MemTable after("sepet");
    after.load(*again.SepetVer2(form.sbilgi.CARINO()));
    form.bagc.close();
    int lines = 0;
    for (after.first(); !after.eof(); after.next())
        if (after.asInteger("STOKNO") == stokno) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
