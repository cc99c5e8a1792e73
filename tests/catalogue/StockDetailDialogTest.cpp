/*
 * Tests for the stock detail dialog Tstokayarinti. Each case loads one fixture stock row into an
 * in-memory table, opens the dialog with Ac, fills it with fillFromStockRow or fillFromCartLine
 * (given a page and a customer type), and then checks captions, computed amounts, read-only state
 * and what the dialog confirms. The amounts are checked after show, which recalculates them. Modal
 * runs go through session::ScopedModalRunner: its lambda receives the dialog, and the code it
 * returns is the result calistir sees. Error messages land in the fake services' message list.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

#include "FakeServices.h"
#include "StockFixtures.h"
#include "session/ModalRunner.h"
#include "catalogue/Tstokayarinti.h"
#include "data/MemTable.h"

using namespace catalogue;
using catalogue_test::StockRow;
using catalogue_test::stockTable;

namespace {

// Replaces the table's contents with the single fixture row and moves the cursor onto it, because
// the fill methods read the current row.
void loadOne(data::MemTable& t, const StockRow& r) {
    t.load(stockTable({r}));
    t.first();
}

// Sends both press and release synchronously to the widget itself, with no focus needed, so a
// check passes whether the dialog reacts on press or on release.
void releaseKey(QWidget* w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The k flag and the page choose the captions. On the stock list, -1 leaves price and discount
// unfilled at 0. On the new-items page, -1 still fills and uses the spaced "% 10+5" caption. On
// the campaign page the campaign captions show even for k 0. Barcode, name and the 18 VAT rate
// come from the fixture defaults.
TEST(StockDetailDialog, CaptionsAndPriceDependOnPageAndCampaignFlag) {
    struct Case {
        Tstokayarinti::Sayfa sayfa;
        int k;
        const char* fiyatCaption;
        const char* indirimCaption;
        bool filled;
    };
    using S = Tstokayarinti::Sayfa;
    const Case cases[] = {
        {S::StokListesi, 0, "Fiyat:", "İndirim: %10+5", true},
        {S::StokListesi, 1, "Kampanyalı Fiyat:", "Kampanyalı 10+5", true},
        {S::StokListesi, -1, "Fiyat:", "İndirim:", false},
        {S::YeniUrunler, 1, "Kampanyalı Fiyat:", "Kampanyalı 10+5", true},
        {S::YeniUrunler, 0, "Fiyat:", "İndirim:  % 10+5", true},
        {S::YeniUrunler, -1, "Fiyat:", "İndirim:  % 10+5", true},
        {S::KampanyaliUrunler, 0, "Kampanyalı Fiyat:", "Kampanyalı 10+5", true},
    };
    for (const Case& c : cases) {
        data::MemTable stok("stok");
        StockRow r;
        r.k = c.k;
        r.fiyat = 100;
        r.ind[0] = 10;
        r.ind[1] = 5;
        // Becomes the tail of the discount caption in every filled case.
        r.indirimyazi = "10+5";
        loadOne(stok, r);
        auto d = Tstokayarinti::Ac(nullptr, r.stokno);
        // Customer type 3 is a non-staff type, which leaves the price read-only.
        d->fillFromStockRow(stok, c.sayfa, 3);
        EXPECT_EQ(d->Label2->text(), QString::fromUtf8(c.fiyatCaption)) << c.k;
        EXPECT_EQ(d->indirimoran->text(), QString::fromUtf8(c.indirimCaption)) << c.k;
        EXPECT_DOUBLE_EQ(d->birimfiyat->value(), c.filled ? 100.0 : 0.0) << c.k;
        EXPECT_DOUBLE_EQ(d->edindirim1->value(), c.filled ? 10.0 : 0.0) << c.k;
        EXPECT_EQ(d->barkod->text(), "A1");
        EXPECT_EQ(d->adi->text(), "YAG FILTRESI");
        EXPECT_DOUBLE_EQ(d->kdvoran, 18.0);
    }
}

// The fixture price is 100, with discounts applied one after the other. So 100 x 0.90 x 0.95 =
// 85.50 net, a discount of 14.50 per unit and 29.00 for two. Then 85.50 x 1.18 = 100.89 with VAT,
// and 201.78 for two.
TEST(StockDetailDialog, ShowingRecalculatesAndDecidesTheDiscountRowOnce) {
    data::MemTable stok("stok");
    StockRow r;
    r.ind[0] = 10;
    r.ind[1] = 5;
    loadOne(stok, r);
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 3);
    // Set before show so that the recalculation on show sees a quantity of 2.
    d->adet->setText("2");
    d->show();
    EXPECT_EQ(d->indtutar->text(), "29,00");
    EXPECT_EQ(d->kdvdahiltutar->text(), "100,89");
    EXPECT_EQ(d->geneltutar->text(), "201,78");
    EXPECT_TRUE(d->indtutar->isVisible());
    EXPECT_TRUE(d->indirimoran->isVisible());

    // Hidden for rates adding up to exactly 1, shown for 1.01.
    for (double rate : {1.0, 1.01}) {
        // A fresh dialog for each rate, because the discount row's visibility is settled when the
        // dialog is shown.
        StockRow one;
        one.ind[0] = rate;
        loadOne(stok, one);
        auto e = Tstokayarinti::Ac(nullptr, 1);
        e->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 3);
        e->show();
        EXPECT_EQ(e->indtutar->isVisible(), rate > 1) << rate;
        EXPECT_EQ(e->indirimoran->isVisible(), rate > 1) << rate;
    }
}

// F4 divides the unit price by 1 + VAT/100 and recalculates. At 18%: 118 / 1.18 = 100.00, and the
// total falls from 139.24 to 118.00. A second F4 gives 100 / 1.18 = 84.745, shown 84,75. At 20%:
// 100 / 1.2 = 83.33, and 83.33 x 1.2 = 99.996 rounds to 100,00. At 0% nothing changes.
TEST(StockDetailDialog, F4InAnyAmountBoxTakesTheItemsVatOutAndRecalculates) {
    struct Case {
        double kdv, fiyat;
        const char *genel, *once, *genelOnce, *twice, *kdvDahilTwice;
    };
    const Case cases[] = {
        // 84.75 x 1.18 is stored just below 100.005.
        {18, 118.00, "139,24", "100,00", "118,00", "84,75", "100,00"},
        {20, 120.00, "144,00", "100,00", "120,00", "83,33", "100,00"},
        {0, 50.00, "50,00", "50,00", "50,00", "50,00", "50,00"},
    };
    for (const Case& c : cases) {
        data::MemTable stok("stok");
        StockRow r;
        r.fiyat = c.fiyat;
        r.kdv = c.kdv;
        loadOne(stok, r);
        auto d = Tstokayarinti::Ac(nullptr, 1);
        d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 3);  // price read-only
        d->show();
        EXPECT_EQ(d->geneltutar->text(), c.genel) << c.kdv;
        // Acts even though the price box is read-only for this customer type.
        releaseKey(d->birimfiyat, Qt::Key_F4);
        EXPECT_EQ(d->birimfiyat->text(), c.once) << c.kdv;
        EXPECT_EQ(d->geneltutar->text(), c.genelOnce) << c.kdv;
        // Sent to the total box, yet it changes the unit price, so F4 works from any amount box.
        releaseKey(d->geneltutar, Qt::Key_F4);
        EXPECT_EQ(d->birimfiyat->text(), c.twice) << c.kdv;
        EXPECT_EQ(d->kdvdahiltutar->text(), c.kdvDahilTwice) << c.kdv;
    }
}

// Fixture VAT is 18%, so a price of 10.00 gives 11.80 per unit and 35.40 for three.
TEST(StockDetailDialog, QuantityChangesRecalculateAndKeepThePrice) {
    data::MemTable stok("stok");
    StockRow r;
    r.fiyat = 10.00;
    loadOne(stok, r);
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 3);
    d->show();
    EXPECT_EQ(d->adet->text(), "1");
    // Stepping by 2 from the default quantity of 1 gives 3 and triggers the recalculation.
    d->adet->stepBy(2);
    EXPECT_EQ(d->adet->text(), "3");
    EXPECT_EQ(d->geneltutar->text(), "35,40");
    EXPECT_EQ(d->kdvdahiltutar->text(), "11,80");
    EXPECT_EQ(d->birimfiyat->text(), "10,00");
    d->adet->setText("2,5");  // not a whole number: the recalculation takes 1
    EXPECT_EQ(d->geneltutar->text(), "11,80");
    // Letters cannot be typed into the quantity; digits, signs and the decimal separator can.
    d->adet->setText("");
    // keyClicks goes through the box's input filtering, unlike setText, so the letter is dropped.
    QTest::keyClicks(d->adet, "2a,5");
    EXPECT_EQ(d->adet->text(), "2,5");
    d->adet->setText("0");  // zero shows empty amounts
    EXPECT_EQ(d->geneltutar->text(), "");
    EXPECT_EQ(d->kdvdahiltutar->text(), "");
}

// A confirmed quantity must be a whole number between 1 and the maximum. The cases cover a
// fraction, an empty box, zero and one above 10000, and each of these gives one error message
// mentioning "tam sayı".
TEST(StockDetailDialog, EnterInTheQuantityConfirmsAValidQuantityOnly) {
    testing_support::ScopedFakeServices fake;
    data::MemTable stok("stok");
    StockRow r;
    r.fiyat = 50;
    // A negative discount, used to check that the confirmation passes it on unchanged.
    r.ind[0] = -5;
    loadOne(stok, r);
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const Case c : {Case{"4", true}, Case{"2,5", false}, Case{"", false}, Case{"0", false}, Case{"10001", false}}) {
        // Cleared each pass so the count checks only the message of this quantity.
        fake->messages.clear();
        auto d = Tstokayarinti::Ac(nullptr, 1);
        d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 3);
        std::optional<Tstokayarinti::Onay> onay;
        {
            // Shows the dialog, types and presses Return. If Return did not close the dialog, it
            // rejects the dialog the way a user closing it would, so calistir always returns.
            session::ScopedModalRunner runner([&](QDialog& dlg) {
                dlg.show();
                d->adet->setText(QString::fromUtf8(c.typed));
                QTest::keyClick(d->adet, Qt::Key_Return);
                const int result = dlg.result();
                if (dlg.isVisible()) dlg.reject();  // the user gives up
                // The captured result is Accepted only when Return itself closed the dialog.
                return result == QDialog::Accepted ? result : dlg.result();
            });
            // calistir gives a value only when the dialog was accepted.
            onay = d->calistir();
        }
        EXPECT_EQ(onay.has_value(), c.accepted) << c.typed;
        EXPECT_EQ(fake->messages.size(), c.accepted ? 0u : 1u) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
            EXPECT_TRUE(fake->messages[0].text.contains("tam sayı")) << fake->messages[0].text.toStdString();
        } else {
            EXPECT_DOUBLE_EQ(onay->miktar, 4);
            EXPECT_DOUBLE_EQ(onay->fiyat, 50);
            EXPECT_DOUBLE_EQ(onay->indirimler[0], -5);  // sent as it stands
        }
    }
}

// Customer type 1 makes the price box editable, yet Return there neither closes the dialog nor
// sets a result.
TEST(StockDetailDialog, EnterInThePriceBoxDoesNothing) {
    data::MemTable stok("stok");
    loadOne(stok, StockRow{});
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 1);
    d->show();
    QTest::keyClick(d->birimfiyat, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);
}

// Customer types 1 and 2 may edit the price and discounts, and types 3 and 4 may not. GridPanel2
// shows only for the editing types, and not on the campaign page. The discount amount stays
// read-only for everyone.
TEST(StockDetailDialog, StaffMayChangePriceAndDiscounts) {
    struct Case {
        int tip;
        Tstokayarinti::Sayfa sayfa;
        bool editable;
        bool panel;
    };
    using S = Tstokayarinti::Sayfa;
    const Case cases[] = {{1, S::StokListesi, true, true},  {2, S::YeniUrunler, true, true},
                          {2, S::KampanyaliUrunler, true, false}, {3, S::StokListesi, false, false},
                          {4, S::StokListesi, false, false}};
    for (const Case& c : cases) {
        data::MemTable stok("stok");
        loadOne(stok, StockRow{});
        auto d = Tstokayarinti::Ac(nullptr, 1);
        d->fillFromStockRow(stok, c.sayfa, c.tip);
        d->show();
        EXPECT_EQ(!d->birimfiyat->isReadOnly(), c.editable) << c.tip;
        EXPECT_EQ(!d->edindirim3->isReadOnly(), c.editable) << c.tip;
        EXPECT_EQ(d->GridPanel2->isVisible(), c.panel) << c.tip;
        EXPECT_TRUE(d->indtutar->isReadOnly());
    }

    // A typed price and discount are what the dialog confirms.
    data::MemTable stok("stok");
    loadOne(stok, StockRow{});
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->fillFromStockRow(stok, Tstokayarinti::Sayfa::StokListesi, 1);
    d->show();
    // Turkish input: the dot groups thousands and the comma is the decimal separator, so this is
    // 1234.5.
    d->birimfiyat->setText("1.234,5");
    d->edindirim2->setText("7,5");
    // A key with no text, sent so the dialog's key handling runs on the box before the totals are
    // read.
    releaseKey(d->edindirim2, Qt::Key_Shift);
    EXPECT_EQ(d->kdvdahiltutar->text(), "1.347,45");  // 1234.50 x 0.925 = 1141.91, x 1.18
    const auto onay = d->okunanDegerler();
    ASSERT_TRUE(onay);
    EXPECT_DOUBLE_EQ(onay->fiyat, 1234.5);
    EXPECT_DOUBLE_EQ(onay->indirimler[1], 7.5);

    // What a staff user may leave in the price box.
    struct Typed {
        const char* text;
        double value;
    };
    // A trailing or leading comma is accepted, empty reads as 0, a third decimal rounds to two
    // places, and a lone dot is a grouping separator.
    for (const Typed t : {Typed{"12,", 12}, Typed{",5", 0.5}, Typed{"", 0}, Typed{"3,456", 3.46}, Typed{"1.000", 1000}}) {
        d->birimfiyat->setText(QString::fromUtf8(t.text));
        EXPECT_DOUBLE_EQ(d->birimfiyat->value(), t.value) << t.text;
    }
}

// Cart columns start as Text. Then SIRANO and STOKNO become Integer, and KDV through MIKTAR
// (indexes 7 to 13) become Float.
TEST(StockDetailDialog, FillsFromACartLineForALineChange) {
    data::MemTable sepet("sepet");
    wire::Table t;
    for (const char* n : {"SIRANO", "STOKNO", "BARKOD", "STOKADI", "MARKA", "FINISHKOD", "MODEL", "KDV", "INDIRIMORANI1",
                          "INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4", "BIRIMFIYAT", "MIKTAR"})
        t.columns.push_back({n, wire::FieldType::Text, 40});
    for (int i : {0, 1}) t.columns[i].type = wire::FieldType::Integer;
    for (int i = 7; i < 14; ++i) t.columns[i].type = wire::FieldType::Float;
    using C = wire::Cell;
    t.appendRow({C(std::int64_t(9)), C(std::int64_t(77)), C(std::string("B7")), C(std::string("FREN BALATASI")),
                 C(std::string("M")), C(std::string("F")), C(std::string("X")), C(18.0), C(10.0), C(5.0), C(0.0), C(0.0),
                 C(100.0), C(2.0)});
    sepet.load(t);
    sepet.first();
    auto d = Tstokayarinti::Ac(nullptr, 77);
    // Customer type 3, so the price stays read-only and the staff panel hidden.
    d->fillFromCartLine(sepet, 3);
    d->show();
    EXPECT_EQ(d->windowTitle(), "Sepete Ekle");
    EXPECT_EQ(d->adi->text(), "FREN BALATASI");
    EXPECT_EQ(d->adet->text(), "2");
    EXPECT_EQ(d->geneltutar->text(), "201,78");
    EXPECT_TRUE(d->birimfiyat->isReadOnly());
    EXPECT_FALSE(d->GridPanel2->isVisible());
    // The stock number comes from Ac's argument, which here matches the line's STOKNO.
    EXPECT_EQ(d->stokno, 77);
}

// No row is filled in, so only the quantity box's own range handling is tested.
TEST(StockDetailDialog, LeavingTheQuantityPullsItIntoRange) {
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->show();
    d->activateWindow();
    d->adet->setFocus();
    d->adet->setText("20000");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving the box clamps it to the 10000 maximum.
    QApplication::sendEvent(d->adet, &out);
    EXPECT_EQ(d->adet->text(), "10000");
    d->adet->setText("3,5");
    // An in-range fraction is left as it stands on focus out. Whole-number checking happens only
    // on confirm.
    QApplication::sendEvent(d->adet, &out);
    EXPECT_EQ(d->adet->text(), "3,5");
}

// Assistive tools see the quantity as a spin box with the kAdetEnAz to kAdetEnCok range and its
// current value.
TEST(StockDetailDialog, ScreenReadersReadTheQuantityRangeAndTheValues) {
    data::MemTable t{"stok"};
    StockRow row;
    // Markup in the barcode checks that the label shows and reports it as plain text.
    row.barkod = "<b>A1</b>";
    loadOne(t, row);
    auto d = Tstokayarinti::Ac(nullptr, 1);
    d->fillFromStockRow(t, Tstokayarinti::Sayfa::StokListesi, 3);
    d->adet->setText("7");
    QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(d->adet);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->role(), QAccessible::SpinBox);
    QAccessibleValueInterface* value = spin->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), kAdetEnAz);
    EXPECT_EQ(value->maximumValue().toInt(), kAdetEnCok);
    EXPECT_EQ(value->currentValue().toInt(), 7);
    // The item's values are read as they are, never as markup, and say what they are.
    QAccessibleInterface* barkod = QAccessible::queryAccessibleInterface(d->barkod);
    ASSERT_NE(barkod, nullptr);
    EXPECT_EQ(d->barkod->textFormat(), Qt::PlainText);
    EXPECT_EQ(barkod->text(QAccessible::Name), "<b>A1</b>");
    // The description names the field, since the barcode label has no visible caption of its own.
    EXPECT_EQ(barkod->text(QAccessible::Description), "Barkod");
}

}  // namespace
