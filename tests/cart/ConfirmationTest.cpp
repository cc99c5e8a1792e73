/*
 * Tests the order confirmation window TONAYSIP, opened through Ac with the fixture's connection,
 * session, a warning and a total, and the cart page's send command that opens it. On opening, the
 * window fills its delivery and cargo kinds from the fake server. Choosing a cargo kind asks
 * KargolarVer for that kind's companies and offers them after a blank entry. Yes checks delivery
 * kind, then cargo kind, then company, and warns about the first one missing before accepting. For
 * the send tests, the fixture's confirmation hook replaces running the dialog, so a test can drive
 * the window and return its result.
 */
#include <QAccessible>
#include <QLabel>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CartFixture.h"
#include "cart/RadioGroup.h"
#include "cart/TONAYSIP.h"

namespace cart_test {
namespace {

using Events = std::vector<std::string>;

// Keeps only the cart reload events of the log.
Events only_reloads(const Events& all) {
    Events out;
    for (const auto& e : all)
        if (e == "call:SepetVer2") out.push_back(e);
    return out;
}

class ConfirmationTest : public CartFixture {
protected:
    std::unique_ptr<cart::TONAYSIP> open(const QString& warning = {}) {
        // The window has the page as parent but is owned here, so it is deleted when the pointer
        // is replaced or goes out of scope.
        return std::unique_ptr<cart::TONAYSIP>(cart::TONAYSIP::Ac(&page, bagc, warning, sbilgi, "1.234,50"));
    }
    void chooseCargoKind(cart::TONAYSIP& w, int index) { w.boxkargo->button(index)->click(); }
    void chooseCompany(cart::TONAYSIP& w, const QString& name) {
        const int i = w.kargocombo->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        w.kargocombo->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
        // choice would emit it.
        emit w.kargocombo->activated(i);
    }
    QStringList companies(const cart::TONAYSIP& w) {
        QStringList out;
        for (int i = 0; i < w.kargocombo->count(); ++i) out << w.kargocombo->itemText(i);
        return out;
    }
};

TEST_F(ConfirmationTest, TheWindowShowsTheSummaryAndTheSecondDeliveryKind) {
    auto w = open("Vadesi geçmiş borç");
    EXPECT_EQ(w->windowTitle(), "Sipariş Onay");
    EXPECT_EQ(w->Label2->text(), cart::siparisOzeti("ALI", "DEMO LTD", "1.234,50"));
    EXPECT_EQ(w->Label3->text(), "Vadesi geçmiş borç");
    // Three delivery kinds come from the fake server, and the second, "Teslim", is preselected. No
    // cargo kind is chosen, so the company list is empty.
    ASSERT_EQ(w->teslimbox->count(), 3);
    EXPECT_EQ(w->teslimbox->itemIndex(), 1);
    EXPECT_EQ(w->teslimbox->text(1), "Teslim");
    EXPECT_EQ(w->boxkargo->count(), 2);
    EXPECT_EQ(w->boxkargo->itemIndex(), -1);
    EXPECT_EQ(w->kargocombo->count(), 0);
}

TEST_F(ConfirmationTest, EveryReachableControlHasAnAccessibleName) {
    auto w = open();
    // Choosing a cargo kind fills the company list, so the list also takes part in the check.
    w->boxkargo->button(0)->click();
    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Controls that cannot take focus and Qt's own internal children are skipped.
        if (c->focusPolicy() == Qt::NoFocus || c->objectName().startsWith("qt_")) continue;
        if (qobject_cast<QComboBox*>(c->parentWidget())) continue;  // the list's own parts
        // A label showing a value is read by its text, with what it is as its description.
        if (auto* value = qobject_cast<QLabel*>(c)) {
            EXPECT_FALSE(value->accessibleDescription().isEmpty()) << value->objectName().toStdString();
            continue;
        }
        EXPECT_FALSE(c->accessibleName().isEmpty()) << c->metaObject()->className() << " "
                                                    << c->objectName().toStdString();
    }
    // On Linux a screen reader names a list box by its current value and says what it is from the
    // label it is labelled by: the "Kargo" group's title.
    QAccessibleInterface* cargo = QAccessible::queryAccessibleInterface(w->kargocombo);
    ASSERT_NE(cargo, nullptr);
    QStringList labelledBy;
    // Collects the names of every label that the combo box is labelled by.
    for (const auto& [label, relation] : cargo->relations(QAccessible::Label)) labelledBy << label->text(QAccessible::Name);
    EXPECT_EQ(labelledBy, QStringList{QStringLiteral("Kargo")});
}

TEST_F(ConfirmationTest, ServerTextIsPlainTextAndScreenReadersReadIt) {
    const QString markup = QString::fromUtf8("<b>kalın</b> vade");
    auto w = open(markup);
    // The cargo warning is set by hand because no cargo kind was chosen.
    w->uyarikargo->setText(markup);
    const struct {
        QLabel* label;
        const char* what;
    } labels[] = {{w->Label2, "Sipariş özeti"}, {w->Label3, "Vade uyarısı"}, {w->uyarikargo, "Kargo uyarısı"},
                  {cart->lbluyarbakiye, "Vade uyarısı"}};
    cart->lbluyarbakiye->setText(markup);
    for (const auto& c : labels) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.label);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), c.label->text());  // the value is what is read
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.what));
    }
    // The markup stays verbatim in the text, shown as characters instead of rendered.
    EXPECT_EQ(w->Label3->text(), markup);
}

TEST_F(ConfirmationTest, WithOneDeliveryKindThatOneIsChosenWithNoneNothing) {
    const struct {
        std::vector<std::pair<int, std::string>> kinds;
        int chosen;
    } cases[] = {{{{5, "Gel Al"}}, 0}, {{}, -1}};
    for (const auto& c : cases) {
        {
            std::lock_guard lock(server.mutex());
            server.deliveryKinds = c.kinds;
        }
        auto w = open();
        EXPECT_EQ(w->teslimbox->itemIndex(), c.chosen);
    }
}

TEST_F(ConfirmationTest, LongDeliveryAndCargoKindNamesAreShownWhole) {
    {
        std::lock_guard lock(server.mutex());
        // Longer names than the default kinds, to check the layout widens for them.
        server.deliveryKinds = {{1, "Kargo ile Gönderilecek"}, {2, "Mağazadan Teslim Alınacak"}, {3, "Servis Aracı ile"}};
        server.cargoKinds = {{10, "Anlaşmalı Kargo ile Gönderim"}, {20, "Alıcı Ödemeli Gönderim"}};
    }
    auto w = open();
    w->show();
    QCoreApplication::processEvents();
    for (cart::RadioGroup* group : {w->teslimbox, w->boxkargo}) {
        for (int i = 0; i < group->count(); ++i) {
            QRadioButton* b = group->button(i);
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_GE(b->width(), b->sizeHint().width());  // the whole name, not clipped
            EXPECT_LE(b->geometry().right(), group->contentsRect().right());
        }
    }
    // The message box is not squeezed below what it needs.
    EXPECT_GE(w->aciklamagir->width(), w->aciklamagir->minimumSizeHint().width());
}

TEST_F(ConfirmationTest, ASingleCompanyIsChosenAtOnceWithItsWarning) {
    auto w = open();
    chooseCargoKind(*w, 0);
    // The first cargo kind has a single company. It is offered after the blank entry, chosen at
    // once, and its warning is shown. The kind's number, 10, is what KargolarVer receives.
    EXPECT_EQ(companies(*w), (QStringList{" ", "Hızlı Kargo"}));
    EXPECT_EQ(w->kargocombo->currentText(), "Hızlı Kargo");
    EXPECT_EQ(w->uyarikargo->text(), "Cumartesi teslimat yok");
    EXPECT_EQ(server.callsOf("KargolarVer").at(0).params.at(0).asInt32(), 10);

    chooseCargoKind(*w, 1);  // two companies: none chosen, no warning until the user chooses
    EXPECT_EQ(companies(*w), (QStringList{" ", "Yurtiçi", "Aras"}));
    EXPECT_EQ(w->kargocombo->currentIndex(), 0);
    EXPECT_TRUE(w->uyarikargo->text().isEmpty());
    chooseCompany(*w, "Aras");
    EXPECT_EQ(w->uyarikargo->text(), "İki gün");
    // Going back to the blank entry clears the warning.
    chooseCompany(*w, " ");
    EXPECT_TRUE(w->uyarikargo->text().isEmpty());
}

TEST_F(ConfirmationTest, YesChecksDeliveryThenCargoKindThenCompany) {
    {
        std::lock_guard lock(server.mutex());
        server.deliveryKinds.clear();
        // Cargo kind 30 has no companies, so choosing it leaves only the blank entry.
        server.companies[30] = {};
        server.cargoKinds.push_back({30, "Ambar"});
    }
    auto w = open();
    auto yes = [&] {
        fake.messages.clear();
        w->Button1->click();
        return fake.messages.empty() ? QString() : fake.messages.back().text;
    };
    EXPECT_EQ(yes(), "Lütfen Teslim Durumu Seçiniz !");
    // With no delivery kinds at all, Yes stops at the first check with a warning.
    EXPECT_EQ(fake.messages.back().kind, platform::MsgKind::Warning);
    {
        std::lock_guard lock(server.mutex());
        server.deliveryKinds = {{1, "Gel Al"}, {2, "Teslim"}};
    }
    // A new window is opened so it loads the restored delivery kinds, with the second preselected
    // as in the fixture.
    w = open();
    EXPECT_EQ(yes(), "Lütfen Kargo Türünü Seçiniz !");
    chooseCargoKind(*w, 2);  // a kind without companies leaves only the blank entry
    EXPECT_EQ(companies(*w), QStringList{" "});
    EXPECT_EQ(yes(), "Lütfen Kargo  Seçiniz !");
    chooseCargoKind(*w, 1);
    // Two companies with none chosen still refuse, and the window stays open.
    EXPECT_EQ(yes(), "Lütfen Kargo  Seçiniz !");
    EXPECT_NE(w->result(), QDialog::Accepted);

    chooseCompany(*w, "Aras");
    EXPECT_EQ(yes(), QString());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // td, kt and KN take the values of the delivery kind, cargo kind and company that were chosen.
    EXPECT_EQ(w->td, 2);
    EXPECT_EQ(w->kt, 20);
    EXPECT_EQ(w->KN, 202);
}

// --- "Gönder" on the cart page ---

TEST_F(ConfirmationTest, NothingSelectedIsRefusedBeforeTheWindowOpens) {
    bool opened = false;
    // The hook only records that the window would have opened.
    confirmation = ([&](QDialog&) {
        opened = true;
        return int(QDialog::Rejected);
    });
    cart->Button1Click();  // the cart was never loaded
    loadNow();
    cart->Button5Click();
    cart->Button1Click();
    EXPECT_FALSE(opened);
    // A cart that was never loaded and a cart with no selected line each give the same message.
    // TeslimVer is never asked because the window does not open.
    EXPECT_EQ(fake.messageTexts(), (QStringList{"Gönderilecek Parça Yok ", "Gönderilecek Parça Yok "}));
    EXPECT_TRUE(server.callsOf("TeslimVer").empty());
}

TEST_F(ConfirmationTest, SendingSavesTheOrderReportsAndReloadsTheCart) {
    loadNow();
    cart->lbluyarbakiye->setText("Vadesi geçmiş 500,00 TL");
    // The window shows the page's grand total and overdue warning, then the user picks the first
    // cargo kind, types a two-line note and presses Yes.
    confirmation = ([&](QDialog& d) {
        auto& w = dynamic_cast<cart::TONAYSIP&>(d);
        EXPECT_EQ(w.Label2->text(), cart::siparisOzeti("ALI", "DEMO LTD", "159,30"));
        EXPECT_EQ(w.Label3->text(), "Vadesi geçmiş 500,00 TL");
        w.boxkargo->button(0)->click();
        w.aciklamagir->setPlainText("Acele\nKapıya bırakın");
        w.Button1->click();
        return w.result();
    });
    log.clear();
    cart->Button1Click();
    const wire::Call order = server.callsOf("SiparisKaydet").at(0);
    const auto& p = order.params;
    EXPECT_EQ(p.at(0).kind(), wire::Kind::Object);
    EXPECT_EQ(p.at(1).asInt32(), 7);
    EXPECT_EQ(p.at(2).asInt32(), 2);
    EXPECT_EQ(p.at(3).asInt32(), 10);
    // The note's line break is sent as it was typed.
    EXPECT_EQ(p.at(4).asText(), "Acele\nKapıya bırakın");
    EXPECT_EQ(p.at(5).asInt32(), 3);
    EXPECT_EQ(p.at(6).asInt32(), 101);
    Events tail;
    for (const auto& e : events())
        if (e == "call:SiparisKaydet" || e == "call:SepetVer2" || e.rfind("msg:", 0) == 0) tail.push_back(e);
    // The success message comes before the reload.
    EXPECT_EQ(tail, (Events{"call:SiparisKaydet", "msg:Siparişiniz Gönderildi !", "call:SepetVer2"}));
    EXPECT_EQ(sepet.rowCount(), 1u);
    EXPECT_EQ(captions["ssepet"], "1=Sepet");
    // After the reload one line remains, and the 0,00 grand total shows it is not selected.
    EXPECT_EQ(label("geneltoplaml"), "0,00");
}

TEST_F(ConfirmationTest, AFailedSaveOrNoLeavesTheCartAsItWas) {
    loadNow();
    const struct {
        const char* name;
        bool confirm;
        bool serverSaves;
        QStringList messages;
        std::size_t orders;
    } cases[] = {{"Hayır", false, true, {}, 0}, {"save fails", true, false, {"Sipariş Göndermede Hata"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(server.mutex());
            server.orderResult = c.serverSaves;
        }
        const std::size_t ordersBefore = server.callsOf("SiparisKaydet").size();
        confirmation = ([&](QDialog& d) {
            auto& w = dynamic_cast<cart::TONAYSIP&>(d);
            w.boxkargo->button(0)->click();
            (c.confirm ? w.Button1 : w.Button2)->click();
            return w.result();
        });
        log.clear();
        fake.messages.clear();
        cart->Button1Click();
        EXPECT_EQ(server.callsOf("SiparisKaydet").size() - ordersBefore, c.orders);
        EXPECT_EQ(fake.messageTexts(), c.messages);
        EXPECT_TRUE(only_reloads(events()).empty());
        EXPECT_EQ(sepet.rowCount(), 3u);
    }
}

}  // namespace
}  // namespace cart_test
