// The start content in the real main window against a scripted server: the scrolling text,
// the banners, the advertisement count, the balloons, the opening advertisement, and a failure
// that ends the sequence.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMovie>
#include <QSignalSpy>

#include "FakeNoticeServer.h"
#include "FakeServices.h"
#include "app/TForm1.h"
#include "notices/Marquee.h"
#include "notices/StartContent.h"
#include "notices/Tacilisreklam.h"
#include "notices/Tkullanicikayit.h"
#include "notices/Tmailform.h"
#include "platform/Text.h"

namespace {

using notices_test::ekran;
using notices_test::picture;
using notices_test::toHex;

using platform::u;

// Same loop as the end-to-end test, with a 20 s default, because the scripted server answers
// locally.
template <class Cond>
bool waitFor(Cond cond, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// Builds the one-row balloon answer. DUYURU is always 4, yet the announcements caption follows the
// advertisement count instead: balloon(3, 0, 0, 2.0) with one advertisement gives "3=Sepet",
// "2=Bakiyeler" and "1=Duyurular".
wire::Table balloon(std::int64_t sepet, std::int64_t yeni, std::int64_t kampanya, double bakiye) {
    wire::Table t;
    t.columns = {{"SEPET", wire::FieldType::Integer, 0},
                 {"YENI", wire::FieldType::Integer, 0},
                 {"KAMPANYA", wire::FieldType::Integer, 0},
                 {"DUYURU", wire::FieldType::Integer, 0},
                 {"BAKIYE", wire::FieldType::Float, 0}};
    t.appendRow({sepet, yeni, kampanya, std::int64_t{4}, bakiye});
    return t;
}

// The real main window runs against the scripted notice server. The customer name is set and no
// credentials are given. Each opening advertisement shown records its title and is answered
// through adAnswer.
class StartContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->bagc.setHostName("127.0.0.1");
        form->bagc.setPort(server.port());
        form->bagc.setRetryPause([] {});
        form->sbilgi.SetADI("YILDIZ");
        content = form->findChild<notices::StartContent*>();
        ASSERT_NE(content, nullptr);
        // The window is shown and its loading awaited before its title is read, so the recorded
        // title is the loaded one.
        content->runModal = [this](QDialog& d) {
            auto& reklam = dynamic_cast<notices::Tacilisreklam&>(d);
            reklam.show();
            EXPECT_TRUE(waitFor([&] { return !reklam.loading(); }));
            shownAds << reklam.Label1->text();
            return adAnswer(reklam);
        };
        // By default the scrolling text carries markup that the window must strip, and every
        // balloon count is zero.
        server.kayanYazi = "<b>Hoş geldiniz</b> yeni ürünler";
        server.balon = balloon(0, 0, 0, 0.0);
    }

    // The spy is made before the start so an early finish is not missed. The extra processEvents
    // lets work queued after the signal finish.
    void runStart() {
        QSignalSpy finished(form.get(), &TForm1::startContentFinished);
        form->startStartContent();
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        QCoreApplication::processEvents();
    }

    testing_support::ScopedFakeServices fake;
    notices_test::FakeNoticeServer server;
    std::unique_ptr<TForm1> form;
    notices::StartContent* content = nullptr;
    QStringList shownAds;
    // By default every advertisement is closed as rejected, so no advertisement acts on the
    // window.
    std::function<int(notices::Tacilisreklam&)> adAnswer = [](notices::Tacilisreklam&) { return int(QDialog::Rejected); };
};

TEST_F(StartContentTest, FillsTheAreasAndCaptionsInOrder) {
    server.banners[3] = picture(300, 60, "BMP").toStdString();
    server.balon = balloon(3, 0, 0, 2.0);
    server.reklamlar = {ekran(1, "Tek reklam", "", toHex(picture(60, 40, "JPEG")))};
    runStart();
    EXPECT_EQ(form->kayanyazi->itemCount(), 1);
    EXPECT_EQ(form->kayanyazi->plainText(), u("Hoş geldiniz yeni ürünler"));
    EXPECT_TRUE(form->kayanyazi->isActive());
    // A 60-pixel bitmap: the band shows it and the bottom panel grows to 100.
    EXPECT_EQ(form->bottomStrip->height(), 100);
    EXPECT_FALSE(form->RealTimeMarquee1->isHidden());
    EXPECT_EQ(form->RealTimeMarquee1->height(), 60);
    // The draw routine hands back the banner at its own size, 300 by 60.
    EXPECT_EQ(content->RealTimeMarquee1DrawItem().size(), QSize(300, 60));
    // Balloons with 0: the design look, while the campaign tab's title becomes "Kampanyalı".
    EXPECT_EQ(form->pageCaption("ssepet"), u("3=Sepet"));
    EXPECT_EQ(form->pageCaption("syeniler"), u("0=Yeni Stoklar"));
    EXPECT_EQ(form->pageCaption("skampanyali"), u("0=Kampanyalı"));
    EXPECT_EQ(form->pageCaption("sTabbakiyeler"), u("2=Bakiyeler"));
    EXPECT_EQ(form->pageCaption("sTabSheetduyuru"), u("1=Duyurular"));
    EXPECT_EQ(form->_acilisadet, 1);
    EXPECT_EQ(shownAds, QStringList{u("Tek reklam")});
    EXPECT_TRUE(fake->messages.empty());
    // The balloons are asked for exactly once during the start.
    EXPECT_EQ(server.callsOf("BalonGetir").size(), 1u);
}

// Whitespace-only text gives no marquee items, yet the marquee keeps running. A 10-byte banner and
// a banner that is not a picture both leave the bottom strip at 40 and every banner area empty. An
// advertisement count of 0 still numbers the caption, but opens no window.
TEST_F(StartContentTest, EmptyAnswersLeaveTheDesignState) {
    server.kayanYazi = "   ";
    server.banners[3] = std::string(10, 'B');  // 10 bytes: ignored
    server.banners[1] = "not a picture";
    runStart();
    EXPECT_EQ(form->kayanyazi->itemCount(), 0);
    EXPECT_TRUE(form->kayanyazi->isActive());  // empty but running
    EXPECT_EQ(form->bottomStrip->height(), 40);
    EXPECT_TRUE(form->RealTimeMarquee1->isHidden());
    EXPECT_EQ(form->RxGIFAnimator1->movie(), nullptr);
    EXPECT_EQ(form->RxGIFAnimator2->height(), 0);
    EXPECT_EQ(form->_acilisadet, 0);
    EXPECT_EQ(form->pageCaption("sTabSheetduyuru"), u("0=Duyurular"));
    EXPECT_TRUE(shownAds.isEmpty());  // no advertisement: no window
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(StartContentTest, ShortBannerDownloadsChangeNothing) {
    server.banners[3] = picture(300, 60, "BMP").toStdString();
    // The server announces 100 bytes more than it sends, so the download comes up short and the
    // banner is dropped.
    server.announcedSize[3] = std::int64_t(server.banners[3].size()) + 100;  // fewer bytes than announced
    runStart();
    EXPECT_EQ(form->bottomStrip->height(), 40);
    EXPECT_TRUE(form->RealTimeMarquee1->isHidden());
    EXPECT_TRUE(fake->messages.empty());
}

// A failure in the first call stops the sequence: no later call reaches the server and no caption
// is numbered. The error message appears only after the finish signal, hence the wait.
TEST_F(StartContentTest, AFailingScrollingTextEndsTheSequenceAndIsShownAfterwards) {
    server.failing.insert("KayanYaziGetir");
    server.reklamlar = {ekran(1, "Reklam", "", "")};
    runStart();
    EXPECT_TRUE(server.callsOf("BannerResimVer").empty());
    EXPECT_TRUE(server.callsOf("AcilisReklamAdet").empty());
    EXPECT_TRUE(server.callsOf("BalonGetir").empty());
    EXPECT_EQ(form->pageCaption("ssepet"), u("Sepet"));
    EXPECT_TRUE(shownAds.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !fake->messages.empty(); }));
    EXPECT_TRUE(fake->messageTexts().join("").contains(u("Sunucu hatası: KayanYaziGetir")));
}

// These failures are swallowed without a message and the sequence goes on. A failed count leaves
// the caption unnumbered ("Duyurular"), unlike a successful count of 0 ("0=Duyurular"), while the
// balloons still number their tabs.
TEST_F(StartContentTest, AFailingCountOrBannerIsSwallowed) {
    server.failing = {"AcilisReklamAdet", "BannerResimVer2"};
    server.balon = balloon(1, 2, 3, 0.0);
    runStart();
    EXPECT_EQ(form->_acilisadet, 0);
    EXPECT_EQ(form->pageCaption("sTabSheetduyuru"), u("Duyurular"));
    EXPECT_EQ(form->pageCaption("skampanyali"), u("3=Kampanyalı"));  // the balloons still ran
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(StartContentTest, UnreachableServerShowsTheFailureOncePerLoader) {
    // Nothing listens on port 1, so every connection attempt fails.
    form->bagc.setPort(1);
    runStart();
    const QStringList texts = fake->messageTexts();
    // Each of the six loaders reports its own connection failure, and all of them carry the same
    // text.
    EXPECT_EQ(texts.size(), 6);  // six loaders, each its BaglantiKur failure
    for (const QString& t : texts) EXPECT_EQ(t, u("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    EXPECT_EQ(form->pageCaption("ssepet"), u("Sepet"));
    EXPECT_EQ(form->bottomStrip->height(), 40);
}

// Clicking the picture of an advertisement whose target is "#KAMPANYA#" brings the campaign tab to
// the front.
TEST_F(StartContentTest, ClickingATargetedAdvertisementActsOnIt) {
    server.reklamlar = {ekran(1, "Kampanya", "#KAMPANYA#", toHex(picture(60, 40, "JPEG")))};
    adAnswer = [](notices::Tacilisreklam& w) {
        w.cxImage1Click();
        return w.result();
    };
    runStart();
    EXPECT_EQ(form->sPageControl1->currentWidget(), form->skampanyali);
}

TEST_F(StartContentTest, GeneralMenuOpensTheMessageAndRequestWindowsOverTheMainWindow) {
    server.cari = notices_test::demoCari();
    QStringList opened;
    // Records each window's title and checks that it is parented to the main window, then closes
    // it as rejected.
    content->runModal = [&](QDialog& d) {
        opened << d.windowTitle();
        EXPECT_EQ(d.parentWidget(), form.get());
        return int(QDialog::Rejected);
    };
    form->M1->trigger();
    form->N4->trigger();
    EXPECT_EQ(opened, (QStringList{u("Mail Gönder"), u("Şifre Değiştirme İsteği")}));
}

}  // namespace
