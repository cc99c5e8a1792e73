// The "Cari Ekstre" page against the fake account server: loading on show, the running balance
// over what the server sent, the failure path, and opening a movement's details.

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "StatementFixture.h"

namespace statement_test {
namespace {

// Reads a cell as a floating value, so that balances and amounts can be compared with
// EXPECT_DOUBLE_EQ.
double number(const data::MemTable& t, std::size_t row, const char* field) {
    return data::cellToFloat(t.cell(row, field));
}
// Reads a cell as text; the tests use it for the one-letter D marker.
std::string text(const data::MemTable& t, std::size_t row, const char* field) {
    return data::cellToString(t.cell(row, field));
}

// The server, page, ekstre table, statement form, fake message sink, opened-document record and
// showPage used below all come from StatementFixture.
class StatementPage : public StatementFixture {
protected:
    // The lines are set under the server's mutex, which guards the data the tests change between
    // actions. A debit of 100 followed by credits of 100 and 50 gives running balances of 100, 0
    // and -50.
    void useThreeLines() {
        std::lock_guard lock(server.mutex());
        server.statement = {{"Satış Faturası", 100, 0, 1}, {"Tahsilat", 0, 100, 2}, {"Tahsilat", 0, 50, 3}};
    }
};

TEST_F(StatementPage, ShowLoadsTheCustomersStatementWithTheClientsRunningBalance) {
    useThreeLines();
    showPage();

    ASSERT_EQ(ekstre.rowCount(), 3u);
    // The running balance is debit minus credit, carried down the lines. 100 − 0 = 100 is a debtor
    // ("B"), 100 − 100 = 0 is settled (" "), and 0 − 50 = −50 is a creditor ("A").
    const std::pair<double, const char*> expected[] = {{100, "B"}, {0, " "}, {-50, "A"}};
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(number(ekstre, r, "BAKIYE"), expected[r].first) << r;  // not the server's 999.99
        EXPECT_EQ(text(ekstre, r, "D"), expected[r].second) << r;               // not "X"
    }
    // Exactly one CariEkstreVer call is made, and its first parameter is the customer number the
    // fixture starts with, 7.
    const auto calls = server.callsOf("CariEkstreVer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params.at(0).asInt32(), 7);

    // Amounts carry the display format; the footer sums debits and credits.
    for (const char* f : {"BORC", "ALACAK", "BAKIYE"})
        EXPECT_EQ(ekstre.field(static_cast<std::size_t>(ekstre.fieldIndex(f))).displayFormat, "#,###,##0.00") << f;
    // BORC sums the single debit, 100. ALACAK sums the two credits, 100 + 50 = 150.
    EXPECT_EQ(statement->cxGrid5->footerValue("BORC"), 100.0);
    EXPECT_EQ(statement->cxGrid5->footerValue("ALACAK"), 150.0);

    // Columns in order, the identifiers neither shown nor offered.
    EXPECT_EQ(statement->cxGrid5->visibleFields(),
              QStringList({"TARIH", "TURADI", "EVRAK", "BORC", "ALACAK", "KUR", "BAKIYE", "D", "ACIKLAMA"}));
    EXPECT_FALSE(statement->cxGrid5->chooserFields().contains("CARINO"));
    EXPECT_FALSE(statement->cxGrid5->chooserFields().contains("IDNO"));

    // Clicks on a header do not reorder the lines (descending by type would put "Tahsilat" first).
    page.show();
    QTableView* view = statement->cxGrid5->view();
    // The TURADI column is found by its field name rather than by a fixed index, so a change in
    // column order does not move the click.
    int turadi = -1;
    for (int c = 0; c < statement->cxGrid5->columns().size(); ++c)
        if (statement->cxGrid5->columns()[c].field == "TURADI") turadi = c;
    ASSERT_GE(turadi, 0);
    QHeaderView* header = view->horizontalHeader();
    // A point 10 pixels into the section and halfway down the header lands inside the TURADI
    // caption.
    const QPoint onHeader(header->sectionViewportPosition(turadi) + 10, header->height() / 2);
    // An ascending sort would still leave "Satış Faturası" first, so only the second click, which
    // would sort descending, can show a reorder.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onHeader);
        EXPECT_EQ(view->model()->index(0, turadi).data().toString(), QStringLiteral("Satış Faturası"));
    }

    // After a successful load the grid is enabled and attached to its data, gifekstre is hidden
    // and no message has been shown.
    EXPECT_TRUE(statement->cxGrid5->isEnabled());
    EXPECT_TRUE(statement->cxGrid5->isAttached());
    EXPECT_TRUE(gifekstre.isHidden());
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(StatementPage, TheDateColumnShowsDatesOnlyWhateverTimeTheServerSends) {
    {
        std::lock_guard lock(server.mutex());
        server.statement = {{"Satış Faturası", 100, 0, 1}, {"Tahsilat", 0, 40, 2}, {"Tahsilat", 0, 60, 3}};
        server.statement[0].tarih = 46000.5;     // 9 Dec 2025 12:00
        server.statement[1].tarih = 46001.0;     // 10 Dec 2025, no time
        server.statement[2].tarih = 46001.9999;  // 10 Dec 2025 23:59:51
    }
    showPage();
    ASSERT_EQ(ekstre.rowCount(), 3u);
    // The dates are read from the view's model, because the date-only format is applied when the
    // value is displayed, not in the table.
    QAbstractItemModel* model = statement->cxGrid5->view()->model();
    int tarih = -1;
    for (int c = 0; c < statement->cxGrid5->columns().size(); ++c)
        if (statement->cxGrid5->columns()[c].field == "TARIH") tarih = c;
    ASSERT_GE(tarih, 0);
    const char* expected[] = {"09.12.2025", "10.12.2025", "10.12.2025"};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model->index(r, tarih).data().toString(), QString::fromLatin1(expected[r])) << r;
    // The balances run 100, 60 and 0. The last line's 100 − 40 − 60 = 0 holds only if the lines
    // kept the server's order.
    EXPECT_DOUBLE_EQ(number(ekstre, 2, "BAKIYE"), 0.0);  // the lines keep their order and balance
}

TEST_F(StatementPage, FailedReloadKeepsThePreviousLinesRecomputesTheirBalanceAndReports) {
    useThreeLines();
    showPage();
    ASSERT_EQ(ekstre.rowCount(), 3u);
    // A stale value in the table: the completion recomputes over the rows it holds.
    ekstre.setRecNo(0);
    ekstre.edit();
    ekstre.setValue("BAKIYE", data::Cell{5.0});
    ekstre.setValue("D", data::Cell{std::string("?")});
    ekstre.post();
    {
        std::lock_guard lock(server.mutex());
        // The error makes the second load fail, and emptying the lines means any three rows still
        // shown can only be the earlier ones.
        server.statementError = "Veritabanı meşgul";
        server.statement.clear();
    }
    showPage();

    ASSERT_EQ(ekstre.rowCount(), 3u);
    EXPECT_DOUBLE_EQ(number(ekstre, 0, "BAKIYE"), 100);
    EXPECT_EQ(text(ekstre, 0, "D"), "B");
    EXPECT_DOUBLE_EQ(number(ekstre, 2, "BAKIYE"), -50);
    // Exactly one box appears: an Error carrying the fixture's kConnectionFailed text and only an
    // OK button.
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, kConnectionFailed);
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(fake->messages[0].buttons, platform::kOk);
    EXPECT_TRUE(statement->cxGrid5->isEnabled());
    EXPECT_TRUE(statement->cxGrid5->isAttached());
    EXPECT_TRUE(gifekstre.isHidden());
}

TEST_F(StatementPage, UnreachableServerOnTheFirstVisitShowsNoLinesAndReports) {
    // Stopping the transport before the first show leaves no earlier lines that could be kept.
    tcp.stop();
    showPage();
    EXPECT_EQ(statement->cxGrid5->rowCount(), 0);
    // value_or(0) accepts either a missing footer value or a zero one.
    EXPECT_EQ(statement->cxGrid5->footerValue("BORC").value_or(0), 0.0);
    EXPECT_EQ(fake->messageTexts(), QStringList{kConnectionFailed});
    EXPECT_FALSE(fake->plainBoxes.isEmpty());  // the retry's own boxes
    EXPECT_TRUE(statement->cxGrid5->isEnabled());
}

TEST_F(StatementPage, EmptyStatementShowsNoLinesAndZeroSums) {
    // useThreeLines is not called here, so the server sends no lines. The table must still open,
    // and value_or(-1) makes a missing footer value fail instead of passing as zero.
    showPage();
    EXPECT_TRUE(ekstre.active());
    EXPECT_EQ(statement->cxGrid5->rowCount(), 0);
    EXPECT_EQ(statement->cxGrid5->footerValue("BORC").value_or(-1), 0.0);
    EXPECT_EQ(statement->cxGrid5->footerValue("ALACAK").value_or(-1), 0.0);
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(StatementPage, EveryShowReloadsForTheCustomerOfThatMoment) {
    useThreeLines();
    showPage();
    // Each show asks again with the CARINO current at that moment, so the second call carries 9.
    // The table then holds only the one new line, whose balance is 70.
    sbilgi.SetCARINO(9);  // staff picked another customer
    {
        std::lock_guard lock(server.mutex());
        server.statement = {{"Satış Faturası", 70, 0, 8}};
    }
    showPage();
    const auto calls = server.callsOf("CariEkstreVer");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at(0).asInt32(), 7);
    EXPECT_EQ(calls[1].params.at(0).asInt32(), 9);
    ASSERT_EQ(ekstre.rowCount(), 1u);
    EXPECT_EQ(data::cellToInteger(ekstre.cell(0, "CARINO")), 9);
    EXPECT_DOUBLE_EQ(number(ekstre, 0, "BAKIYE"), 70);
}

// Builds a one-column table of width 30 with one row per value. The opened document reports that
// row count as `rows`.
wire::Table oneColumn(const char* name, wire::FieldType type, std::vector<wire::Cell> values) {
    wire::Table t;
    t.columns = {{name, type, 30}};
    for (auto& v : values) t.appendRow({std::move(v)});
    return t;
}

TEST_F(StatementPage, HareketInceleOpensTheDocumentTheTypeNames) {
    {
        std::lock_guard lock(server.mutex());
        // Only the exact names "Tahsilat" and "Tediye" open a collection, and "Satış Faturası"
        // opens an invoice. Lowercase "tahsilat" and "Virman" open nothing.
        server.statement = {{"Satış Faturası", 100, 0, 11}, {"Tahsilat", 0, 10, 12}, {"tahsilat", 0, 10, 13},
                            {"Tediye", 5, 0, 14},           {"Virman", 1, 0, 15}};
        // Invoice 11 has two OEMNO rows, so its case expects 2 rows. The single TOPLAM row is its
        // totals table.
        server.invoices[11] = oneColumn("OEMNO", wire::FieldType::Text, {std::string("A"), std::string("B")});
        server.invoiceTotals[11] = oneColumn("TOPLAM", wire::FieldType::Float, {1.0});
        server.collections[12] = oneColumn("Tutar", wire::FieldType::Float, {10.0});
        server.collections[14] = oneColumn("Tutar", wire::FieldType::Float, {2.0, 3.0});
        // Only movement 14 has a card sequence number, and only its case, row 3, expects the PDF
        // button.
        server.cardSirano[14] = 4;
    }
    showPage();
    struct Case {
        int row;
        const char* kind;  // nullptr: nothing opens
        std::size_t rows;
        bool pdfButton;
    };
    const Case cases[] = {{0, "fatura", 2, false}, {1, "tahsilat", 1, false}, {2, nullptr, 0, false},
                          {3, "tahsilat", 2, true}, {4, nullptr, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Clearing the record each time makes the count refer to this one trigger alone.
        opened.clear();
        ASSERT_TRUE(statement->cxGrid5->focusRow(c.row));
        statement->H1->trigger();
        if (!c.kind) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].kind, c.kind);
        EXPECT_EQ(opened[0].rows, c.rows);
        EXPECT_EQ(opened[0].pdfButton, c.pdfButton);
    }
    // The invoice was asked for this customer and movement.
    const auto invoiceCalls = server.callsOf("FaturaGetir");
    // FaturaGetir is called only for the invoice line, with the customer number 7 and the movement
    // number 11.
    ASSERT_EQ(invoiceCalls.size(), 1u);
    EXPECT_EQ(invoiceCalls[0].params.at(0).asInt32(), 7);
    EXPECT_EQ(invoiceCalls[0].params.at(1).asInt32(), 11);
    EXPECT_TRUE(fake->messages.empty());

    // A double click on a line opens it as well.
    opened.clear();
    QTableView* view = statement->cxGrid5->view();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Row 3 is the Tediye line, movement 14. Any of its cells opens the line, and column 2 is used
    // here.
    const QModelIndex index = view->model()->index(3, 2);
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(rect.isValid());
    // The single click focuses the line first, then the double click opens it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, "tahsilat");
}

TEST_F(StatementPage, HareketInceleWithoutAFocusedLineDoesNothing) {
    // The server sends no lines, so no row can have focus. Neither the menu action nor the
    // double-click handler may open anything or ask the server.
    showPage();
    statement->H1->trigger();
    statement->cxGridDBTableView4DblClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(fake->messages.empty());
    EXPECT_TRUE(server.callsOf("FaturaGetir").empty());
}

TEST_F(StatementPage, ADocumentTheServerDoesNotKnowIsReportedWithItsText) {
    {
        std::lock_guard lock(server.mutex());
        // Movement 99 has no entry in server.invoices, so the server's not-found text is shown
        // with the number in it.
        server.statement = {{"Satış Faturası", 100, 0, 99}};
    }
    showPage();
    ASSERT_TRUE(statement->cxGrid5->focusRow(0));
    statement->H1->trigger();  // through the handler guard, as the menu runs it
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(fake->messageTexts(), QStringList{"Evrak bulunamadı: 99"});
}

}  // namespace
}  // namespace statement_test
