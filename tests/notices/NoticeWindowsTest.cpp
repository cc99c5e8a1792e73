// The notices windows against a scripted server: the announcements page and its targets, the
// opening advertisement window, the message window and the request window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "FakeNoticeServer.h"
#include "FakeServices.h"
#include "ServerLogin.h"
#include "WaitFor.h"
#include "notices/AramaUygula.h"
#include "notices/DuyuruPage.h"
#include "notices/Marquee.h"
#include "notices/Tacilisreklam.h"
#include "notices/Tkullanicikayit.h"
#include "notices/Tmailform.h"
#include "remote/Connection.h"
#include "session/MainContext.h"
#include "platform/Text.h"

namespace {

using notices_test::FakeNoticeServer;
using notices_test::ekran;
using notices_test::picture;
using notices_test::toHex;

using platform::u;

using testing_support::waitFor;

// The exact text the tests expect once, whenever the connection cannot be opened.
const QString kConnectionFailed = u("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// A page host with the context actions the notices use, recorded.
class NoticesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with the connection aimed at this fixture's fake server. Some tests
        // later move it away to make the server unreachable.
        testing_support::pointAt(bagc, server.port());
        sbilgi.SetBILGISAYARID("PC-NOTICES");
        sbilgi.SetADI("YILDIZ");
        sbilgi.SetCariAdi("Yıldız Oto");
        // The layout is created with the page as its parent, so the page owns it.
        new QVBoxLayout(&page);
        page.resize(900, 700);
        ctx.window = &host;
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        // Only these exact names resolve. Any other page or busy-indicator name gets nullptr.
        ctx.page = [this](const QString& n) { return n == "sTabSheetduyuru" ? &page : nullptr; };
        ctx.busyIndicator = [this](const QString& n) -> QWidget* { return n == "gifduyuru" ? &busy : nullptr; };
        // Page switches and searches are recorded instead of performed, so tests compare these
        // lists.
        ctx.showPage = [this](const QString& n) { shownPages << n; };
        ctx.startSearch = [this](const QString& t) { searches << t; };
    }

    // Declared first, so the server is destroyed last, after the connection and the widgets that
    // may still talk to it.
    FakeNoticeServer server;
    testing_support::ScopedFakeServices fake;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    QWidget host;
    QWidget page;
    QWidget busy;
    session::MainContext ctx;
    QStringList shownPages;
    QStringList searches;
};

// ------------------------------------------------------------------ scrolling band

TEST(Marquee, ScrollsOnlyWhileRunningAndVisibleAndReadsAsPlainText) {
    notices::Marquee band;
    band.resize(400, 40);
    // Text added with true loses its markup in plainText. Text added with false keeps its tags
    // literally, and the pieces are joined by a blank.
    band.addText(u("<b>Hoş</b> geldiniz"), true);
    band.addText(u("<b>düz</b>"), false);
    EXPECT_EQ(band.plainText(), u("Hoş geldiniz <b>düz</b>"));
    EXPECT_EQ(band.accessibleDescription(), band.plainText());
    band.start();
    QTest::qWait(120);
    // start alone does not scroll while the band is hidden, so the offset stays 0 even after
    // waiting.
    EXPECT_EQ(band.offset(), 0);  // hidden: nothing moves
    band.show();
    // Once the band is shown, scrolling must begin within 3000 ms.
    ASSERT_TRUE(waitFor([&] { return band.offset() > 0; }, 3000));
    band.stop();
    const int stopped = band.offset();
    QTest::qWait(120);
    // After stop, the offset must stay frozen at the value read just after it.
    EXPECT_EQ(band.offset(), stopped);
    band.clear();
    EXPECT_EQ(band.itemCount(), 0);
    // clear drops every item and also resets the offset to 0.
    EXPECT_EQ(band.offset(), 0);
}

// ------------------------------------------------------------------ announcements page

class DuyuruPageTest : public NoticesFixture {
protected:
    void SetUp() override {
        NoticesFixture::SetUp();
        // Three cases: a JPEG with the campaign tag, no picture with a blank-padded search text,
        // and a small PNG with a lower-case tag.
        server.duyurular = {ekran(1, "Kampanya", "#KAMPANYA#", toHex(picture(605, 405, "JPEG"))),
                            ekran(2, "Resimsiz", " BALATA ", ""),
                            ekran(3, "Küçük harf", "#kampanya#", toHex(picture(40, 30, "PNG")))};
        // The page is the parent and owns the DuyuruPage.
        duyurular = new notices::DuyuruPage(ctx, &page);
    }
    void showPage() {
        // Hiding first makes every call a fresh show, so each call triggers a load. The wait then
        // holds until loading ends.
        page.hide();
        page.show();
        ASSERT_TRUE(waitFor([&] { return !duyurular->loading(); }));
    }
    QString cell(int row, const char* field) {
        // Reads the named field of a row in the page's announcement data set as text.
        return QString::fromStdString(data::cellToString(duyurular->duyuru.cell(std::size_t(row), field)));
    }
    notices::DuyuruPage* duyurular = nullptr;
};

TEST_F(DuyuruPageTest, ShowingListsEachAnnouncementOnceWithItsPictureAndTarget) {
    showPage();
    // A second show loads again, as the two server calls prove, yet the rows stay at three, so a
    // reload replaces rows rather than appending them.
    showPage();
    ASSERT_EQ(duyurular->duyuru.rowCount(), 3u);
    EXPECT_EQ(server.callsOf("AcilisEkranlarVer2").size(), 2u);
    EXPECT_FALSE(data::cellIsNull(duyurular->duyuru.cell(0, "DUYURU")));
    // The hex text from the server is stored decoded as a Blob that QImage can read.
    const auto& first = std::get<wire::Blob>(duyurular->duyuru.cell(0, "DUYURU")).bytes;
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(first)).isNull());
    EXPECT_TRUE(data::cellIsNull(duyurular->duyuru.cell(1, "DUYURU")));  // no picture, target kept
    EXPECT_EQ(cell(1, "ARAMA"), u(" BALATA "));
    EXPECT_EQ(cell(2, "BASLIK"), u("Küçük harf"));
    // When loading ends, the grid is enabled again and the busy indicator is hidden.
    EXPECT_TRUE(duyurular->cxGridduyuru->isEnabled());
    EXPECT_TRUE(busy.isHidden());
    EXPECT_TRUE(fake->messages.empty());
    // Only the picture is shown; title and target are not offered either.
    EXPECT_EQ(duyurular->cxGridduyuru->visibleFields(), QStringList{u("DUYURU")});
    EXPECT_FALSE(duyurular->cxGridduyuru->chooserFields().contains(u("BASLIK")));
    EXPECT_FALSE(duyurular->cxGridduyuru->chooserFields().contains(u("ARAMA")));
}

TEST_F(DuyuruPageTest, DoubleClickActsOnTheFocusedAnnouncementsTarget) {
    showPage();
    const struct {
        int row;
        QStringList pages;
        QStringList searches;
    } cases[] = {
        {0, {u("skampanyali")}, {}},
        {1, {}, {u(" BALATA ")}},          // blanks kept
        {2, {}, {u("#kampanya#")}},        // lower case is a search text
    };
    for (const auto& c : cases) {
        shownPages.clear();
        searches.clear();
        // Double-click acts on the focused row, so each case focuses its row before calling the
        // handler.
        ASSERT_TRUE(duyurular->cxGridduyuru->focusRow(c.row));
        duyurular->cxGridduyuruBandedDuyuruDblClick();
        EXPECT_EQ(shownPages, c.pages) << c.row;
        EXPECT_EQ(searches, c.searches) << c.row;
    }
}

TEST_F(DuyuruPageTest, NewProductsTagAndBlankTargets) {
    // AramaUygula is called directly: #YENİ# switches to "syeniler", while blank and null targets
    // do nothing.
    notices::AramaUygula(ctx, u("#YENİ#"));
    notices::AramaUygula(ctx, u("   "));
    notices::AramaUygula(ctx, QString());
    EXPECT_EQ(shownPages, QStringList{u("syeniler")});
    EXPECT_TRUE(searches.isEmpty());
}

TEST_F(DuyuruPageTest, AFailedLoadIsReportedAsWhatItIsOnce) {
    // A connection that cannot be opened is a connection failure; a server error or a broken
    // picture after the server answered is shown with its own text, not as a connection failure.
    const struct {
        const char* what;
        std::function<void()> arrange;
        // The server error and the unreachable case leave the three earlier rows. The broken
        // picture leaves the rows read before it.
        std::size_t rows;  // the previous three stay unless the server answered
        QString message;
    } cases[] = {
        {"server error", [&] { server.failing.insert("AcilisEkranlarVer2"); }, 3u,
         u("Sunucu hatası: AcilisEkranlarVer2")},
        {"malformed picture",
         [&] {
             // The second picture text has characters that are not hex, so decoding fails after
             // the first announcement has been read.
             server.duyurular = {ekran(8, "İyi", "FREN", toHex(picture(40, 30, "PNG"))), ekran(9, "Bozuk", "", "FFD8ZZ")};
         },
         1u, u("Resim metni bozuk: onaltılık olmayan bir karakter var")},
        {"unreachable", [&] { bagc.setPort(1); }, 3u, kConnectionFailed},
    };
    // Copies the script so each case starts from the same three announcements.
    const auto original = server.duyurular;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.failing.clear();
        server.duyurular = original;
        // Re-aims the connection at the fake server, undoing the port change of the unreachable
        // case whatever order the cases run in.
        testing_support::pointAt(bagc, server.port());
        showPage();
        // Each case first proves a good load, so the row count after the failing load shows what
        // was kept.
        ASSERT_EQ(duyurular->duyuru.rowCount(), 3u);
        c.arrange();
        // Cleared after the good load, so only the failing load's messages are compared.
        fake->messages.clear();
        showPage();
        EXPECT_EQ(duyurular->duyuru.rowCount(), c.rows);
        EXPECT_EQ(fake->messageTexts(), QStringList{c.message});
        EXPECT_TRUE(duyurular->cxGridduyuru->isEnabled());
        EXPECT_TRUE(busy.isHidden());
        // The announcements read before a broken picture are the ones shown.
        if (c.rows == 1u) EXPECT_EQ(cell(0, "ARAMA"), u("FREN"));
    }
}

// ------------------------------------------------------------------ opening advertisement

class ReklamTest : public NoticesFixture {
protected:
    std::unique_ptr<notices::Tacilisreklam> open() {
        // The window's parent is host, while the unique_ptr holds it for the test.
        auto w = std::make_unique<notices::Tacilisreklam>(&host, bagc, sbilgi);
        w->show();
        settle(*w);
        return w;
    }
    // Returns once the current advertisement has arrived. An ASSERT inside this helper ends only
    // the helper, not the test.
    static void settle(notices::Tacilisreklam& w) { ASSERT_TRUE(waitFor([&] { return !w.loading(); })); }
    std::vector<int> positionsAsked() const {
        std::vector<int> out;
        // The first parameter of each AcilisREklamVer call, in order, is the 0-based position
        // asked for.
        for (const auto& c : server.callsOf("AcilisREklamVer")) out.push_back(c.params.at(0).asInt32());
        return out;
    }
};

TEST_F(ReklamTest, OneAdvertisementReadsOneOfOneAndPagingDoesNothing) {
    server.reklamlar = {ekran(5, "Bahar Kampanyası", "#KAMPANYA#", toHex(picture(600, 400, "JPEG")))};
    auto w = open();
    // The counter reads sirasi over the count. sirasi is 1-based, so position 1 is asked for as 0.
    EXPECT_EQ(w->Label2->text(), u("1 / 1"));
    EXPECT_EQ(w->Label2->accessibleDescription(), u("1 / 1"));  // what a screen reader reads
    EXPECT_EQ(w->Label1->text(), u("Bahar Kampanyası"));
    EXPECT_EQ(w->Label1->accessibleDescription(), u("Bahar Kampanyası"));
    EXPECT_FALSE(w->cxImage1->pixmap().isNull());
    EXPECT_EQ(w->arama, u("#KAMPANYA#"));
    EXPECT_EQ(positionsAsked(), std::vector<int>{0});  // position 1 is asked as 0
    // Next and previous, by button and by arrow key, all stay at the single advertisement and send
    // no new request.
    w->Button2Click();
    QTest::keyClick(w.get(), Qt::Key_Right);
    w->Button1Click();
    QTest::keyClick(w.get(), Qt::Key_Left);
    settle(*w);
    EXPECT_EQ(w->sirasi, 1);
    EXPECT_EQ(w->Label2->text(), u("1 / 1"));
    EXPECT_EQ(positionsAsked(), std::vector<int>{0});
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ReklamTest, ArrowKeysPageAndASecondKeyWhileLoadingStartsNothing) {
    server.reklamlar = {ekran(1, "Bir", "", toHex(picture(60, 40, "JPEG"))),
                        ekran(2, "İki", "FILTRE", toHex(picture(60, 40, "JPEG", Qt::blue))),
                        ekran(3, "Üç", "", toHex(picture(60, 40, "JPEG")))};
    auto w = open();
    EXPECT_EQ(w->Label2->text(), u("1 / 3"));
    // Holds the next fetch at the server, so the window stays in its loading state until openGate.
    server.closeGate();
    // An arrow key pressed on the close button still pages, because the window handles it.
    QTest::keyClick(w->Button1xxx, Qt::Key_Right);  // reaches the window, not the button
    // The counter moves before the advertisement arrives, while both paging buttons are disabled
    // and the busy animation shows.
    EXPECT_EQ(w->Label2->text(), u("2 / 3"));        // at once
    EXPECT_FALSE(w->Button1->isEnabled());
    EXPECT_FALSE(w->Button2->isEnabled());
    EXPECT_TRUE(w->gifstokara->isVisibleTo(w.get()));
    // Keys pressed while loading start nothing, so only positions 0, 1 and 0 are ever asked for.
    QTest::keyClick(w.get(), Qt::Key_Right);  // ignored while loading
    QTest::keyClick(w.get(), Qt::Key_Left);
    server.openGate();
    settle(*w);
    EXPECT_EQ(w->sirasi, 2);
    EXPECT_EQ(w->Label1->text(), u("İki"));
    EXPECT_EQ(w->arama, u("FILTRE"));
    EXPECT_TRUE(w->Button2->isEnabled());
    EXPECT_FALSE(w->gifstokara->isVisibleTo(w.get()));
    QTest::keyClick(w.get(), Qt::Key_Left);
    settle(*w);
    EXPECT_EQ(w->Label2->text(), u("1 / 3"));
    // Going back re-asks for position 0 rather than reusing the first answer.
    EXPECT_EQ(positionsAsked(), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ReklamTest, HowTheWindowCloses) {
    server.reklamlar = {ekran(1, "Hedefli", "#YENİ#", toHex(picture(60, 40, "JPEG"))),
                        ekran(2, "Hedefsiz", "  ", toHex(picture(60, 40, "JPEG")))};
    const struct {
        const char* what;
        // On page 2 the target is only blanks, which counts as no target.
        int page;  // 1 or 2
        std::function<void(notices::Tacilisreklam&)> act;
        int result;
    } cases[] = {
        {"other key", 1, [](notices::Tacilisreklam& w) { QTest::keyClick(&w, Qt::Key_A); }, QDialog::Rejected},
        {"escape", 1, [](notices::Tacilisreklam& w) { QTest::keyClick(&w, Qt::Key_Escape); }, QDialog::Rejected},
        {"Kapat", 1, [](notices::Tacilisreklam& w) { w.Button1xxx->click(); }, QDialog::Rejected},
        {"picture with target", 1,
         [](notices::Tacilisreklam& w) { QTest::mouseClick(w.cxImage1, Qt::LeftButton, {}, w.cxImage1->rect().center()); },
         QDialog::Accepted},
        {"picture without target", 2,
         [](notices::Tacilisreklam& w) { QTest::mouseClick(w.cxImage1, Qt::LeftButton, {}, w.cxImage1->rect().center()); },
         QDialog::Rejected},
    };
    for (const auto& c : cases) {
        auto w = open();
        if (c.page == 2) {
            w->Button2Click();
            settle(*w);
        }
        // Setting -1 first makes sure the result read afterwards was set by the closing path.
        w->setResult(-1);
        // Any key other than the arrows, Escape, or the close button rejects. A click on the
        // picture accepts only when the advertisement has a target.
        c.act(*w);
        EXPECT_FALSE(w->isVisible()) << c.what;
        EXPECT_EQ(w->result(), c.result) << c.what;
    }
}

TEST_F(ReklamTest, TheZoomSaysWhatItDoesAndHowFarItIs) {
    server.reklamlar = {ekran(1, "Bir", "", toHex(picture(600, 400, "JPEG")))};
    auto w = open();
    ASSERT_NE(w->zoomLabel, nullptr);
    EXPECT_TRUE(w->zoomLabel->isVisible());
    EXPECT_TRUE(w->zoom->isVisible());
    // The label's buddy is the slider, which ties the caption to the control it describes.
    EXPECT_EQ(w->zoomLabel->buddy(), w->zoom);
    const auto labelReads = [&](const QString& text) {
        EXPECT_EQ(w->zoomLabel->text(), text);
        // The label must be at least as wide as its text, so the percentage is never clipped.
        EXPECT_GE(w->zoomLabel->width(), w->zoomLabel->fontMetrics().horizontalAdvance(text));  // not cut
    };
    labelReads(u("Yakınlaştırma %100"));
    const QSize fitted = w->cxImage1->pixmap().size();
    w->zoom->setValue(300);
    labelReads(u("Yakınlaştırma %300"));
    // A zoom of 300 must more than double the fitted picture's width.
    EXPECT_GT(w->cxImage1->pixmap().width(), fitted.width() * 2);
    // Both stay inside the window, clear of the picture.
    const QRect window = w->rect();
    // The label and the slider must each lie inside the window and must not overlap the picture
    // area.
    for (QWidget* c : {static_cast<QWidget*>(w->zoomLabel), static_cast<QWidget*>(w->zoom)}) {
        const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(window.contains(r)) << c->objectName().toStdString();
        EXPECT_FALSE(r.intersects(QRect(w->pictureArea->mapTo(w.get(), QPoint(0, 0)), w->pictureArea->size())));
    }
}

TEST_F(ReklamTest, AnUnreadablePictureShowsNoneButTheTargetFollowsTheNewAdvertisement) {
    server.reklamlar = {ekran(1, "Bir", "", toHex(picture(60, 40, "JPEG"))),
                        ekran(2, "Bozuk resim", "FREN", "00112233445566778899AABB")};
    auto w = open();
    ASSERT_FALSE(w->cxImage1->pixmap().isNull());
    w->Button2Click();
    settle(*w);
    EXPECT_EQ(w->Label1->text(), u("Bozuk resim"));
    // The earlier picture is not kept: the image is cleared, while the title, target and counter
    // follow the new advertisement.
    EXPECT_TRUE(w->cxImage1->pixmap().isNull());
    EXPECT_EQ(w->arama, u("FREN"));
    EXPECT_EQ(w->Label2->text(), u("2 / 2"));
}

TEST_F(ReklamTest, UnreachableServerLeavesAnEmptyWindow) {
    bagc.setPort(1);
    auto w = open();
    EXPECT_TRUE(w->Label1->text().isEmpty());
    EXPECT_TRUE(w->cxImage1->pixmap().isNull());
    // The connection failure is reported exactly once, and no title or picture is shown.
    EXPECT_EQ(fake->messageTexts(), QStringList{kConnectionFailed});
    EXPECT_TRUE(w->Button2->isEnabled());
    // The button stays enabled, but with no count known, paging leaves sirasi at 1.
    w->Button2Click();  // no count known: no paging past it
    EXPECT_EQ(w->sirasi, 1);
}

// ------------------------------------------------------------------ message window

class MailTest : public NoticesFixture {
protected:
    void SetUp() override {
        NoticesFixture::SetUp();
        server.cari = notices_test::demoCari();
    }
    // Sets the memo's text directly, without key events.
    static void type(QPlainTextEdit* memo, const QString& text) { memo->setPlainText(text); }
    void send(notices::Tmailform& w) {
        const auto before = fake->messages.size();
        w.Button2->click();
        // Sending is asynchronous, so the helper waits for a new message and for sending to end.
        ASSERT_TRUE(waitFor([&] { return fake->messages.size() > before && !w.sending(); }));
    }
};

TEST_F(MailTest, TheMessageTravelsAsCommaTextWithTheCustomersDetails) {
    notices::Tmailform w(&host, bagc, sbilgi);
    w.show();
    w.baslik->setText(u("Sipariş"));
    type(w.konu, u("Merhaba\nSipariş durumu"));
    send(w);
    EXPECT_EQ(fake->messageTexts(), QStringList{u("Mail Gönderildi !")});
    EXPECT_EQ(fake->messages.back().kind, platform::MsgKind::Information);
    const auto calls = server.callsOf("MailGonserCariNormal");
    ASSERT_EQ(calls.size(), 1u);
    // The computer ID and the subject come first, then the customer's details in the order the
    // server gave them, an empty field, and last the memo lines as comma text.
    const std::vector<std::string> expected = {
        "PC-NOTICES", "Sipariş", "Yıldız Oto Yedek Parça", "Sanayi Sitesi 4. Blok No 12", "Ostim", "Yenimahalle",
        "Ankara", "0312 555 11 22", "0312 555 11 23", "Ostim", "1234567890", "Ahmet Yıldız", "YILDIZ", "GIZLI",
        "ahmet@yildizoto.com.tr", "", "Merhaba,\"Sipariş durumu\""};
    ASSERT_EQ(calls[0].params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(FakeNoticeServer::textParam(calls[0], i), expected[i]) << i;
    const auto lookups = server.callsOf("MobilCariBilgisiGetir");
    ASSERT_EQ(lookups.size(), 1u);
    // The customer lookup sends 0 and then the computer ID.
    EXPECT_EQ(lookups[0].params.at(0).asInt32(), 0);
    EXPECT_EQ(FakeNoticeServer::textParam(lookups[0], 1), "PC-NOTICES");
    // A successful send leaves the window open and the send button enabled.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Button2->isEnabled());
}

TEST_F(MailTest, IncompleteInputIsRefusedAndNothingIsSent) {
    const struct {
        const char* subject;
        const char* message;
        const char* warning;
        const char* focused;
    } cases[] = {
        {"   ", "Merhaba", "Lütfen Başlık Giriniz !", "baslik"},
        {"Konu", " \n  ", "Lütfen Konu Giriniz !", "konu"},
    };
    for (const auto& c : cases) {
        fake->messages.clear();
        notices::Tmailform w(&host, bagc, sbilgi);
        w.show();
        // The window is made active so that focusWidget reports where the warning put the focus.
        QApplication::setActiveWindow(&w);
        w.baslik->setText(u(c.subject));
        type(w.konu, u(c.message));
        w.Button2->click();
        EXPECT_EQ(fake->messageTexts(), QStringList{u(c.warning)}) << c.warning;
        EXPECT_EQ(fake->messages.back().kind, platform::MsgKind::Warning);
        // After a refusal, the focus must be on the field that was checked: baslik for the
        // subject, konu for the message.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), u(c.focused));
        EXPECT_TRUE(w.Button2->isEnabled());
    }
    // A refused form contacts the server not at all, not even for the customer lookup.
    EXPECT_TRUE(server.callsOf("MobilCariBilgisiGetir").empty());
    EXPECT_TRUE(server.callsOf("MailGonserCariNormal").empty());
}

TEST_F(MailTest, TwoSendsFromOneWindowEachReportTheirResult) {
    notices::Tmailform w(&host, bagc, sbilgi);
    w.show();
    w.baslik->setText(u("Birinci"));
    type(w.konu, u("ilk"));
    send(w);
    // The middle send fails at the server, and each send reports its own result, in order.
    server.failing.insert("MailGonserCariNormal");
    w.baslik->setText(u("İkinci"));
    send(w);
    server.failing.clear();
    send(w);
    EXPECT_EQ(fake->messageTexts(), (QStringList{u("Mail Gönderildi !"), u("Mail Göndermede Hata\nLütfen Tekrar Deneyin !"),
                                                 u("Mail Gönderildi !")}));
    EXPECT_EQ(fake->messages[1].kind, platform::MsgKind::Error);
    EXPECT_EQ(server.callsOf("MailGonserCariNormal").size(), 3u);
}

TEST_F(MailTest, NoCustomerForTheComputerOrNoServerFailsTheSending) {
    // With no customer known for this computer, the mail is never sent and the error message
    // appears.
    server.cari.reset();
    notices::Tmailform w(&host, bagc, sbilgi);
    w.show();
    w.baslik->setText(u("Konu"));
    type(w.konu, u("Metin"));
    send(w);
    EXPECT_EQ(fake->messageTexts(), QStringList{u("Mail Göndermede Hata\nLütfen Tekrar Deneyin !")});
    EXPECT_TRUE(server.callsOf("MailGonserCariNormal").empty());

    fake->messages.clear();
    // Once the connection is unreachable, both the connection failure and the mail error are
    // reported.
    bagc.setPort(1);
    notices::Tmailform offline(&host, bagc, sbilgi);
    offline.baslik->setText(u("Konu"));
    type(offline.konu, u("Metin"));
    send(offline);
    EXPECT_EQ(fake->messageTexts(), (QStringList{kConnectionFailed, u("Mail Göndermede Hata\nLütfen Tekrar Deneyin !")}));
    EXPECT_TRUE(offline.Button2->isEnabled());
}

TEST_F(MailTest, KapatDoesNothingWhileSending) {
    notices::Tmailform w(&host, bagc, sbilgi);
    w.show();
    w.baslik->setText(u("Konu"));
    type(w.konu, u("Metin"));
    w.Button2->click();
    // sending is already true right after the click, before any answer arrives.
    ASSERT_TRUE(w.sending());
    w.Button1->click();
    // Neither Kapat nor reject closes the window while a send is in progress.
    w.reject();
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(waitFor([&] { return !w.sending(); }));
    w.Button1->click();
    EXPECT_FALSE(w.isVisible());
}

// ------------------------------------------------------------------ request window

class RequestTest : public NoticesFixture {
protected:
    void SetUp() override {
        NoticesFixture::SetUp();
        server.cari = notices_test::demoCari();
    }
};

TEST_F(RequestTest, OpensPrefilledFromTheServerAndTheSession) {
    notices::Tkullanicikayit w(&host, bagc, sbilgi);
    EXPECT_EQ(w.windowTitle(), u("Şifre Değiştirme İsteği"));
    EXPECT_EQ(w.lblid->text(), u("Bilgisayar ID: PC-NOTICES"));
    // The firm name comes from the session's CariAdi, not from the server's CARIADI.
    EXPECT_EQ(w.firmaadi->text(), u("Yıldız Oto"));  // the session's name, not the server's
    EXPECT_EQ(w.kullaniciadi->text(), u("YILDIZ"));
    EXPECT_EQ(w.adres1->text(), u("Sanayi Sitesi 4. Blok No 12"));
    EXPECT_EQ(w.sehir->text(), u("Ankara"));
    EXPECT_EQ(w.fax->text(), u("0312 555 11 23"));
    EXPECT_EQ(w.vn->text(), u("1234567890"));
    // The contact person, password, mail and cargo fields start empty, even though the server
    // knows a contact and a mail.
    for (QLineEdit* empty : {w.yetkili, w.sifre, w.mail, w.kargoambar}) EXPECT_TRUE(empty->text().isEmpty());
    // The password field shows its text in plain form.
    EXPECT_EQ(w.sifre->echoMode(), QLineEdit::Normal);
}

TEST_F(RequestTest, UnreachableServerOrUnknownComputerLeavesTheFirmLinesEmpty) {
    server.cari.reset();
    notices::Tkullanicikayit unknown(&host, bagc, sbilgi);
    // An empty customer answer leaves the address lines empty without any message.
    EXPECT_TRUE(unknown.adres1->text().isEmpty());
    EXPECT_EQ(unknown.firmaadi->text(), u("Yıldız Oto"));
    bagc.setPort(1);
    notices::Tkullanicikayit offline(&host, bagc, sbilgi);
    EXPECT_TRUE(offline.ilce->text().isEmpty());
    // Only the unreachable window reports, once, so the empty customer answer added no message.
    EXPECT_EQ(fake->messageTexts(), QStringList{kConnectionFailed});
}

TEST_F(RequestTest, EmptyCityIsRefusedWithItsMessageAndEmptyOptionalFieldsAreAccepted) {
    notices::Tkullanicikayit w(&host, bagc, sbilgi);
    w.show();
    QApplication::setActiveWindow(&w);
    w.yetkili->setText(u("Ahmet Yıldız"));
    w.sifre->setText(u("YENI123"));
    w.mail->setText(u("a@b.com"));
    // Blanks only count as empty, so the city is refused.
    w.sehir->setText(u("  "));
    // adres2 is optional: sent empty, it goes out as an empty parameter.
    w.adres2->clear();
    w.Button2->click();
    EXPECT_EQ(fake->messageTexts(), QStringList{u("Şehir Adı boş olamaz !")});
    EXPECT_EQ(QApplication::focusWidget(), w.sehir);
    EXPECT_TRUE(server.callsOf("MailGonserCari").empty());

    fake->messages.clear();
    w.sehir->setText(u("Ankara"));
    w.Button2->click();
    EXPECT_EQ(fake->messageTexts(), QStringList{u("İsteğiniz Gönderildi!")});
    const auto calls = server.callsOf("MailGonserCari");
    ASSERT_EQ(calls.size(), 1u);
    // The title is second, the firm name comes from the session, and the new password takes the
    // place of the server's password.
    const std::vector<std::string> expected = {
        "PC-NOTICES", "Şifre Değiştirme İsteği", "Yıldız Oto", "Sanayi Sitesi 4. Blok No 12", "", "Yenimahalle",
        "Ankara", "0312 555 11 22", "0312 555 11 23", "Ostim", "1234567890", "Ahmet Yıldız", "YILDIZ", "YENI123",
        "a@b.com", ""};
    ASSERT_EQ(calls[0].params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(FakeNoticeServer::textParam(calls[0], i), expected[i]) << i;
    EXPECT_TRUE(w.isVisible());
}

TEST_F(RequestTest, FieldsAreCheckedInOrderWithTheirMessages) {
    notices::Tkullanicikayit w(&host, bagc, sbilgi);
    const struct {
        QLineEdit* edit;
        const char* message;
    } order[] = {
        {w.firmaadi, "Firma Adı boş olamaz !"},   {w.adres1, "Adres boş olamaz !"},
        {w.ilce, "İlçe Adı boş olamaz !"},        {w.sehir, "Şehir Adı boş olamaz !"},
        {w.telefon, "Telefon  boş olamaz !"},     {w.yetkili, "Yetkili  boş olamaz !"},
        {w.kullaniciadi, "Kullanıcı  boş olamaz !"}, {w.sifre, "Şifre  boş olamaz !"},
        {w.mail, "Mail  boş olamaz !"},
    };
    // Every field is cleared first. Then each pass fills one field, so the next check reports the
    // next field in this order, one message at a time.
    for (const auto& o : order) o.edit->clear();
    for (const auto& o : order) {
        fake->messages.clear();
        EXPECT_FALSE(w.AlanlariDenetle());
        EXPECT_EQ(fake->messageTexts(), QStringList{u(o.message)});
        o.edit->setText(u("x"));
    }
    fake->messages.clear();
    EXPECT_TRUE(w.AlanlariDenetle());
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(RequestTest, AServerFailureWhileSendingReachesTheCaller) {
    notices::Tkullanicikayit w(&host, bagc, sbilgi);
    server.failing.insert("MailGonserCari");
    // A server failure while sending surfaces as an exception to the caller, and no message is
    // shown.
    EXPECT_ANY_THROW(w.SifreIstegiGonder());
    EXPECT_TRUE(fake->messages.empty());
}

// ------------------------------------------------------------------ all windows

TEST_F(NoticesFixture, EveryReachableControlHasAnAccessibleNameAndTheWindowsFitTheScreen) {
    server.cari = notices_test::demoCari();
    server.reklamlar = {ekran(1, "Reklam", "", toHex(picture(60, 40, "JPEG")))};
    notices::Tmailform mail(&host, bagc, sbilgi);
    notices::Tkullanicikayit request(&host, bagc, sbilgi);
    notices::Tacilisreklam reklam(&host, bagc, sbilgi);
    // The advertisement window starts loading when it is built, so the test waits for that before
    // checking layouts.
    ASSERT_TRUE(waitFor([&] { return !reklam.loading(); }));
    for (QDialog* d : std::initializer_list<QDialog*>{&mail, &request, &reklam}) {
        d->show();
        // Each window's frame must fit within 1366 by 768.
        EXPECT_LE(d->frameGeometry().width(), 1366) << d->objectName().toStdString();
        EXPECT_LE(d->frameGeometry().height(), 768) << d->objectName().toStdString();
        for (QWidget* w : d->findChildren<QWidget*>()) {
            // Controls that cannot take focus, and Qt's own children whose names start with "qt_",
            // are exempt from the accessible-name check.
            if (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith(QLatin1String("qt_"))) continue;
            EXPECT_FALSE(w->accessibleName().isEmpty())
                << d->objectName().toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString();
        }
    }
    // The three windows keep these exact sizes.
    EXPECT_EQ(mail.size(), QSize(671, 451));
    EXPECT_EQ(request.size(), QSize(705, 514));
    EXPECT_EQ(reklam.size(), QSize(606, 480));
}

}  // namespace
