// The cart page against the real korvel-server: lines added through the server, selected on the
// page, sent with "Gönder" through the confirmation window, and the saved order read back.

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "FakeServices.h"
#include "WaitFor.h"
#include "ServerLogin.h"
#include "cart/CartPage.h"
#include "cart/InstallCartPage.h"
#include "cart/OverdueWarning.h"
#include "cart/RadioGroup.h"
#include "cart/TONAYSIP.h"
#include "session/ModalRunner.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/MainContext.h"

namespace {

using testing_support::waitFor;

// Both helpers look the field up by name on every call, so the column order of the server's reply
// does not matter.
std::int64_t integer(const wire::Table& t, std::size_t row, const char* field) {
    return data::cellToInteger(t.at(row, static_cast<std::size_t>(t.columnIndex(field))));
}
std::string text(const wire::Table& t, std::size_t row, const char* field) {
    return data::cellToString(t.at(row, static_cast<std::size_t>(t.columnIndex(field))));
}

// Starts a demo server for one computer id, takes a session into sbilgi and installs the cart page
// into a bare widget. The context's callbacks resolve only "sepet" and "ssepet" and keep the
// latest caption.
class CartEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<testing_support::DemoServer>("PC-CART-E2E");
        server_->connect(bagc);
        // A failed ASSERT here ends the test before the cart is installed. A CARINO above zero
        // means a customer session was really taken.
        ASSERT_TRUE(testing_support::takeSession(bagc, server_->computerId(), sbilgi));
        ASSERT_GT(sbilgi.CARINO(), 0);

        new QVBoxLayout(&page);
        page.resize(1200, 700);
        ctx.window = &page;
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        // Any other table or page name gives nullptr, so the cart can reach nothing but its own
        // table and page.
        ctx.table = [this](const QString& n) { return n == "sepet" ? &sepet : nullptr; };
        ctx.page = [this](const QString& n) { return n == "ssepet" ? &page : nullptr; };
        // The page name is ignored and only the latest caption is kept, which is all the cart page
        // sets.
        ctx.setPageCaption = [this](const QString&, const QString& c) { caption = c; };
        ctx.searchBox = [this] { return &araedit; };
        cart = cart::installCartPage(ctx);
        // The Turkish locale makes amounts use a decimal comma, as in "0,00" below.
        cart->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void TearDown() override {
        // Background loading and overdue warnings must finish before the fixture's members are
        // destroyed. The modal runner is cleared so that later tests show dialogs normally.
        if (cart) waitFor([&] { return !cart->loading() && cart->overdueWarning().running() == 0; });
        session::setModalRunner(nullptr);
        server_.reset();
    }

    // A proxy call on a connection of its own.
    template <class F>
    auto call(F f) {
        return testing_support::callFresh(bagc, f);
    }
    // Each proxy call takes ownership of its session record, so every call gets a fresh copy of
    // sbilgi.
    std::unique_ptr<TSonucBilgisi> session() const { return testing_support::sessionCopy(sbilgi); }

    testing_support::ScopedFakeServices fake;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    data::MemTable sepet{"sepet"};
    QLineEdit araedit;
    QString caption;
    QWidget page;
    session::MainContext ctx;
    cart::CartPage* cart = nullptr;

private:
    std::unique_ptr<testing_support::DemoServer> server_;
};

TEST_F(CartEndToEnd, TwoOfThreeSelectedLinesBecomeOneOrderAndTheThirdStaysInTheCart) {
    const int carino = sbilgi.CARINO();
    // Three parts into an emptied cart, through the server.
    std::vector<int> stocks;
    call([&](remote::TServerMethods1Client& p) {
        p.SepetHepsiniSil(session());
        const wire::Table* parts = p.YenilerVer2(carino);
        EXPECT_GE(parts->rowCount(), 3u);
        // Both bounds guard against a reply with fewer than three rows; the ASSERT after the call
        // then stops the test. Quantities are r + 2, giving 2, 3 and 4.
        for (std::size_t r = 0; r < 3 && r < parts->rowCount(); ++r) {
            stocks.push_back(static_cast<int>(integer(*parts, r, "STOK_STOKNO")));
            const int added = p.SepetEkle2(session(), carino, stocks.back(),
                                           QString::fromStdString(text(*parts, r, "BARKOD")),
                                           QString::fromStdString(text(*parts, r, "ADI")), double(r + 2),
                                           double(integer(*parts, r, "KDV")), 0, 0, sbilgi.Sirano(), 0, 0, 0, 0);
            // SepetEkle2 returns 1 for each line it adds.
            EXPECT_EQ(added, 1);
        }
        return 0;
    });
    ASSERT_EQ(stocks.size(), 3u);
    // The order count is taken before sending, so the check afterwards expects exactly one more.
    const std::size_t ordersBefore = call([&](auto& p) { return p.OncekiSiparisler(carino)->rowCount(); });

    page.show();
    // Showing the page starts the load. The wait ends only when loading is done and all three
    // lines are in sepet.
    ASSERT_TRUE(waitFor([&] { return !cart->loading() && sepet.rowCount() == 3; }));
    EXPECT_EQ(caption, "3=Sepet");

    // Select none, then the first two lines through the "Seç" column.
    cart->Button5->click();
    std::map<int, int> siranoOfStock;
    for (int row = 0; row < 3; ++row) {
        sepet.setRecNo(static_cast<std::size_t>(row));
        siranoOfStock[static_cast<int>(sepet.asInteger("STOKNO"))] = static_cast<int>(sepet.asInteger("SIRANO"));
    }
    std::set<int> sentStocks;
    for (int row = 0; row < 2; ++row) {
        // Each of the first two rows is focused in the "SEC" column and double-clicked to select
        // it; its stock number is recorded first.
        ASSERT_TRUE(cart->cxGrid2->focusRow(row));
        cart->cxGrid2->setFocusedField("SEC");
        sentStocks.insert(static_cast<int>(data::cellToInteger(cart->cxGrid2->focusedValue("STOKNO"))));
        cart->cxGridDBTableView1DblClick();
    }
    ASSERT_EQ(sentStocks.size(), 2u);
    // The total is kept so the confirmation window's Label2 can be checked against it.
    const QString total = cart->geneltoplaml->text();
    EXPECT_NE(total, "0,00");

    const QString message = QStringLiteral("Acele lütfen\nArka kapıya bırakın");
    QString chosenCompany;
    // The runner stands in for showing the dialog: the confirmation window is driven here, and any
    // other dialog is rejected.
    session::setModalRunner([&](QDialog& d) -> int {
        auto* w = dynamic_cast<cart::TONAYSIP*>(&d);
        if (!w) return QDialog::Rejected;
        EXPECT_TRUE(w->Label2->text().endsWith(total));
        EXPECT_GE(w->teslimbox->itemIndex(), 0);
        // The first cargo kind that has companies; a single company is chosen at once.
        for (int k = 0; k < w->boxkargo->count() && w->kargocombo->count() < 2; ++k) w->boxkargo->button(k)->click();
        // If nothing past the first entry is chosen, the first company is taken.
        if (w->kargocombo->currentIndex() <= 0) w->kargocombo->setCurrentIndex(1);
        chosenCompany = w->kargocombo->currentText();
        w->aciklamagir->setPlainText(message);
        w->Button1->click();
        // The dialog's result after Button1 becomes the value the cart sees, as if it came from
        // the dialog itself.
        return w->result();
    });
    cart->Button1->click();
    // Exactly one message appears, the success message, so no warning or error showed.
    ASSERT_EQ(fake->messageTexts(), QStringList{"Siparişiniz Gönderildi !"});
    EXPECT_FALSE(chosenCompany.trimmed().isEmpty());

    // The cart holds the third line only.
    ASSERT_EQ(sepet.rowCount(), 1u);
    sepet.first();
    EXPECT_EQ(sentStocks.count(static_cast<int>(sepet.asInteger("STOKNO"))), 0u);
    EXPECT_EQ(caption, "1=Sepet");

    // The server holds one new order with exactly the two lines and the message.
    call([&](remote::TServerMethods1Client& p) {
        // The new order is taken to be the one with the largest IDNO.
        const wire::Table* orders = p.OncekiSiparisler(carino);
        EXPECT_EQ(orders->rowCount(), ordersBefore + 1);
        int idno = 0;
        for (std::size_t r = 0; r < orders->rowCount(); ++r)
            idno = std::max(idno, static_cast<int>(integer(*orders, r, "IDNO")));
        const wire::Table lines = *p.SiparisAyrintisi2(carino, idno);
        std::set<int> ordered;
        for (std::size_t r = 0; r < lines.rowCount(); ++r) ordered.insert(static_cast<int>(integer(lines, r, "STOKNO")));
        EXPECT_EQ(lines.rowCount(), 2u);
        EXPECT_EQ(ordered, sentStocks);
        // The order's footer keeps the typed message and the chosen company.
        TSiparisDipAyrinti* foot = p.SiparisAytintisiDip(carino, idno);
        EXPECT_NE(foot, nullptr);
        if (foot) {
            EXPECT_EQ(QString::fromStdString(foot->SizinMesaj()), message);
            EXPECT_EQ(QString::fromStdString(foot->Kargo()), chosenCompany);
        }
        return 0;
    });
}

// Another client empties the cart between the load and the delete. The page still reports the line
// as deleted, then shows the empty cart with a zero count.
TEST_F(CartEndToEnd, DeletingALineAnotherClientAlreadyRemovedReportsAndShowsTheEmptyCart) {
    const int carino = sbilgi.CARINO();
    call([&](remote::TServerMethods1Client& p) {
        p.SepetHepsiniSil(session());
        const wire::Table* parts = p.YenilerVer2(carino);
        EXPECT_EQ(p.SepetEkle2(session(), carino, static_cast<int>(integer(*parts, 0, "STOK_STOKNO")),
                               QString::fromStdString(text(*parts, 0, "BARKOD")),
                               QString::fromStdString(text(*parts, 0, "ADI")), 1, double(integer(*parts, 0, "KDV")), 0,
                               0, sbilgi.Sirano(), 0, 0, 0, 0),
                  1);
        return 0;
    });
    // SepetAl loads the cart synchronously, so the row is present at once.
    ctx.SepetAl();
    ASSERT_EQ(sepet.rowCount(), 1u);
    ASSERT_TRUE(cart->cxGrid2->focusRow(0));
    call([&](remote::TServerMethods1Client& p) { return p.SepetHepsiniSil(session()); });  // another client

    // A single mrYes answers the delete confirmation; the second message is only informational.
    fake->answers = {platform::mrYes};
    cart->SatrSil1Click();
    EXPECT_EQ(fake->messageTexts(), (QStringList{"Satırı silmek istiyor musunuz ", "Satır silindi !"}));
    EXPECT_EQ(sepet.rowCount(), 0u);
    EXPECT_EQ(caption, "0=Sepet");
}

}  // namespace
