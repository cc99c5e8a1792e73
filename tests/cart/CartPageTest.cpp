/*
 * Tests the cart page through CartFixture, whose fake server records every call and can hold the
 * cart answer behind cartGate, and whose fake platform records message boxes and plays back
 * prepared answers. A shared event log of calls, messages and caption changes lets tests check the
 * order in which a command does its steps. Most tests start from loadNow(), which puts the
 * three-line cart in place, then act on buttons, grid cells or page methods and inspect labels,
 * captions, grid state and the recorded server calls. Background loading is checked against stale
 * answers from older loads and from a customer the user has left. The overdue balance warning is
 * checked for ordering between requests, for failures and for rewriting amounts into the page's
 * locale.
 */
#include <QAbstractItemView>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "../catalogue/StockFixtures.h"
#include "CartFixture.h"
#include "ReadableGrids.h"
#include <QAccessible>
#include <QLabel>
#include "catalogue/StockListPage.h"
#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "platform/MessageDialog.h"

namespace cart_test {
namespace {

using Events = std::vector<std::string>;

// The events of the log that match one of the prefixes, in order.
Events only(const Events& all, std::initializer_list<const char*> prefixes) {
    Events out;
    for (const auto& e : all)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) out.push_back(e);
    return out;
}

// Gives these tests a suite name of their own; server, page, fake, sepet and the helpers come from
// CartFixture.
class CartPageTest : public CartFixture {};

// What Enter answers on the real dialog built from a recorded question.
int enterAnswers(const platform::MessageRequest& request) {
    // The real dialog is built here instead of the fake one, so the button that Return triggers
    // decides the result. The tests use it to show that Enter answers No on the delete questions.
    auto box = platform::buildMessageDialog(request);
    box->show();
    QTest::keyClick(box.get(), Qt::Key_Return);
    return platform::modalResultOf(*box);
}

TEST_F(CartPageTest, ShowingThePageLoadsInTheBackgroundAndTotalsTheSelectedLines) {
    {
        std::lock_guard lock(server.mutex());
        // Set under the server's mutex because the warning request reads it on another thread.
        server.overdueText = "Vadesi 30 günü geçen 1.250,00 TL bakiyeniz var";
    }
    cart->lbluyarbakiye->setText("önceki ziyaretin uyarısı");
    // arm() makes the server hold the SepetVer2 answer until release(), so the page can be
    // inspected halfway through the load.
    server.cartGate.arm();
    page.show();

    // While the answer is held, the page counts as loading. The previous visit's warning is
    // cleared, the animation shows, and the grid and all four command buttons are disabled.
    EXPECT_TRUE(cart->loading());
    EXPECT_TRUE(cart->lbluyarbakiye->text().isEmpty());
    EXPECT_TRUE(gifsepet.isVisible());
    EXPECT_FALSE(cart->cxGrid2->isEnabled());
    for (QPushButton* b : {cart->Button1, cart->Button2, cart->Button4, cart->Button5}) EXPECT_FALSE(b->isEnabled());

    server.cartGate.release();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    EXPECT_EQ(captions["ssepet"], "3=Sepet");
    // Two of the three lines are selected. Net is 150,00 − 15,00 = 135,00, and the grand total
    // adds the 24,30 tax: 135,00 + 24,30 = 159,30.
    EXPECT_EQ(label("aratoplaml"), "150,00");
    EXPECT_EQ(label("indiriml"), "15,00");
    EXPECT_EQ(label("vergil"), "24,30");
    EXPECT_EQ(label("nettutarl"), "135,00");
    EXPECT_EQ(label("geneltoplaml"), "159,30");
    EXPECT_FALSE(cart->GroupBox2->isVisible());
    EXPECT_TRUE(cart->cxGrid2->isEnabled());
    EXPECT_TRUE(cart->cxGrid2->isAttached());
    EXPECT_EQ(cart->cxGrid2->rowCount(), 3);
    EXPECT_FALSE(gifsepet.isVisible());
    EXPECT_TRUE(cart->Button4->isEnabled());
    // The loaded TUTAR field is given the grouped two-decimal display format.
    EXPECT_EQ(sepet.field(sepet.fieldIndex("TUTAR")).displayFormat, "#,###,##0.00");

    // The overdue warning is a separate request that may arrive after the cart, so it gets its own
    // wait.
    ASSERT_TRUE(waitFor([&] { return !cart->lbluyarbakiye->text().isEmpty(); }));
    EXPECT_EQ(cart->lbluyarbakiye->text(), QString::fromUtf8("Vadesi 30 günü geçen 1.250,00 TL bakiyeniz var"));
    // Both requests carry the current customer number, which is 7 in the fixture.
    EXPECT_EQ(server.callsOf("CariVadeGunGecmismiBul").at(0).params.at(0).asInt32(), 7);
    EXPECT_EQ(server.callsOf("SepetVer2").at(0).params.at(0).asInt32(), 7);
}

TEST_F(CartPageTest, CommandsAreRefusedWhileTheLoadRunsAndANewerReloadIsNotOverwritten) {
    // The cart is loaded synchronously first, so the held background reload below is the second
    // SepetVer2 call.
    loadNow();
    server.cartGate.arm();
    cart->SepetAlArkaPlanda();  // holds the three-line cart on its way back
    ASSERT_TRUE(waitFor([&] { return server.callsOf("SepetVer2").size() == 2; }));

    // Select all, select none, delete all and send are each ignored while the load runs. None of
    // them makes a server call or shows a message box.
    cart->Button4Click();
    cart->Button5Click();
    cart->HepsiniSil1Click();
    cart->Button1Click();
    EXPECT_TRUE(server.callsOf("SepetSecimGuncelle").empty());
    EXPECT_TRUE(server.callsOf("SepetHepsiniSil").empty());
    EXPECT_TRUE(fake.messages.empty());

    {  // another page changes the cart and reloads it synchronously meanwhile
        std::lock_guard lock(server.mutex());
        server.lines.pop_back();
    }
    // Another page's synchronous reload finishes while the older background fetch is still held,
    // and it now sees two lines.
    ctx.SepetAl();
    EXPECT_EQ(sepet.rowCount(), 2u);
    EXPECT_EQ(captions["ssepet"], "2=Sepet");

    // Releasing delivers the older three-line answer. The page must drop it because a newer load
    // completed after that fetch began.
    server.cartGate.release();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    EXPECT_EQ(sepet.rowCount(), 2u) << "the older background answer replaced the newer cart";
    EXPECT_EQ(cart->cxGrid2->rowCount(), 2);
    EXPECT_EQ(captions["ssepet"], "2=Sepet");
}

TEST_F(CartPageTest, ACartFetchedForTheCustomerTheUserHasLeftIsNotShown) {
    server.cartGate.arm();
    cart->SepetAlArkaPlanda();
    ASSERT_TRUE(waitFor([&] { return server.callsOf("SepetVer2").size() == 1; }));
    sbilgi.SetCARINO(8);  // staff picked another customer meanwhile
    // The answer for customer 7 arrives after the customer became 8, so it is discarded. The table
    // stays closed and the caption counts zero lines.
    server.cartGate.release();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    EXPECT_FALSE(sepet.active());
    EXPECT_EQ(captions["ssepet"], "0=Sepet");
}

TEST_F(CartPageTest, ColumnWidthsStayWhileTheCartLoadsAndFollowTheRuleAfterwards) {
    page.show();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    // This manual width is one the page's width rule would change.
    cart->cxGrid2->setColumnWidth("STOKADI", 20);
    server.cartGate.arm();
    cart->SepetAlArkaPlanda();
    // Shrinking the page during the load would normally re-run the width rule. While loading, the
    // rule must leave the 20 in place.
    page.resize(page.width() - 150, page.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(cart->cxGrid2->columnWidth("STOKADI"), 20);
    server.cartGate.release();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    // After the load the rule applies again, possibly on a later event, hence the wait instead of
    // a direct check.
    ASSERT_TRUE(waitFor([&] { return cart->cxGrid2->columnWidth("STOKADI") != 20; }));
}

TEST_F(CartPageTest, AFailedBackgroundFetchCompletesThePageThenShowsTheError) {
    {
        std::lock_guard lock(server.mutex());
        server.cartError = "Sepet okunamadı";
    }
    cart->SepetAlArkaPlanda();
    // The page first completes its load, setting the caption and enabling the grid, and only then
    // shows the error. The event order check confirms this.
    ASSERT_TRUE(waitFor([&] { return !fake.messages.empty(); }));
    EXPECT_EQ(only(events(), {"caption:", "msg:"}), (Events{"caption:0=Sepet", "msg:Sepet okunamadı"}));
    EXPECT_EQ(fake.messages[0].kind, platform::MsgKind::Error);
    EXPECT_TRUE(cart->cxGrid2->isEnabled());
    EXPECT_FALSE(sepet.active());

    // Outside the page load the error reaches the caller at once.
    EXPECT_THROW(ctx.SepetAl(), std::exception);
}

TEST_F(CartPageTest, SelectAllAndNoneSendOneCallPerLineEachOnAFreshConnection) {
    loadNow();
    ASSERT_TRUE(cart->cxGrid2->focusRow(1));
    // Text in the search box, used at the end to check that the commands leave it selected.
    araedit.setText("filtre");
    const struct {
        QPushButton* button;
        int flag;
        const char* total;
    } cases[] = {{cart->Button4, 1, "1.149,99"}, {cart->Button5, 0, "0,00"}, {cart->Button4, 1, "1.149,99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        log.clear();
        // Counters are read before each click because the server's call list and the TCP accept
        // count grow across the loop.
        const std::size_t before = tcp.connectionsAccepted();
        const std::size_t callsBefore = server.callsOf("SepetSecimGuncelle").size();
        c.button->click();
        const auto calls = server.callsOf("SepetSecimGuncelle");
        ASSERT_EQ(calls.size() - callsBefore, 3u);
        std::vector<int> siranos;
        for (std::size_t i = callsBefore; i < calls.size(); ++i) {
            siranos.push_back(calls[i].params.at(0).asInt32());
            EXPECT_EQ(calls[i].params.at(1).asInt32(), c.flag);
        }
        EXPECT_EQ(siranos, (std::vector<int>{11, 12, 13}));
        // Each per-line update opens its own connection: three lines give three accepted
        // connections.
        EXPECT_EQ(tcp.connectionsAccepted() - before, 3u);
        EXPECT_EQ(cart->cxGrid2->focusedRow(), 1);  // the user's line stays focused
        // sec() reads the flag from the page's table, and every line must carry the new flag.
        for (int s : {11, 12, 13}) EXPECT_EQ(sec(s), c.flag);
        ASSERT_TRUE(cart->cxGrid2->focusRow(1));
        EXPECT_EQ(label("aratoplaml"), QString::fromUtf8(c.total));
        EXPECT_EQ(cart->cxGrid2->view()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
                  c.flag ? Qt::Checked : Qt::Unchecked);  // the grid shows the new flags
        // Flags and totals are updated in place, with no SepetVer2 reload.
        EXPECT_TRUE(only(events(), {"call:SepetVer2"}).empty());  // the selection is not reloaded
    }
    EXPECT_EQ(araedit.selectedText(), "filtre");
}

TEST_F(CartPageTest, TheSelectColumnTogglesTheLineAndAnyOtherColumnOpensTheChange) {
    page.show();
    ASSERT_TRUE(waitFor([&] { return !cart->loading(); }));
    QTableView* view = cart->cxGrid2->view();
    auto doubleClick = [&](int row, const char* field) {
        // The column is found by its header caption, so the helper follows the grid's visible
        // headers rather than field names.
        int column = -1;
        for (int c = 0; c < cart->cxGrid2->model()->columnCount(); ++c)
            if (cart->cxGrid2->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() ==
                QString::fromUtf8(field))
                column = c;
        // A missing header fails the test with the caption that was searched for.
        ASSERT_GE(column, 0) << field;
        const QRect r = view->visualRect(view->model()->index(row, column));
        ASSERT_TRUE(r.isValid());
        // A plain click comes before the double click, as a real pointer sequence does.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    };

    ASSERT_TRUE(cart->cxGrid2->focusRow(0));
    doubleClick(2, "Seç");  // line 13, not selected
    // Row 2 holds the line with SIRANO 13. Selecting it raises the grand total from 159,30 to
    // 1.161,51, and clearing it brings back 159,30.
    EXPECT_EQ(sec(13), 1);
    EXPECT_EQ(label("geneltoplaml"), "1.161,51");
    EXPECT_EQ(cart->cxGrid2->focusedRow(), 2);
    doubleClick(2, "Seç");
    EXPECT_EQ(sec(13), 0);
    EXPECT_EQ(label("geneltoplaml"), "159,30");
    const auto toggles = server.callsOf("SepetSecimGuncelle");
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0].params.at(0).asInt32(), 13);
    EXPECT_EQ(toggles[0].params.at(1).asInt32(), 1);
    EXPECT_EQ(toggles[1].params.at(1).asInt32(), 0);
    // Toggling the select column never opens the change dialog.
    EXPECT_TRUE(edited.empty());

    // Any other column, here the description of row 1 (stock 502), opens the change dialog instead
    // and sends no toggle.
    doubleClick(1, "Stok Açıklama");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].stokno, 502);
    EXPECT_EQ(server.callsOf("SepetSecimGuncelle").size(), 2u);
}

TEST_F(CartPageTest, DeletingALineOfACartAnotherClientEmptiedStillReportsAndShowsTheEmptyCart) {
    loadNow();
    ASSERT_TRUE(cart->cxGrid2->focusRow(0));
    {
        std::lock_guard lock(server.mutex());
        // The server's cart is emptied behind the page's back, while the page still shows its
        // three lines.
        server.lines.clear();
    }

    // fake.answers supplies the replies to the next message boxes, in order.
    fake.answers = {platform::mrNo};
    cart->SatrSil1Click();
    EXPECT_TRUE(server.callsOf("SepetSatirSil").empty());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(fake.messages[0].buttons, platform::kYesNo);
    // first is the default button, which is why Enter on the real dialog gives No.
    EXPECT_EQ(fake.messages[0].first, platform::MsgButton::No);
    EXPECT_EQ(enterAnswers(fake.messages[0]), platform::mrNo);  // Enter never deletes

    log.clear();
    fake.answers = {platform::mrYes};
    cart->SatrSil1Click();
    // Even though the server had nothing to delete, the page reloads, shows the empty cart and
    // then reports success.
    EXPECT_EQ(only(events(), {"call:", "msg:", "caption:"}),
              (Events{"msg:Satırı silmek istiyor musunuz ", "call:SepetSatirSil", "call:SepetVer2",
                      "caption:0=Sepet", "msg:Satır silindi !"}));
    const wire::Call del = server.callsOf("SepetSatirSil").at(0);
    EXPECT_EQ(del.params.at(1).asInt32(), 11);
    // The description sent is barcode and name joined by a dash, as satirAciklamasi builds it.
    EXPECT_EQ(del.params.at(2).asText(), "A1-FILTRE");
    EXPECT_EQ(sepet.rowCount(), 0u);
    EXPECT_EQ(label("geneltoplaml"), "0,00");

    fake.messages.clear();
    // With no lines there is no focused line, so the command returns without asking.
    cart->SatrSil1Click();  // nothing focused in an empty cart
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(CartPageTest, DeleteAllAsksThenReportsBeforeTheReload) {
    loadNow();
    // Both No and closing the box count as a refusal.
    for (int answer : {int(platform::mrNo), int(platform::mrClose)}) {
        fake.answers = {answer};
        cart->HepsiniSil1Click();
    }
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(enterAnswers(fake.messages.back()), platform::mrNo);  // Enter never deletes
    EXPECT_TRUE(server.callsOf("SepetHepsiniSil").empty());
    EXPECT_EQ(sepet.rowCount(), 3u);

    log.clear();
    fake.answers = {platform::mrYes};
    cart->HepsiniSil1Click();
    // Here the report comes before the reload, the reverse of the single-line delete above.
    EXPECT_EQ(only(events(), {"call:", "msg:"}),
              (Events{"msg:Tüm Sepeti Silmek İstiyor musunuz ", "call:SepetHepsiniSil", "msg:Sepet Silindi !",
                      "call:SepetVer2"}));
    EXPECT_EQ(sepet.rowCount(), 0u);

    log.clear();
    cart->HepsiniSil1Click();  // an empty cart asks nothing
    // With no lines the command returns at once, with no question, call or message.
    EXPECT_TRUE(events().empty());
}

TEST_F(CartPageTest, ChangingALineSendsTheNewQuantityAndPriceWithTheStoredRates) {
    const struct {
        int musteriTipi;
        std::optional<double> typedPrice;
        bool priceEditable;
        double sentPrice;
    } cases[] = {{3, std::nullopt, false, 50}, {1, 42.5, true, 42.5}};
    // Customer type 3 keeps the stored price of 50. Type 1 may edit the price and sends the typed
    // 42.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.musteriTipi);
        sbilgi.SetMusteriTipi(c.musteriTipi);
        {
            std::lock_guard lock(server.mutex());
            server.lines = threeLines();
        }
        loadNow();
        edited.clear();
        ASSERT_TRUE(cart->cxGrid2->focusRow(1));
        cart->cxGrid2->setFocusedField("STOKADI");
        // The dialog will answer quantity 3 and, when one is given, the typed price.
        editAnswer = Answer{"3", c.typedPrice};
        const std::size_t changesBefore = server.callsOf("SepetGuncelle2").size();
        cart->Deitir1Click();

        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited[0].stokno, 502);
        EXPECT_EQ(edited[0].barkod, "B2");
        EXPECT_EQ(edited[0].adi, "BALATA");
        EXPECT_EQ(edited[0].marka, "BOSCH");
        EXPECT_EQ(edited[0].adet, "1");
        // The dialog opens with the line's current quantity 1 and price 50. Of these two cases,
        // only type 1 gets an editable price.
        EXPECT_EQ(edited[0].fiyat, 50);
        EXPECT_EQ(edited[0].priceEditable, c.priceEditable);

        const auto changes = server.callsOf("SepetGuncelle2");
        ASSERT_EQ(changes.size(), changesBefore + 1);
        const auto& p = changes.back().params;
        EXPECT_EQ(p.at(0).kind(), wire::Kind::Object);
        EXPECT_EQ(p.at(1).asInt32(), 7);
        EXPECT_EQ(p.at(2).asInt32(), 0);
        EXPECT_EQ(p.at(3).asText(), "B2");
        EXPECT_EQ(p.at(4).asText(), "BALATA");
        EXPECT_EQ(p.at(5).asDouble(), 3);
        EXPECT_EQ(p.at(6).asDouble(), 20);
        EXPECT_EQ(p.at(7).asDouble(), c.sentPrice);
        EXPECT_EQ(p.at(8).asDouble(), 10);  // the stored rates, not the dialog's
        EXPECT_EQ(p.at(9).asInt32(), 3);
        EXPECT_EQ(p.at(10).asInt32(), 12);
        EXPECT_EQ(p.at(11).asDouble(), 5);
        EXPECT_EQ(p.at(12).asDouble(), 2);
        EXPECT_EQ(p.at(13).asDouble(), 1);
        // The update is sent first and a reload closes the command.
        const Events calls = only(events(), {"call:SepetGuncelle2", "call:SepetVer2"});
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "call:SepetGuncelle2");
        EXPECT_EQ(calls.back(), "call:SepetVer2");
        ASSERT_TRUE(sepet.locate("SIRANO", data::Cell{std::int64_t{12}}));
        EXPECT_EQ(sepet.asFloat("MIKTAR"), 3);
        EXPECT_EQ(sepet.asFloat("BIRIMFIYAT"), c.sentPrice);
    }
}

TEST_F(CartPageTest, AChangeThatIsCancelledRefusedOrMistypedSendsOrReloadsAccordingly) {
    loadNow();
    const struct {
        const char* name;
        std::optional<Answer> answer;
        int serverResult;
        std::size_t changes, reloads, messages;
    } cases[] = {
        {"cancelled", std::nullopt, 1, 0, 0, 0},
        {"quantity not a number", Answer{"iki", std::nullopt}, 1, 0, 0, 1},
        {"server refuses", Answer{"4", std::nullopt}, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        fake.messages.clear();
        editAnswer = c.answer;
        {
            std::lock_guard lock(server.mutex());
            // changeResult is what the server answers to SepetGuncelle2, and 0 is a refusal.
            server.changeResult = c.serverResult;
        }
        ASSERT_TRUE(sepet.locate("SIRANO", data::Cell{std::int64_t{11}}));
        // A cancelled dialog sends nothing. A quantity such as "iki" that is not a number gives
        // one error and sends nothing. A refusal sends once and reloads once, with no message.
        cart->SepetSatirDegistir(11);
        const Events all = events();
        EXPECT_EQ(only(all, {"call:SepetGuncelle2"}).size(), c.changes);
        EXPECT_EQ(only(all, {"call:SepetVer2"}).size(), c.reloads);
        ASSERT_EQ(fake.messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(fake.messages[0].kind, platform::MsgKind::Error);
        }
    }
}

TEST_F(CartPageTest, AStockAlreadyInTheCartOpensItsLineChange) {
    // The cart is closed at first, so the stock lookup loads it once before opening the line.
    EXPECT_TRUE(ctx.openCartLineForStock(502));  // the closed cart is loaded first
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].stokno, 502);
    EXPECT_EQ(edited[0].barkod, "B2");
    // A stock not in the cart returns false, opens nothing and does not reload the cart, which is
    // already open.
    EXPECT_FALSE(ctx.openCartLineForStock(999));
    EXPECT_EQ(edited.size(), 1u);
    EXPECT_EQ(server.callsOf("SepetVer2").size(), 1u);
}

TEST_F(CartPageTest, CustomerTypesShowRemainingOrHideTheStateColumn) {
    // The page registers exactly one adapter, and it is called with each customer type.
    ASSERT_EQ(ctx.customerTypeAdapters.size(), 1u);
    const struct {
        int type;
        bool kalan, durum;
    } cases[] = {{1, true, true}, {2, true, true}, {3, false, false}, {4, false, true}, {5, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Types 1 and 2 show KALAN and DURUM, type 3 hides both, and types 4 and 5 show only
        // DURUM. Visibility and presence in the column chooser always agree.
        ctx.customerTypeAdapters[0](c.type);
        EXPECT_EQ(cart->cxGrid2->isColumnVisible("KALAN"), c.kalan);
        EXPECT_EQ(cart->cxGrid2->isColumnOffered("KALAN"), c.kalan);
        EXPECT_EQ(cart->cxGrid2->isColumnVisible("DURUM"), c.durum);
        EXPECT_EQ(cart->cxGrid2->isColumnOffered("DURUM"), c.durum);
    }
    // SEC and SIRANO are never offered in the chooser. MARKA is offered but hidden by default.
    EXPECT_FALSE(cart->cxGrid2->isColumnOffered("SEC"));
    EXPECT_TRUE(cart->cxGrid2->isColumnOffered("MARKA"));
    EXPECT_FALSE(cart->cxGrid2->isColumnVisible("MARKA"));
    EXPECT_FALSE(cart->cxGrid2->isColumnOffered("SIRANO"));
}

TEST_F(CartPageTest, OnTheSmallScreenCaptionsDescriptionsAndTheTotalAreReadable) {
    {
        std::lock_guard lock(server.mutex());
        server.lines[0].stokadi = "ARKA FREN KAMPANASI SAĞ SOL TAKIM";
        server.lines[1].stokadi = "FREN BALATASI ARKA SAĞ SOL TAKIM ABS SENSÖRLÜ UZUN ŞASE";
    }
    // The long descriptions at 1366×600 make the tight layout that the readability check runs
    // against.
    page.resize(1366, 600);
    page.show();
    loadNow();
    QCoreApplication::processEvents();
    testing_support::expectGridsReadable(page);
    // The net total is read with what it is.
    QAccessibleInterface* total = nullptr;
    // The footer's net total label is looked up by object name to reach its accessible interface.
    if (auto* label = cart->cxGrid2->findChild<QLabel*>("footer_NETTUTAR")) total = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(QAccessible::Name), cart->cxGrid2->footerText("NETTUTAR"));
    EXPECT_EQ(total->text(QAccessible::Description), "Net Tutar");
    EXPECT_FALSE(total->state().invisible);
}

TEST_F(CartPageTest, TheFootersCoverEveryLineSelectedOrNot) {
    loadNow();
    // Footers are computed over all three lines, including the unselected one that the total
    // labels leave out.
    EXPECT_EQ(cart->cxGrid2->footerValue("VERILISTARIHI"), 3.0);
    EXPECT_EQ(cart->cxGrid2->footerValue("MIKTAR"), 6.0);
    EXPECT_NEAR(*cart->cxGrid2->footerValue("NETTUTAR"), 90 + 16.20 + 45 + 8.10 + 998.88 + 3.33, 1e-9);
}

TEST_F(CartPageTest, ExcelExportWritesTheGridToTheChosenFile) {
    loadNow();
    QTemporaryDir dir;
    // The file name is chosen with the .xls extension, but the file is written as .xlsx, as the
    // existence check shows.
    fake.saveFileName = dir.filePath("sepet.xls");
    cart->Button2->click();
    EXPECT_EQ(fake.saveDialogFilters, QStringList{"Excel|*.xls*"});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("sepet.xlsx")));
    // An empty name stands for a cancelled save dialog, after which no file or message follows.
    fake.saveFileName.clear();  // cancelled: nothing happens
    cart->Button2->click();
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(CartPageTest, OnlyTheLatestOverdueAnswerReachesTheLabel) {
    Gate first;
    first.arm();
    std::atomic<int> asked{0};
    // The first request waits at the gate inside the server, and every later one answers at once.
    server.overdueAnswer = [&]() -> std::string {
        if (++asked == 1) {
            first.pass();
            return "eski cevap";
        }
        return "yeni cevap";
    };
    cart->CariBakiyeUyariBak();
    ASSERT_TRUE(waitFor([&] { return asked == 1; }));
    // The second request starts while the first is still held, and its answer reaches the label
    // first.
    cart->CariBakiyeUyariBak();
    ASSERT_TRUE(waitFor([&] { return cart->lbluyarbakiye->text() == "yeni cevap"; }));
    first.release();
    // When running() reaches zero, the older request has returned too. Processing events then
    // delivers anything it queued, which must not overwrite the newer text.
    ASSERT_TRUE(waitFor([&] { return cart->overdueWarning().running() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cart->lbluyarbakiye->text(), "yeni cevap");
}

TEST_F(CartPageTest, ACartReloadFailingFromTheStockListIsShownAndTheProgramGoesOn) {
    // The stock list's double click reaches the cart loader twice: when the cart is not loaded
    // yet, and after an add. SepetVer2 fails there after the connection opened.
    data::MemTable stok{"stok"};
    catalogue_test::StockRow item;
    item.stokno = 777;  // not in the cart: a double click adds it
    item.barkod = "Z9";
    stok.load(catalogue_test::stockTable({item}));
    // The context hands out the cart table and this one-row stock table by name, and nothing for
    // other names.
    ctx.table = [&](const QString& name) -> data::MemTable* {
        if (name == "sepet") return &sepet;
        return name == "stok" ? &stok : nullptr;
    };
    QWidget listPage;
    new QVBoxLayout(&listPage);
    auto* list = new catalogue::StockListPage(ctx, &listPage);
    auto doubleClick = [&] {
        ASSERT_TRUE(list->cxGrid1->focusRowWhere("STOK_STOKNO", data::Cell(std::int64_t{777})));
        emit list->cxGrid1->rowDoubleClicked(0, "ADI");  // as the event loop delivers it
    };

    {
        std::lock_guard lock(server.mutex());
        server.cartError = "Sepet okunamadı";
    }
    doubleClick();
    // First pass: the cart is not loaded yet, the load fails, the error is shown once and the add
    // is never attempted.
    EXPECT_EQ(fake.messageTexts(), QStringList{"Sepet okunamadı"});
    EXPECT_EQ(fake.messages.at(0).kind, platform::MsgKind::Error);
    EXPECT_TRUE(server.callsOf("SepetEkle2").empty());  // the command ended there

    {
        std::lock_guard lock(server.mutex());
        server.cartError.clear();
        server.cartErrorAfterAdd = "Bağlantı koptu";
    }
    loadNow();
    fake.messages.clear();
    // Second pass: the cart is loaded, so the double click goes on to the add dialog, which
    // answers quantity 2.
    editAnswer = Answer{"2", std::nullopt};
    doubleClick();
    EXPECT_EQ(server.callsOf("SepetEkle2").size(), 1u);
    EXPECT_EQ(fake.messageTexts(), QStringList{"Bağlantı koptu"});
    // The add reaches the server, the reload after it fails, and the page keeps the three lines it
    // had.
    EXPECT_EQ(sepet.rowCount(), 3u);  // the cart as it was before the failed reload
}

TEST_F(CartPageTest, SelectingAllWithTheServerDownRaisesOneRetrySequence) {
    loadNow();
    // With the connection pointed at port 1, every attempt fails.
    bagc.setPort(1);  // nothing listens there
    cart->Button5Click();
    // There is one plain box per connection attempt and then a single failure message, not one
    // retry sequence per line.
    EXPECT_EQ(fake.plainBoxes.size(), remote::kConnectAttempts);
    EXPECT_EQ(fake.messageTexts(), QStringList{remote::connectionFailedText()});
    // The first line's flag was set before the server was asked; the walk stopped there.
    EXPECT_EQ(sec(11), 0);
    EXPECT_EQ(sec(12), 1);
}

TEST_F(CartPageTest, AnEmptyOrFailedOverdueCheckLeavesTheLabelEmpty) {
    const struct {
        const char* name;
        std::function<std::string()> answer;
    } cases[] = {{"empty", [] { return std::string(); }},
                 {"server error", []() -> std::string { throw std::runtime_error("db"); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.overdueAnswer = c.answer;
        // A leftover text that showing the page must clear.
        cart->lbluyarbakiye->setText("x");
        cart->ssepetShow();
        // ssepetShow starts both the cart load and the overdue check, so the wait covers both.
        ASSERT_TRUE(waitFor([&] { return cart->overdueWarning().running() == 0 && !cart->loading(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(cart->lbluyarbakiye->text().isEmpty());
    }
    // Neither an empty answer nor a server error shows a message box.
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(CartPageTest, TheOverdueWarningWritesAmountsAsTheGridBesideIt) {
    {
        std::lock_guard lock(server.mutex());
        server.overdueText = "Vadesi geçmiş 23.846,63 TL bakiyeniz var (en eski vade 12.05.2026, 45 gün önce).";
    }
    const struct {
        QLocale locale;
        const char* warning;
        const char* total;  // the window's own "Genel Toplam", in the same format
    } cases[] = {
        {kTurkish, "Vadesi geçmiş 23.846,63 TL bakiyeniz var (en eski vade 12.05.2026, 45 gün önce).", "159,30"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "Vadesi geçmiş 23,846.63 TL bakiyeniz var (en eski vade 12.05.2026, 45 gün önce).", "159.30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        // The page's locale decides how amounts in the server's Turkish text are written. The date
        // in the sentence is left untouched.
        cart->setLocale(c.locale);
        cart->ssepetShow();
        ASSERT_TRUE(waitFor([&] { return cart->overdueWarning().running() == 0 && !cart->loading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(cart->lbluyarbakiye->text(), QString::fromUtf8(c.warning));
        // The grand total label follows the same locale, so the warning and the totals read alike.
        EXPECT_EQ(label("geneltoplaml"), QString::fromUtf8(c.total));
    }
}

TEST(OverdueAmounts, OnlyTurkishWrittenAmountsAreRewritten) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.234.567,80 TL ve 5,00 TL", "1,234,567.80 TL ve 5.00 TL"},
        {"-846,63 TL", "-846.63 TL"},
        {"1250,5 TL", "1250,5 TL"},                          // not two decimals: left alone
        {"vade 12.05.2026, 45 gün", "vade 12.05.2026, 45 gün"},  // a date and a comma in the sentence
        {"1.250 adet", "1.250 adet"},                        // a whole number is not an amount
        {"", ""},
    };
    // For each input, the English locale gives the expected output. The Turkish locale gives the
    // input back, since its amounts are already in that form.
    for (const auto& c : cases) {
        EXPECT_EQ(cart::amountsInLocale(QString::fromUtf8(c.in), english), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(cart::amountsInLocale(QString::fromUtf8(c.in), kTurkish), QString::fromUtf8(c.in)) << c.in;
    }
}

TEST_F(CartPageTest, TheOverdueCheckRetriesAnUnreachableServerLikeEveryCall) {
    remote::Connection gone;
    gone.setHostName("127.0.0.1");
    gone.setPort(1);
    // An empty pause keeps the retries from waiting between attempts.
    gone.setRetryPause([] {});
    cart->lbluyarbakiye->setText("x");
    // The warning is built directly on the page's label with its own unreachable connection, so
    // only this check writes to the label.
    cart::OverdueWarning warning(cart->lbluyarbakiye);
    warning.start(gone, 7);
    ASSERT_TRUE(waitFor([&] { return warning.running() == 0; }));
    QCoreApplication::processEvents();
    // The overdue check goes through the same retry boxes as every other call, and it adds no
    // error message of its own.
    EXPECT_EQ(fake.plainBoxes.size(), remote::kConnectAttempts);  // one box per attempt
    EXPECT_TRUE(fake.messages.empty());                            // and no message of its own
    EXPECT_TRUE(cart->lbluyarbakiye->text().isEmpty());
}

}  // namespace
}  // namespace cart_test
