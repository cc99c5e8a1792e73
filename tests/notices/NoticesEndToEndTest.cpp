// The notices against the real korvel-server: the start-up fills every promotional area and
// shows the opening advertisement, the announcements page lists the server's announcements, a
// two-letter target ends in the search's warning, and a message reaches the server's outbox.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <sqlite3.h>

#include "../server/ServerProcess.h"
#include "FakeServices.h"
#include "app/AppStyle.h"
#include "app/TForm1.h"
#include "notices/AramaUygula.h"
#include "notices/DuyuruPage.h"
#include "notices/Marquee.h"
#include "notices/StartContent.h"
#include "notices/Tacilisreklam.h"
#include "notices/Tkullanicikayit.h"
#include "notices/Tmailform.h"
#include "remote/ServerMethods.h"
#include "platform/Text.h"

namespace {

using platform::u;

// Pumps the event loop in 10 ms slices until the condition holds or the deadline (30 s by default)
// passes, then checks the condition once more, so a condition that turns true on the last slice
// still counts as met.
template <class Cond>
bool waitFor(Cond cond, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// Where the screenshots go (looked at by hand).
QString shot(const char* name) { return QStringLiteral("/tmp/notices-%1.png").arg(QLatin1String(name)); }

// Each test gets its own server process, with demo data in a fresh temporary folder, and a main
// window connected to it that already holds the demo customer's record, so every test starts from
// the same data.
class NoticesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvel-notices-e2e-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // The server is given port 0 for both listeners, so the test never fixes a port; the port
        // in use is read back from server_->port below.
        server_ = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--db", db().string(), "--demo", "--parts", "2000", "--computer-id", "PC-NOTICES-E2E", "--port", "0",
            "--web-port", "0", "--host", "127.0.0.1", "--quiet"});
        applyVisualStyle(*qApp);
        form = std::make_unique<TForm1>();
        form->bagc.setHostName("127.0.0.1");
        form->bagc.setPort(server_->port);
        form->bagc.setCredentials("PC-NOTICES-E2E", "DEMO", "DEMO123");
        // An empty pause makes connection retries go ahead at once instead of waiting between
        // attempts.
        form->bagc.setRetryPause([] {});
        {
            // A separate clone is opened only to fetch the customer record, and it is released at
            // the end of this block; the form's own connection object is left as configured.
            auto c = form->bagc.clone();
            c->open();
            remote::TServerMethods1Client proxy(*c);
            TSonucBilgisi* s = proxy.BuyukGetir("PC-NOTICES-E2E");
            // ASSERT in SetUp returns from SetUp at once, so a missing record stops the test
            // before the form is used with empty customer data.
            ASSERT_NE(s, nullptr);
            form->sbilgi.Kopyala(*s);
        }
        form->sbilgi.SetBILGISAYARID("PC-NOTICES-E2E");
        // A customer number above zero shows that the demo customer was found and copied in.
        ASSERT_GT(form->sbilgi.CARINO(), 0);
        content = form->findChild<notices::StartContent*>();
        ASSERT_NE(content, nullptr);
    }
    // The form is destroyed before the server process is stopped, and the folder goes last, once
    // neither of them uses the database file.
    void TearDown() override {
        form.reset();
        server_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path db() const { return dir_ / "k.db"; }

    // The outbox rows the server stored: kind, subject, body.
    std::vector<std::array<std::string, 3>> outbox() const {
        std::vector<std::array<std::string, 3>> rows;
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(db().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT kind, subject, body FROM outbox ORDER BY rowid", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::array<std::string, 3> r;
            for (int i = 0; i < 3; ++i) {
                const auto* t = sqlite3_column_text(st, i);
                r[std::size_t(i)] = t ? reinterpret_cast<const char*>(t) : "";
            }
            rows.push_back(r);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return rows;
    }

    // The tests read the messages shown to the user from this object.
    testing_support::ScopedFakeServices fake;
    std::unique_ptr<TForm1> form;
    notices::StartContent* content = nullptr;

private:
    std::filesystem::path dir_;
    std::unique_ptr<ServerProcess> server_;
};

// runModal is replaced, so the test drives the opening advertisement window instead of a modal
// loop. It records the first two advertisements' titles with their "n / total" counters, steps on
// with Button2Click and Button1Click, and finally clicks the picture of a "#KAMPANYA#"
// advertisement, which must leave the campaign tab in front.
TEST_F(NoticesEndToEnd, StartUpShowsEveryPromotionalAreaAndTheOpeningAdvertisement) {
    form->resize(1366, 768);
    form->show();
    QStringList seen;
    content->runModal = [&](QDialog& d) {
        auto& reklam = dynamic_cast<notices::Tacilisreklam&>(d);
        reklam.show();
        EXPECT_TRUE(waitFor([&] { return !reklam.loading(); }));
        seen << reklam.Label1->text() + " " + reklam.Label2->text();
        reklam.grab().save(shot("advertisement"));
        reklam.Button2Click();
        EXPECT_TRUE(waitFor([&] { return !reklam.loading(); }));
        seen << reklam.Label1->text() + " " + reklam.Label2->text();
        reklam.Button1Click();
        EXPECT_TRUE(waitFor([&] { return !reklam.loading(); }));
        reklam.cxImage1Click();  // "#KAMPANYA#": OK
        return reklam.result();
    };
    // The spy is created before the start, so a finish signal that arrives early is still counted.
    QSignalSpy finished(form.get(), &TForm1::startContentFinished);
    form->startStartContent();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    // One more pass lets updates queued after the finish signal reach the widgets before they are
    // checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(seen, (QStringList{u("Bahar Kampanyası 1 / 3"), u("Yeni Ürünler 2 / 3")}));
    EXPECT_EQ(form->sPageControl1->currentWidget(), form->skampanyali);
    EXPECT_FALSE(form->kayanyazi->plainText().trimmed().isEmpty());
    ASSERT_NE(form->RxGIFAnimator1->movie(), nullptr);
    EXPECT_GT(form->RxGIFAnimator1->movie()->frameCount(), 1);
    EXPECT_EQ(form->RxGIFAnimator2->height(), 60);
    EXPECT_EQ(form->bottomStrip->height(), 100);
    // The announcements tab's number follows the opening-advertisement count: three demo
    // advertisements ("1 / 3" above) give "3=Duyurular".
    EXPECT_EQ(form->pageCaption("sTabSheetduyuru"), u("3=Duyurular"));
    EXPECT_TRUE(form->pageCaption("ssepet").endsWith(u("=Sepet")));
    EXPECT_TRUE(form->pageCaption("sTabbakiyeler").endsWith(u("=Bakiyeler")));
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join("|").toStdString();
    // With every area filled the window still fits the screen.
    EXPECT_LE(form->minimumSizeHint().height(), 768);
    EXPECT_LE(form->minimumSizeHint().width(), 1366);

    // The announcements page, shown after the start.
    auto* duyurular = form->findChild<notices::DuyuruPage*>();
    ASSERT_NE(duyurular, nullptr);
    // Showing the tab loads the announcements; the wait ends only when loading is over and rows
    // have arrived, and the demo data has four of them.
    form->showPage("sTabSheetduyuru");
    ASSERT_TRUE(waitFor([&] { return !duyurular->loading() && duyurular->duyuru.rowCount() > 0; }));
    EXPECT_EQ(duyurular->duyuru.rowCount(), 4u);
    QTest::qWait(2500);  // the bands scroll in from the right
    form->grab().save(shot("main"));
}

TEST_F(NoticesEndToEnd, ATwoLetterTargetEndsInTheSearchWarning) {
    form->show();
    // A two-letter target is rejected. The text stays in the search field, exactly one warning is
    // shown, and the stock list page is the one in front.
    notices::AramaUygula(form->context, u("AB"));
    EXPECT_EQ(form->araedit->text(), u("AB"));
    EXPECT_EQ(fake->messageTexts(), QStringList{u("Lütfen en az 3 harf giriniz !")});
    EXPECT_EQ(form->sPageControl1->currentWidget(), form->sstoklistesi);
}

// Each window lives in its own block, so it is destroyed before the results are checked. The
// message window waits for sending to end before leaving the block.
TEST_F(NoticesEndToEnd, MessageAndRequestReachTheServer) {
    {
        notices::Tmailform w(form.get(), form->bagc, form->sbilgi);
        w.show();
        w.baslik->setText(u("Sipariş"));
        w.konu->setPlainText(u("Merhaba\nSipariş durumu"));
        w.grab().save(shot("mailform"));
        w.Button2->click();
        ASSERT_TRUE(waitFor([&] { return !w.sending(); }));
    }
    EXPECT_EQ(fake->messageTexts(), QStringList{u("Mail Gönderildi !")});
    {
        notices::Tkullanicikayit w(form.get(), form->bagc, form->sbilgi);
        w.show();
        // The request window opens with its address field already filled from the customer record
        // it was given.
        EXPECT_FALSE(w.adres1->text().isEmpty());
        w.yetkili->setText(u("Ahmet"));
        w.sifre->setText(u("YENI1"));
        w.mail->setText(u("a@b.com"));
        w.grab().save(shot("request"));
        w.Button2->click();
    }
    // The server stores the two sends in order: the message first, then the password request.
    const auto rows = outbox();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "message");
    EXPECT_EQ(rows[0][1], "Sipariş");
    // The two body lines are stored joined by a comma, with the second in escaped quotes:
    // "Merhaba\nSipariş durumu" becomes the text Merhaba,\"Sipariş durumu\" in the stored body.
    EXPECT_NE(rows[0][2].find("Merhaba,\\\"Sipariş durumu\\\""), std::string::npos) << rows[0][2];
    EXPECT_EQ(rows[1][0], "password-request");
    EXPECT_EQ(rows[1][1], "Şifre Değiştirme İsteği");
    EXPECT_NE(rows[1][2].find("YENI1"), std::string::npos);
}

}  // namespace
