// The customer picker against the real server (a sales representative and a sales manager) and,
// for answers demo data cannot give, against a scripted server.

#include <QAction>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <set>

#include "../login/WhenModal.h"
#include "StaffFixture.h"
#include "account/InstallStaff.h"
#include "account/StaffRules.h"
#include "account/Ttarihsec.h"
#include "account/Tseccari.h"
#include "grid/DataGrid.h"
#include "grid/GridParts.h"
#include "session/MainContext.h"

namespace {

using account::Tseccari;
using namespace staff_test;

// The picker is connected to the fixture's server connection and session record. Reports are saved
// into a temporary folder, which is removed when the fixture ends.
class Picker : public StaffServer {
protected:
    void SetUp() override {
        StaffServer::SetUp();
        ASSERT_TRUE(docs.isValid());
        picker.bag = &bagc;
        picker.bilgim = &sbilgi;
        picker.raporKlasoru = docs.path();
    }
    // rowOf moves the CARILER cursor through the rows and returns the first row whose CARIKOD
    // matches exactly, or -1. The cursor is left on the matching row or on the last row.
    int rowOf(const QString& carikod) {
        for (int r = 0; r < int(picker.CARILER.rowCount()); ++r) {
            picker.CARILER.setRecNo(std::size_t(r));
            if (QString::fromStdString(picker.CARILER.asString("CARIKOD")) == carikod) return r;
        }
        return -1;
    }

    QTemporaryDir docs;
    Tseccari picker;
};

TEST_F(Picker, EveryControlAKeyboardReachesHasAnAccessibleName) {
    picker.show();
    testing_support::expectReachableControlsNamed(picker);
}

// Before any search CARILER is empty, so column widths come from the captions alone. Each visible
// section must be at least as wide as its caption.
TEST_F(Picker, BeforeTheFirstSearchEveryColumnShowsItsWholeCaption) {
    picker.show();
    QCoreApplication::processEvents();
    auto* header = static_cast<grid::GridHeader*>(picker.cxGrid1->view()->horizontalHeader());
    ASSERT_EQ(picker.CARILER.rowCount(), 0u);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        EXPECT_GE(header->sectionSize(i), header->captionWidth(i))
            << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
    }
}

// The button texts are compared with counts fetched directly from the server for the same session.
TEST_F(Picker, CountersShowWhatTheServerCountsForTheUser) {
    logInAs("PERSONEL");
    picker.SepetSayisiYaz();
    picker.TusSonuclari();
    const int inCart = call([&](auto& p) { return p.SepetSayisi(session()); });
    const TTusSonuclari counts = call([&](auto& p) { return *p.TusSonuclariVer(session()); });
    EXPECT_EQ(picker.sepettus->text(), account::sepetButonYazisi(inCart));
    EXPECT_EQ(picker.alinditus->text(), QString::number(counts.Alindi()));
    EXPECT_EQ(picker.onaylanditus->text(), QString::number(counts.Onaylandi()));
    EXPECT_EQ(picker.goruldutus->text(), QString::number(counts.Goruldu()));
    EXPECT_EQ(picker.parcalihazirlandi->text(), QString::number(counts.ParcaliHazirlandi()));
    EXPECT_EQ(picker.hazirlanditus->text(), QString::number(counts.Hazirlandi()));
    EXPECT_EQ(picker.sevktus->text(), QString::number(counts.SevkEdildi()));
    // The count is also what a screen reader hears.
    EXPECT_TRUE(picker.alinditus->accessibleName().endsWith(": " + QString::number(counts.Alindi())));
    EXPECT_EQ(picker.sepettus->toolTip(), u("Sipariş sepetinde \nstok olan carileri listeler."));

    // The cart button lists as many customers as it counts.
    picker.sepettus->click();
    EXPECT_EQ(int(picker.CARILER.rowCount()), inCart);
    EXPECT_TRUE(fake->messages.empty() && fake->plainErrors.isEmpty()) << fake->plainErrors.join('|').toStdString();
}

// With scripted zero counts the cart button is cleared, and the "9" set on it first has to go,
// while every status button shows "0".
TEST_F(Picker, ZeroCountsLeaveTheCartButtonBlankAndShowZeroElsewhere) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    scripted.dispatcher.on("TServerMethods1.SepetSayisi", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(c, wire::Value::int32(0));
    });
    scripted.dispatcher.on("TServerMethods1.TusSonuclariVer", [](const wire::Call& c) {
        TTusSonuclari zero;
        return testing_support::ScriptedDispatcher::reply(c, wire::Value::object(zero.toJson()));
    });
    picker.sepettus->setText("9");
    picker.SepetSayisiYaz();
    picker.TusSonuclari();
    EXPECT_EQ(picker.sepettus->text(), QString());
    for (QToolButton* b : {picker.alinditus, picker.onaylanditus, picker.goruldutus, picker.parcalihazirlandi,
                           picker.hazirlanditus, picker.sevktus})
        EXPECT_EQ(b->text(), QStringLiteral("0")) << b->objectName().toStdString();
}

TEST_F(Picker, SearchListsTheRepresentativesCustomersAndAManagerSeesMore) {
    logInAs("PERSONEL");
    // With an empty search box the list equals customers("") for this user, and the footer under
    // CARIKOD shows the row count.
    picker.sBitBtn2->click();  // empty search box: all of the user's customers
    const std::size_t own = picker.CARILER.rowCount();
    ASSERT_GT(own, 0u);
    EXPECT_EQ(own, customers("").rowCount());
    EXPECT_EQ(picker.cxGrid1->footerText("CARIKOD"), QString::number(own));
    // All rows have a single SATICISI value between them.
    std::set<QString> reps;
    for (picker.CARILER.first(); !picker.CARILER.eof(); picker.CARILER.next())
        reps.insert(QString::fromStdString(picker.CARILER.asString("SATICISI")));
    EXPECT_EQ(reps.size(), 1u) << "a representative sees only their own customers";
    // TLBAKIYE is visible by default. ADRES1 is hidden but still offered for the user to show.
    EXPECT_TRUE(picker.cxGrid1->isColumnVisible("TLBAKIYE"));
    EXPECT_FALSE(picker.cxGrid1->isColumnVisible("ADRES1"));
    EXPECT_TRUE(picker.cxGrid1->isColumnOffered("ADRES1"));

    // A search by a customer's code finds that customer, typed into the box and sent with Enter.
    picker.CARILER.setRecNo(own - 1);
    const QString code = QString::fromStdString(picker.CARILER.asString("CARIKOD"));
    // The code typed in lower case must still find the customer.
    picker.NEdit1->setText(code.toLower());  // a search in lower case finds it too
    QTest::keyClick(picker.NEdit1, Qt::Key_Return);
    ASSERT_GE(picker.CARILER.rowCount(), 1u);
    EXPECT_GE(rowOf(code), 0);
    // After the search the whole text in the box is selected.
    EXPECT_EQ(picker.NEdit1->selectedText(), picker.NEdit1->text());

    // The session record is cleared before logging in as the manager, so nothing from the
    // representative's login carries over.
    sbilgi = TSonucBilgisi();
    logInAs("MUDUR");
    picker.sBitBtn2->click();
    EXPECT_GT(picker.CARILER.rowCount(), own);
}

// CariAra gets the search text as its second parameter, trimmed and with the dotless i replaced.
// An empty box sends an empty string. Focus then goes to the first row.
TEST_F(Picker, TheSearchTextIsSentTrimmedWithDotlessIReplaced) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    scripted.dispatcher.on("TServerMethods1.CariAra", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(
            c, wire::Value::rowSet(customerRows({{5, "C5", "ISPARTA OTO", "A"}, {6, "C6", "KIRIKKALE OTO", "A"}})));
    });
    picker.NEdit1->setText(u("  ısparta "));
    picker.NEdit1Enter();
    picker.NEdit1->setText(QString());
    picker.sBitBtn2Click();
    const auto calls = scripted.callsOf("CariAra");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params[1].asText(), "isparta");
    EXPECT_EQ(calls[1].params[1].asText(), "");
    EXPECT_EQ(picker.CARILER.rowCount(), 2u);
    EXPECT_EQ(picker.cxGrid1->focusedRow(), 0);
}

TEST_F(Picker, TheDetailsPanelFollowsTheFocusedCustomer) {
    logInAs("MUDUR");
    picker.sBitBtn2->click();
    ASSERT_GE(picker.CARILER.rowCount(), 2u);
    // The comparison relies on customers("") giving the rows in the grid's order, so row 1 is the
    // same customer in both.
    const wire::Table all = customers("");
    ASSERT_TRUE(picker.cxGrid1->focusRow(1));
    EXPECT_FALSE(picker.GroupBox1->isHidden());
    const std::size_t r = 1;
    EXPECT_EQ(picker.detailValue(u("CariKod:"))->text().toStdString(), cellText(all, r, "CARIKOD"));
    EXPECT_EQ(picker.detailValue(u("Cari Adı:"))->text().toStdString(), cellText(all, r, "CARIADI"));
    // The address puts ADRES1 and ADRES2 on their own lines, followed by ILCE/IL.
    EXPECT_EQ(picker.detailValue(u("Adres:"))->text().toStdString(),
              cellText(all, r, "ADRES1") + "\n" + cellText(all, r, "ADRES2") + "\n" + cellText(all, r, "ILCE") + "/" +
                  cellText(all, r, "IL"));
    EXPECT_EQ(picker.detailValue(u("Vergi D.:"))->text().toStdString(),
              cellText(all, r, "VERGIDAIRESI") + "/" + cellText(all, r, "VERGINO"));
    const QString balance = picker.detailValue(u("Bakiye:"))->text();
    EXPECT_TRUE(balance.endsWith(" " + QString::fromStdString(cellText(all, r, "DURUM")))) << balance.toStdString();
    // Plain text shows the server's value as it is, without reading it as markup.
    EXPECT_EQ(picker.detailValue(u("Bakiye:"))->textFormat(), Qt::PlainText);
    // Each value is read with what it is.
    for (const char* what : {"CariKod", "Cari Adı", "Adres", "Vergi D.", "Bakiye"})
        testing_support::expectValueRead(picker.detailValue(u(what) + ':'), u(what));

    // A search that finds nobody hides the panel.
    picker.NEdit1->setText("ZZZZ-YOK-BOYLE-CARI");
    picker.NEdit1Enter();
    EXPECT_EQ(picker.CARILER.rowCount(), 0u);
    EXPECT_TRUE(picker.GroupBox1->isHidden());
}

// Accepting copies CARINO, CARIKOD and CARIADI of the focused row into the session record and
// accepts the dialog.
TEST_F(Picker, PickingChangesExactlyTheCustomerNumberCodeAndName) {
    logInAs("PERSONEL");
    picker.sBitBtn2->click();
    ASSERT_GE(picker.CARILER.rowCount(), 2u);
    const TSonucBilgisi before = sbilgi;
    ASSERT_TRUE(picker.cxGrid1->focusRow(1));
    const auto row = picker.cxGrid1->focusedValues();
    picker.Button1->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(sbilgi.CARINO(), row.asInteger("CARINO"));
    EXPECT_EQ(QString::fromStdString(sbilgi.carikod()), row.asString("CARIKOD"));
    EXPECT_EQ(QString::fromStdString(sbilgi.CariAdi()), row.asString("CARIADI"));
    EXPECT_NE(sbilgi.CARINO(), before.CARINO());
    // Everything else of the session record stays as it was.
    TSonucBilgisi rest = sbilgi;
    rest.SetCARINO(before.CARINO());
    rest.Setcarikod(before.carikod());
    rest.SetCariAdi(before.CariAdi());
    EXPECT_EQ(rest.toJson().dump(), before.toJson().dump());
}

// Rows whose CARINO is 0 or -4 are refused: the dialog result stays 0 and the session keeps
// customer 77 and its name.
TEST_F(Picker, ARowWithoutACustomerNumberCannotBePicked) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    scripted.dispatcher.on("TServerMethods1.CariAra", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(
            c, wire::Value::rowSet(customerRows({{0, "GENEL", "GENEL TOPLAM", "A"}, {-4, "X", "X", "A"}})));
    });
    sbilgi.SetCARINO(77);
    sbilgi.SetCariAdi("ESKI");
    picker.sBitBtn2Click();
    for (int r : {0, 1}) {
        ASSERT_TRUE(picker.cxGrid1->focusRow(r));
        picker.CariyiAta();
        EXPECT_EQ(picker.result(), 0);
    }
    EXPECT_EQ(sbilgi.CARINO(), 77);
    EXPECT_EQ(sbilgi.CariAdi(), "ESKI");
    // Nothing focused: nothing happens either.
    picker.CARILER.emptyDataSet();
    picker.CariyiAta();
    EXPECT_EQ(sbilgi.CARINO(), 77);
}

// With throwOnExit off, the fake only records the exit code. Cancel ends the program with code 0.
TEST_F(Picker, CancelEndsTheProgram) {
    fake->throwOnExit = false;
    picker.Button2->click();
    EXPECT_EQ(fake->exits, std::vector<int>{0});
}

// --- reports -------------------------------------------------------------------------------

TEST_F(Picker, TheCustomerSummaryReportIsSavedAndOpenedReplacingAnOlderFile) {
    logInAs("PERSONEL");
    picker.sBitBtn2->click();
    ASSERT_GE(picker.CARILER.rowCount(), 1u);
    const auto row = picker.cxGrid1->focusedValues();
    const int carino = int(row.asInteger("CARINO"));
    // The report path is built from the folder, report number 6 and the customer number. A file
    // already written there must be replaced by the new report.
    const QString file = account::raporDosyasi(docs.path(), 6, carino);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("eski rapor");
    }
    // whenModal works the next Ttarihsec dialog that opens modally. This report asks for a single
    // date, so the second picker is hidden.
    whenModal<account::Ttarihsec>([](account::Ttarihsec& d) {
        EXPECT_TRUE(d.DateTimePicker2->isHidden());
        d.DateTimePicker1->setDate(QDate::currentDate());
        d.Button1->click();
    });
    picker.C1->trigger();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file starts with %PDF and is opened through the services as a local-file URL.
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    ASSERT_EQ(fake->openedUrls.size(), 1u);
    EXPECT_EQ(fake->openedUrls[0], QUrl::fromLocalFile(file));
    EXPECT_TRUE(fake->messages.empty());
}

// Each report entry of the context menu asks the server for the report with its own numbers.
TEST_F(Picker, TheContextMenuReportsAskForTheirNumbersAndDates) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    scripted.dispatcher.on("TServerMethods1.CariAra", [](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(
            c, wire::Value::rowSet(customerRows({{123, "C123", "YILDIZ OTO", "AYŞE YILMAZ"}})));
    });
    // The reply announces the stream's exact size, so the whole report counts as received.
    const std::string pdf = "%PDF-1.4 test";
    scripted.dispatcher.on("TServerMethods1.RaporGetir", [pdf](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(c, wire::Value::stream(pdf), std::int64_t(pdf.size()));
    });
    sbilgi.SetCARINO(500);
    sbilgi.SetSirano(31);
    sbilgi.SetADI("PERSONEL");
    picker.sBitBtn2Click();
    // The file names follow raporno plus carino: 6+123 gives rapor129, 7+500 gives rapor507 and
    // 6+0 gives rapor6. C1 sends the row's customer and its last customerRows value. The sales
    // table sends the session's customer and both dates. The collective report sends customer 0,
    // with ADI as the text for MusteriTipi 1 and "." for 2.
    const QDate d1(2026, 11, 2), d2(2026, 12, 9);
    const struct {
        const char* name;
        int musteriTipi;
        bool twoDates;
        int raporno, carino;
        const char* metin;
        const char* file;
    } cases[] = {
        {"C1", 1, false, 6, 123, "AYŞE YILMAZ", "rapor129.pdf"},
        {"CariAlSatTablosuSatcl1", 1, true, 7, 500, "AYŞE YILMAZ", "rapor507.pdf"},  // the session's customer
        {"CariTopluAlacakVadeleri1", 1, false, 6, 0, "PERSONEL", "rapor6.pdf"},
        {"CariTopluAlacakVadeleri1", 2, false, 6, 0, ".", "rapor6.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sbilgi.SetMusteriTipi(c.musteriTipi);
        fake->openedUrls.clear();
        whenModal<account::Ttarihsec>([&](account::Ttarihsec& d) {
            EXPECT_EQ(d.DateTimePicker2->isHidden(), !c.twoDates);
            // The time of day differs from midnight, and the dates are still compared through
            // gunSayisi of the date alone.
            d.DateTimePicker1->setDateTime(QDateTime(d1, QTime(17, 45)));  // the time of day is not sent
            d.DateTimePicker2->setDateTime(QDateTime(d2, QTime(9, 0)));
            d.Button1->click();
        });
        picker.findChild<QAction*>(c.name)->trigger();
        const auto calls = scripted.callsOf("RaporGetir");
        ASSERT_FALSE(calls.empty());
        const auto& p = calls.back().params;
        // The parameters are raporno twice, Sirano, the customer number, the text, then the start
        // and end day numbers. A one-date report sends d1 as both.
        EXPECT_EQ(p[0].asInt32(), c.raporno);
        EXPECT_EQ(p[1].asInt32(), c.raporno);
        EXPECT_EQ(p[2].asInt32(), 31);
        EXPECT_EQ(p[3].asInt32(), c.carino);
        EXPECT_EQ(QString::fromStdString(p[4].asText()), u(c.metin));
        EXPECT_EQ(p[5].asDouble(), account::gunSayisi(d1));
        EXPECT_EQ(p[6].asDouble(), account::gunSayisi(c.twoDates ? d2 : d1));
        ASSERT_EQ(fake->openedUrls.size(), 1u);
        EXPECT_EQ(fake->openedUrls[0], QUrl::fromLocalFile(docs.filePath(c.file)));
        QFile f(docs.filePath(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), pdf);
    }
}

// Three failures are tried: a stream of 1500 bytes where 4096 were announced, a report announced
// as empty, and a server error. Each one must delete the older file, open nothing and show no
// message.
TEST_F(Picker, AnIncompleteOrFailedReportLeavesNoFileAndOpensNothing) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    const struct {
        const char* what;
        std::string bytes;
        std::int64_t announced;
        bool fails;
    } cases[] = {
        {"cut short", std::string(1500, 'x'), 4096, false},
        {"announced as empty", std::string(), 0, false},
        {"server error", std::string(), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scripted.dispatcher.on("TServerMethods1.RaporGetir", [&c](const wire::Call& call) {
            if (c.fails) return wire::Answer::failure("Rapor hazırlanamadı");
            return testing_support::ScriptedDispatcher::reply(call, wire::Value::stream(c.bytes), c.announced);
        });
        const QString file = account::raporDosyasi(docs.path(), 6, 123);
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("eski");
        old.close();
        // RaporAc is called directly with report 6 and customer 123, which is the same file the
        // older one was written to.
        picker.RaporAc(6, 123, "X", QDate(2026, 1, 1), QDate(2026, 1, 1));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(fake->openedUrls.empty());
        EXPECT_TRUE(fake->messages.empty());
    }
}

// --- from the main window's seam -----------------------------------------------------------

TEST_F(Picker, BalancesOpenForTheRowsCustomerThroughTheMainContext) {
    // cariSec opens the picker modally. B1 calls showBalancesOfCustomer with the picker window as
    // owner and the focused row's CARINO. Closing the picker makes cariSec return false, with the
    // session's customer unchanged and no exit.
    logInAs("MUDUR");
    session::MainContext ctx;
    ctx.bagc = &bagc;
    ctx.sbilgi = &sbilgi;
    std::vector<std::pair<QWidget*, int>> asked;
    ctx.showBalancesOfCustomer = [&](QWidget* owner, int carino) { asked.push_back({owner, carino}); };
    int wanted = 0;
    QWidget* pickerWindow = nullptr;
    whenModal<Tseccari>([&](Tseccari& w) {
        w.sBitBtn2->click();
        ASSERT_GE(w.CARILER.rowCount(), 3u);
        w.cxGrid1->focusRow(2);
        wanted = int(w.cxGrid1->focusedValues().asInteger("CARINO"));
        pickerWindow = &w;
        w.B1->trigger();
        // reject stands for the title-bar close. Unlike Cancel, the program does not exit.
        w.reject();  // the title-bar close
    });
    const int before = sbilgi.CARINO();
    EXPECT_FALSE(account::cariSec(ctx, nullptr));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, pickerWindow);
    EXPECT_EQ(asked[0].second, wanted);
    EXPECT_EQ(sbilgi.CARINO(), before);  // the balances do not change the session's customer
    EXPECT_TRUE(fake->exits.empty());
}

}  // namespace
