// The reports window against the real server, and with a scripted server for the exact dates sent
// and an empty report.

#include <QDateTimeEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <map>

#include "StaffFixture.h"
#include "account/InstallStaff.h"
#include "account/StaffRules.h"
#include "account/Traporform.h"
#include "grid/DataGrid.h"
#include "session/MainContext.h"
#include "session/ModalRunner.h"

namespace {

using account::Traporform;
using namespace staff_test;

// Fixture for the reports form. Each test picks its user first and then calls open(), so the
// connection the form clones carries that user's credentials.
class Reports : public StaffServer {
protected:
    // The form gets its own clone of bagc. A later login changes bagc but does not reach the form
    // until the test clones again, as the representative step below does. The form keeps a pointer
    // to the fixture's sbilgi, so a reassigned session is seen through it.
    void open() {
        form = std::make_unique<Traporform>();
        form->bag = bagc.clone();
        form->sbilgi = &sbilgi;
        form->resize(1366, 768);
    }
    // Both date edits are set before the click because the load started by Button1 reads them at
    // that moment.
    void showPeriod(const QDate& from, const QDate& to) {
        form->tarih1->setDate(from);
        form->tarih2->setDate(to);
        form->Button1->click();
    }
    std::unique_ptr<Traporform> form;
};

// A fresh form shows the fake clock's date in both date edits, not the wall clock's date. The
// order page is current and both grids are empty, so nothing loads until Button1 is clicked.
TEST_F(Reports, OpensWithTodayOnBothDatesAndEmptyPages) {
    open();
    EXPECT_EQ(form->tarih1->date(), fake->clock.date());
    EXPECT_EQ(form->tarih2->date(), fake->clock.date());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tabsiparis);
    EXPECT_EQ(form->cxGrid1->rowCount(), 0);
    EXPECT_EQ(form->cxGrid2->rowCount(), 0);
}

// The scripted modal runner records the dialog's geometry and state when it is run, then rejects
// it, so no real event loop runs. The geometry must equal the available area of the owner's
// screen, and the maximized flag must also be set.
TEST_F(Reports, TheMenuOpensItAtTheScreensSizeEvenWithoutAWindowManager) {
    QWidget owner;
    session::MainContext ctx;
    ctx.window = &owner;
    ctx.bagc = &bagc;
    ctx.sbilgi = &sbilgi;
    QRect geometry;
    Qt::WindowStates state;
    session::ScopedModalRunner runner([&](QDialog& d) {
        geometry = d.geometry();  // what a window system that ignores "maximized" shows
        state = d.windowState();
        return int(QDialog::Rejected);
    });
    account::raporlariAc(ctx);
    // owner.screen() can be null, so this assert stops the next line from dereferencing it.
    ASSERT_NE(owner.screen(), nullptr);
    EXPECT_EQ(geometry, owner.screen()->availableGeometry());
    EXPECT_TRUE(state.testFlag(Qt::WindowMaximized));
}

TEST_F(Reports, EveryControlAKeyboardReachesHasAnAccessibleName) {
    open();
    form->show();
    testing_support::expectReachableControlsNamed(*form);
}

// The period runs from a date long before the demo data up to tomorrow, so every demo order falls
// inside it. plainErrors collects any error the fake services caught during the load.
TEST_F(Reports, OrdersAreGroupedBySalespersonWithCollapsedGroupsAndTheirTotals) {
    logInAs("MUDUR");
    open();
    showPeriod(QDate(2000, 1, 1), QDate::currentDate().addDays(1));
    ASSERT_TRUE(fake->plainErrors.isEmpty()) << fake->plainErrors.join('|').toStdString();
    const std::size_t rows = form->siparis.rowCount();
    ASSERT_GT(rows, 0u);
    // Every group collapsed after the load (read before the table's cursor moves: moving it
    // focuses its row and opens that row's group).
    ASSERT_GE(form->cxGrid1->groupCount(), 2);
    for (int g = 0; g < form->cxGrid1->groupCount(); ++g) EXPECT_FALSE(form->cxGrid1->isGroupExpanded(g)) << g;

    // What each salesperson's group must show, from the rows themselves.
    std::map<QString, std::pair<double, int>> expected;
    double total = 0;
    for (form->siparis.first(); !form->siparis.eof(); form->siparis.next()) {
        auto& e = expected[QString::fromStdString(form->siparis.asString("SATICIADI"))];
        e.first += form->siparis.asFloat("TUTAR");
        e.second += 1;
        total += form->siparis.asFloat("TUTAR");
    }
    ASSERT_GE(expected.size(), 2u) << "the manager sees the orders of more than one salesperson";
    ASSERT_EQ(form->cxGrid1->groupCount(), int(expected.size()));
    // previous starts empty, so the first key only needs to be non-empty. A strictly ascending
    // order also rules out a salesperson appearing in two groups.
    QString previous;
    for (int g = 0; g < form->cxGrid1->groupCount(); ++g) {
        const QString key = form->cxGrid1->groupKey(g);
        SCOPED_TRACE(key.toStdString());
        EXPECT_LT(previous, key) << "groups in ascending order";
        previous = key;
        ASSERT_TRUE(expected.count(key));
        // value_or(-1) makes a missing footer fail against any real sum. The 0.005 tolerance is
        // half of the last digit of the two-decimal display format.
        EXPECT_NEAR(form->cxGrid1->groupFooterValue(g, "TUTAR").value_or(-1), expected[key].first, 0.005);
        // The TARIH footer holds a row count, not a sum of dates.
        EXPECT_EQ(form->cxGrid1->groupFooterValue(g, "TARIH").value_or(-1), expected[key].second);
    }
    EXPECT_NEAR(form->cxGrid1->footerValue("TUTAR").value_or(-1), total, 0.005);
    EXPECT_EQ(form->cxGrid1->footerValue("TARIH").value_or(-1), double(rows));
    // SATICIADI is hidden because the rows are grouped on it. IDNO is hidden too, yet it stays
    // offered to the user.
    EXPECT_FALSE(form->cxGrid1->isColumnVisible("SATICIADI"));
    EXPECT_FALSE(form->cxGrid1->isColumnVisible("IDNO"));
    EXPECT_TRUE(form->cxGrid1->isColumnOffered("IDNO"));
    EXPECT_EQ(form->siparis.field(std::size_t(form->siparis.fieldIndex("TUTAR"))).displayFormat, "#,###,##0.00");

    // The same period again gives the same rows, not twice as many.
    form->cxGrid1->expandAll();
    form->Button1->click();
    EXPECT_EQ(form->siparis.rowCount(), rows);
    EXPECT_EQ(form->cxGrid1->groupCount(), int(expected.size()));
    for (int g = 0; g < form->cxGrid1->groupCount(); ++g) EXPECT_FALSE(form->cxGrid1->isGroupExpanded(g));

    // A representative sees only their own orders.
    sbilgi = TSonucBilgisi();
    logInAs("PERSONEL");
    form->bag = bagc.clone();  // the server answers for the connection's user
    form->Button1->click();
    // Fewer rows and at most one group mean that only the representative's own orders came back.
    EXPECT_LT(form->siparis.rowCount(), rows);
    EXPECT_LE(form->cxGrid1->groupCount(), 1);
}

// With the stock page current before the click, only stok loads and siparis stays empty. Each of
// the four numeric footers must equal the sum of its column over all rows.
TEST_F(Reports, StockSoldCarriesItsSumsAndSwitchingPagesLoadsNothing) {
    logInAs("MUDUR");
    open();
    form->PageControl1->setCurrentWidget(form->tabstok);
    showPeriod(QDate(2000, 1, 1), QDate::currentDate().addDays(1));
    ASSERT_GT(form->stok.rowCount(), 0u);
    EXPECT_EQ(form->siparis.rowCount(), 0u) << "only the active page loads";
    for (const char* f : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}) {
        double sum = 0;
        for (form->stok.first(); !form->stok.eof(); form->stok.next()) sum += form->stok.asFloat(f);
        EXPECT_NEAR(form->cxGrid2->footerValue(f).value_or(-1), sum, 0.005) << f;
    }
    const std::size_t rows = form->stok.rowCount();
    // Switching away and back must not trigger a load, so the row count stays the same.
    form->PageControl1->setCurrentWidget(form->tabsiparis);
    form->PageControl1->setCurrentWidget(form->tabstok);
    EXPECT_EQ(form->stok.rowCount(), rows);
}

// The scripted server answers the order report with an empty row set. Its three columns are the
// ones the grid groups and sums on.
TEST_F(Reports, DatesAreSentAsWholeDaysAndAnEmptyReportShowsZeroFooters) {
    ScriptedServer scripted;
    scripted.connect(bagc);
    wire::Table empty;
    for (const char* f : {"SATICIADI", "TARIH", "TUTAR"})
        empty.columns.push_back({f, std::string(f) == "SATICIADI" ? wire::FieldType::Text : wire::FieldType::Float, 0});
    scripted.dispatcher.on("TServerMethods1.RaporAlinanSiparisler", [empty](const wire::Call& c) {
        return testing_support::ScriptedDispatcher::reply(c, wire::Value::rowSet(empty));
    });
    open();
    // Both times are away from midnight. The parameters checked below must still be the whole-day
    // numbers of the dates alone, so the time of day is dropped.
    form->tarih1->setDateTime(QDateTime(QDate(2026, 12, 11), QTime(23, 59)));
    form->tarih2->setDateTime(QDateTime(QDate(2026, 11, 1), QTime(8, 30)));  // not checked against the first
    form->Button1->click();
    const auto calls = scripted.callsOf("RaporAlinanSiparisler");
    ASSERT_EQ(calls.size(), 1u);
    // params[0] is not checked here. params[1] and params[2] carry the two dates as doubles, in
    // the order of the edits.
    EXPECT_EQ(calls[0].params[1].asDouble(), account::gunSayisi(QDate(2026, 12, 11)));
    EXPECT_EQ(calls[0].params[2].asDouble(), account::gunSayisi(QDate(2026, 11, 1)));
    EXPECT_EQ(form->cxGrid1->rowCount(), 0);
    // An empty report must give footers of 0. A missing footer would give -1 here and fail.
    EXPECT_EQ(form->cxGrid1->footerValue("TUTAR").value_or(-1), 0.0);
    EXPECT_EQ(form->cxGrid1->footerValue("TARIH").value_or(-1), 0.0);
}

// A good load comes first. The form's connection is then pointed at a scripted server that is
// destroyed when the block ends, which leaves its port closed.
TEST_F(Reports, AnUnreachableServerKeepsThePreviousReport) {
    logInAs("MUDUR");
    open();
    showPeriod(QDate(2000, 1, 1), QDate::currentDate().addDays(1));
    const std::size_t rows = form->siparis.rowCount();
    ASSERT_GT(rows, 0u);
    {
        // A port nobody listens on any more.
        auto dead = std::make_unique<ScriptedServer>();
        // Only the form's own connection is repointed. bagc still points at the suite's server.
        dead->connect(*form->bag);
    }
    form->cxGrid1->expandAll();
    form->Button1->click();
    EXPECT_EQ(form->siparis.rowCount(), rows);
    // The failed load leaves the earlier rows in place. The fake message boxes record the retry
    // attempts.
    EXPECT_FALSE(fake->plainBoxes.isEmpty()) << "the retry shows its attempts";
}

}  // namespace
