/*
 * Checks the main window that TForm1 builds: its tab pages, captions, icons and busy indicators,
 * the session record and settings filled at construction, and the MainContext that hands the
 * window's parts to other code. It also covers the general menu, the close question, focus order,
 * accessible names and how the header labels share room with the banner. Each test builds its own
 * TForm1. Tests that ask questions or open addresses install ScopedFakeServices before the form,
 * so queued answers drive the dialogs and the fake records messages, exits and opened URLs.
 * Geometry and focus are read only after the window is shown and events are processed.
 */
#include <QLabel>
#include <QAccessible>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include "FakeServices.h"
#include "app/TForm1.h"
#include "platform/Identity.h"
#include "session/Endpoints.h"
#include "platform/Text.h"

namespace {

using testing_support::ScopedFakeServices;

using platform::u;

// The names are compared in order, and the loop then uses each name's position as a tab index, so
// the icon and size checks only line up if pageNames follows the tab bar's order.
TEST(TForm1, PagesInTabOrderWithCaptionsAndIndicators) {
    TForm1 form;
    const QStringList names = {"sstoklistesi", "ssepet",          "sonceki",       "sccariekstre", "syeniler",
                               "skampanyali",  "sTabSheetduyuru", "sTabbakiyeler", "ss"};
    const QStringList captions = {u("Stok Listesi"), u("Sepet"), u("Önceki Siparişler"), u("Cari Ekstre"),
                                  u("Yeni Stoklar"), u("Kampanyalı Stoklar"), u("Duyurular"), u("Bakiyeler"),
                                  u("Sanal Pos")};
    EXPECT_EQ(form.pageNames(), names);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(form.pageCaption(names[i]), captions[i]);
        EXPECT_FALSE(form.sPageControl1->tabIcon(i).isNull()) << names[i].toStdString();
        // Every tab has the same fixed 120 x 45 size, whatever the length of its caption.
        EXPECT_EQ(form.sPageControl1->tabBar()->tabRect(i).size(), QSize(120, 45));
    }
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.sstoklistesi);
    EXPECT_EQ(form.page(QStringLiteral("ssepet")), form.ssepet);
    // An unknown page name yields nullptr rather than any page.
    EXPECT_EQ(form.page(QStringLiteral("yok")), nullptr);

    // Only seven of the nine pages have a busy indicator here; each exists, starts hidden and is
    // 28 x 27.
    for (const char* name : {"gifstokara", "gifsepet", "gifoncekiler", "gifekstre", "gifyeniler", "gifkampanyali",
                             "gifduyuru"}) {
        BusyIndicator* b = form.busyIndicator(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isHidden()) << name;
        EXPECT_EQ(b->size(), QSize(28, 27));
    }
    // The table names are looked up exactly as written, in the mixed case used here.
    for (const char* name : {"stok", "sepet", "ONCEKILER", "EKSTRE", "YENILER", "kampstok"})
        EXPECT_NE(form.table(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(form.musteritus->isHidden());
    // The second animator is expected to take no vertical space at all.
    EXPECT_EQ(form.RxGIFAnimator2->height(), 0);
}

// Constructing the form is enough to set the titles, the session record and the connection's
// parameters, before any login.
TEST(TForm1, StartFillsTheSessionRecordAndCaptions) {
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), u("Korvel Otomotiv B2B Programı"));
    EXPECT_EQ(QApplication::applicationName(), u("Korvel Otomotiv B2B"));
    EXPECT_EQ(form._acilisadet, 0);
    // The computer id, computer name and user are compared against the platform helpers, so the
    // test does not depend on the machine it runs on.
    EXPECT_EQ(form.sbilgi.BILGISAYARID(), platform::BilgisayarIdBul());
    EXPECT_EQ(form.sbilgi.BilgiSayarAdi(), platform::BilgisayarAdiAl());
    EXPECT_EQ(form.sbilgi.BilgisayarKullanici(), platform::KullaniciAdiAl());
    EXPECT_FALSE(form.sbilgi.Icip().empty());
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 1);  // the rest keeps its defaults until the login
    EXPECT_EQ(form.websitesi1->text(), QString::fromUtf8(endpoints::kCompanyWeb));
    // The connection already carries Port 9090 right after construction.
    EXPECT_EQ(form.bagc.param(QStringLiteral("Port")), QStringLiteral("9090"));
}

// The context holds pointers to the form's members and callbacks into it, so code given only the
// context reaches the same objects the form owns.
TEST(TForm1, SharedContextReachesTheWindowsParts) {
    TForm1 form;
    const session::MainContext& c = form.context;
    EXPECT_EQ(c.window, &form);
    EXPECT_EQ(c.sbilgi, &form.sbilgi);
    EXPECT_EQ(c.bagc, &form.bagc);
    EXPECT_EQ(c.table(QStringLiteral("sepet")), &form.sepet);
    EXPECT_EQ(c.page(QStringLiteral("sccariekstre")), form.sccariekstre);
    EXPECT_EQ(c.busyIndicator(QStringLiteral("gifduyuru")), form.gifduyuru);
    EXPECT_EQ(c.searchBox(), form.araedit);
    // A caption set through the context is stored verbatim, count prefix included, and reading it
    // back through the form proves both refer to the same tab.
    c.setPageCaption(QStringLiteral("sTabSheetduyuru"), QStringLiteral("2=Duyurular"));
    EXPECT_EQ(form.pageCaption(QStringLiteral("sTabSheetduyuru")), QStringLiteral("2=Duyurular"));
}

// Separators are skipped, so only the order of the named actions is pinned, not where separators
// fall.
TEST(TForm1, GeneralMenuInOrderWithReportsHidden) {
    TForm1 form;
    QStringList entries;
    for (QAction* a : form.Genelmenu->actions())
        if (!a->isSeparator()) entries << a->objectName();
    EXPECT_EQ(entries, (QStringList{"M1", "N4", "websitesi1", "G1", "R1"}));
    EXPECT_EQ(form.M1->text(), u("Mail Gönder"));
    EXPECT_EQ(form.N4->text(), u("Şifre Değiştirme İsteği"));
    EXPECT_EQ(form.G1->text(), u("Çıkış"));
    EXPECT_EQ(form.R1->text(), u("Raporlar"));
    // The last entry stays in the menu but is not visible.
    EXPECT_FALSE(form.R1->isVisible());
    // The menu button opens Genelmenu as its drop-down.
    EXPECT_EQ(form.Button3->menu(), form.Genelmenu);
}

// Two answers are queued, one per question: mrNo for the menu-triggered close and mrCancel for the
// direct close() further down.
TEST(TForm1, CloseQuestionNoKeepsTheWindowOpen) {
    ScopedFakeServices fake;
    fake->answers = {platform::mrNo, platform::mrCancel};
    TForm1 form;
    // The window must be shown so that isVisible can prove the close was refused.
    form.show();
    // The search text is set so the final check can show that a refused close leaves the form's
    // state untouched.
    form.araedit->setText(QStringLiteral("FİLTRE"));
    form.G1->trigger();  // "Çıkış" closes the window, which asks first
    EXPECT_TRUE(form.isVisible());
    // Exactly one question follows the menu close, and no second prompt appears.
    ASSERT_EQ(fake->messages.size(), 1u);
    const platform::MessageRequest& asked = fake->messages[0];
    EXPECT_EQ(asked.text, u("Programdan Çıkmak İstiyor musunuz ?"));
    EXPECT_EQ(asked.kind, platform::MsgKind::Confirmation);
    EXPECT_EQ(asked.buttons, platform::kYesNo);
    // Yes is the question's default button.
    EXPECT_EQ(asked.first, platform::MsgButton::Yes);
    // Closing the question without an answer keeps the window as well.
    EXPECT_FALSE(form.close());
    // The mrCancel answer keeps the window open just like mrNo does, and no exit is recorded.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(fake->exits.empty());
    EXPECT_EQ(form.araedit->text(), QStringLiteral("FİLTRE"));
}

// With mrYes, ending the process reaches the test as a ProcessExit exception that carries the exit
// code, and the fake also records that code in exits.
TEST(TForm1, CloseQuestionYesEndsTheProcessWithZero) {
    ScopedFakeServices fake;
    fake->answers = {platform::mrYes};
    TForm1 form;
    try {
        // FormCloseQuery is called directly, so the exception lands in this try block.
        form.FormCloseQuery();
        // This line is reached only if no exception was thrown.
        ADD_FAILURE() << "the process should have ended";
    } catch (const platform::ProcessExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(fake->exits, std::vector<int>{0});
}

TEST(TForm1, WebsiteEntryOpensTheAddressAndFocusesTheSearch) {
    ScopedFakeServices fake;
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.araedit->setText(QStringLiteral("BALATA"));
    // Focus is moved away first, so araedit having focus afterwards is caused by the menu action.
    form.SpeedButton2->setFocus();
    form.websitesi1->trigger();
    ASSERT_EQ(fake->openedUrls.size(), 1u);
    EXPECT_EQ(fake->openedUrls[0], QUrl(QString::fromUtf8(endpoints::kCompanyWeb)));
    // After the address opens, the search box's whole text is selected, so the next keystrokes
    // replace it.
    EXPECT_EQ(form.araedit->selectedText(), QStringLiteral("BALATA"));
    EXPECT_TRUE(form.araedit->hasFocus());
}

// AnaBilgiAl copies the session record into the header labels. The seller line is built as name, "
// Telefonu: ", phone, " email: ", mail.
TEST(TForm1, HeaderShowsTheSessionRecord) {
    TForm1 form;
    form.sbilgi.SetADI("AHMET");
    form.sbilgi.SetCariAdi("YILMAZ OTO");
    form.sbilgi.SetSaticiAdi("Mehmet Kaya");
    form.sbilgi.SetSaticiTelefon("0555 111 22 33");
    form.sbilgi.SetSaticiMail("mehmet@korvel.example");
    form.AnaBilgiAl();
    EXPECT_EQ(form.kullanicilbl->text(), QStringLiteral("AHMET"));
    EXPECT_EQ(form.cariadilbl->text(), QStringLiteral("YILMAZ OTO"));
    EXPECT_EQ(form.saticilbl->text(), QStringLiteral("Mehmet Kaya Telefonu: 0555 111 22 33 email: mehmet@korvel.example"));
}

TEST(TForm1, SearchBoxHasTheFirstFocus) {
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    // The focus widget only counts once the window is active, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.araedit);
}

// Each key event carries text with Key_unknown, so only the text decides what is typed. Tracing
// the input: "i" becomes "I", "ş" becomes "S", "ı" becomes "I", "a" becomes "A" and "1" stays,
// giving "ISIA1".
TEST(TForm1, SearchBoxTurnsTypedLettersIntoPlainUpperCaseLatin) {
    TForm1 form;
    form.show();
    form.araedit->setFocus();
    for (const QString& ch : {u("i"), u("ş"), u("ı"), u("a"), u("1")})
        QTest::sendKeyEvent(QTest::Click, form.araedit, Qt::Key_unknown, ch, Qt::NoModifier);
    EXPECT_EQ(form.araedit->text(), u("ISIA1"));  // the stock search's key filter folds Turkish letters
    EXPECT_EQ(form.araedit->accessibleName(), u("Arama"));
}

// Widgets that never take focus, tab bars (whose tabs get names from the page control instead) and
// Qt's own "qt_" children are skipped. Value labels need a description instead of a name.
TEST(TForm1, EveryReachableControlHasAnAccessibleName) {
    TForm1 form;
    form.show();
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || qobject_cast<QTabBar*>(w)) continue;
        if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
        // A label showing a value is read by its text, with what it is as its description.
        if (auto* value = qobject_cast<QLabel*>(w)) {
            EXPECT_FALSE(value->accessibleDescription().isEmpty()) << value->objectName().toStdString();
            continue;
        }
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " "
                                                    << w->objectName().toStdString();
    }
    // The two tool buttons also carry the tooltips "Ara" and "Temizle".
    EXPECT_EQ(form.SpeedButton2->toolTip(), QStringLiteral("Ara"));
    EXPECT_EQ(form.SpeedButton1->toolTip(), QStringLiteral("Temizle"));
}

// At both widths, no header value may overlap the banner. Plain text makes "<b>PERSONEL</b>" show
// literally instead of as bold markup.
TEST(TForm1, HeaderValuesStayClearOfTheBannerOnANarrowWindow) {
    TForm1 form;
    form.kullanicilbl->setText(u("<b>PERSONEL</b>"));
    form.cariadilbl->setText(u("ÇOK UZUN ADLI BİR OTOMOTİV YEDEK PARÇA TİCARET LİMİTED ŞİRKETİ"));
    for (int width : {1100, 1366}) {
        form.resize(width, 700);
        form.show();
        // processEvents lets the layout apply the resize before any geometry is read.
        QCoreApplication::processEvents();
        // The banner and the labels are all mapped to form coordinates, so intersects compares
        // rectangles in one space.
        const QRect banner(form.RxGIFAnimator1->mapTo(&form, QPoint(0, 0)), form.RxGIFAnimator1->size());
        for (QLabel* value : {form.kullanicilbl, form.cariadilbl, form.saticilbl}) {
            const QRect r(value->mapTo(&form, QPoint(0, 0)), value->size());
            EXPECT_FALSE(r.intersects(banner)) << width << " " << value->objectName().toStdString();
            EXPECT_EQ(value->textFormat(), Qt::PlainText);
        }
    }
    // Screen readers read the value itself, described by what it is.
    QAccessibleInterface* firm = QAccessible::queryAccessibleInterface(form.cariadilbl);
    ASSERT_NE(firm, nullptr);
    // The accessible name follows the label's current text, while the fixed description "Firma"
    // says what the value is.
    EXPECT_EQ(firm->text(QAccessible::Name), form.cariadilbl->text());
    EXPECT_EQ(firm->text(QAccessible::Description), u("Firma"));
}

TEST(TForm1, TheBannerGivesWayBeforeTheHeaderValuesAreCut) {
    // The test screen is narrower than a laptop's: a line that fits beside the logo and the menu
    // button once the banner yields.
    TForm1 form;
    form.sbilgi.SetADI("ZEYNEP");
    form.sbilgi.SetCariAdi("AYDIN OTO");
    form.sbilgi.SetSaticiAdi("Ali");
    form.sbilgi.SetSaticiTelefon("0532");
    form.sbilgi.SetSaticiMail("a@k.tr");
    form.resize(1366, 768);
    form.show();
    // AnaBilgiAl runs after show, so the layout reacts to new text on a visible window.
    form.AnaBilgiAl();
    QCoreApplication::processEvents();
    for (QLabel* value : {form.kullanicilbl, form.cariadilbl, form.saticilbl}) {
        SCOPED_TRACE(value->objectName().toStdString());
        // Each label's content area is at least as wide as its full text in its own font, so
        // nothing is elided or clipped.
        EXPECT_GE(value->contentsRect().width(), value->fontMetrics().horizontalAdvance(value->text()));
    }
    // A longer line takes the banner's room, and the banner comes back when it is short again.
    const int banner = form.RxGIFAnimator1->width();
    form.sbilgi.SetSaticiMail("zeynepaydin@korvelotomotiv.com.tr");
    form.AnaBilgiAl();
    QCoreApplication::processEvents();
    EXPECT_LT(form.RxGIFAnimator1->width(), banner);
    form.sbilgi.SetSaticiMail("a@k.tr");
    form.AnaBilgiAl();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.RxGIFAnimator1->width(), banner);
}

TEST(TForm1, TabReachesTheMenuButton) {
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.araedit->setFocus();
    bool reached = false;
    // Tab is sent to whichever widget has focus, for at most 100 steps, so a focus cycle that
    // skips Button3 fails instead of looping forever.
    for (int i = 0; i < 100 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == form.Button3;
    }
    EXPECT_TRUE(reached);
}

TEST(TForm1, PageCaptionWithCountKeepsAReadableName) {
    TForm1 form;
    // The caption is in the count=title form: "3=Sepet" has count 3 and title Sepet.
    form.setPageCaption(QStringLiteral("ssepet"), QStringLiteral("3=Sepet"));
    const int i = form.pageIndex(QStringLiteral("ssepet"));
    EXPECT_EQ(form.sPageControl1->tabText(i), QStringLiteral("3=Sepet"));
    // The visible tab text stays raw, while the accessible name is rebuilt as title plus count in
    // parentheses, "Sepet (3)".
    EXPECT_EQ(form.sPageControl1->tabBar()->accessibleTabName(i), QStringLiteral("Sepet (3)"));
}

}  // namespace
