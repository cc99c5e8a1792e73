/*
 * Tests the spreadsheet export of a DataGrid: how file names and display masks are turned into a
 * workbook name and number formats, and what exportToSpreadsheet and writeSpreadsheet put on disk.
 * Each grid test builds a Turkish-locale grid over an in-memory table, runs the export through
 * fake services that supply the save dialog's file name and the answers to message boxes, and
 * reads the workbook back with an external converter. Results are checked cell by cell, so a
 * missing xlsx2csv or LibreOffice either fails the read-back or skips the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FakeServices.h"
#include "GridFixtures.h"
#include "grid/DataGrid.h"
#include "grid/SpreadsheetExport.h"

using namespace grid;
using namespace grid_test;

namespace {

// Reads the first sheet back with an independent reader, one list of cells per row.
QList<QStringList> readBack(const QString& path) {
    // Runs xlsx2csv with a tab delimiter, so commas inside numbers and texts stay within their
    // cell; on timeout or non-zero exit it records a failure and returns no rows, which makes the
    // callers' row-count assertions fail.
    QProcess p;
    p.start("xlsx2csv", {"-d", "tab", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "xlsx2csv failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Skipping empty parts drops the trailing newline, so the row count equals the number of
    // written rows.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) rows << line.split('\t');
    return rows;
}

// Members are destroyed in reverse order, so the grid goes before the table it is attached to.
struct ExportFixture {
    data::MemTable table{"sepet"};
    DataGrid grid;
    QTemporaryDir dir;

    ExportFixture() {
        load(table,
             {{"SIRANO", FieldType::Integer}, {"STOKADI", FieldType::Text}, {"MIKTAR", FieldType::Float},
              {"NETTUTAR", FieldType::Float}, {"VEREN", FieldType::Text}, {"DURUM", FieldType::Integer},
              {"TARIH", FieldType::DateTime}},
             {{I(1), S("Fren balatası"), D(2), D(1234567.891), S("Ali"), I(1), D(46367)},
              {I(2), S("Yağ filtresi"), D(1), D(80.25), S("Veli"), I(2), D(46368)},
              {I(3), S("Şanzıman yağı"), D(4), D(-400), S("Ali"), N(), N()}});
        // Both Float columns carry a grouping mask; the export test removes commas before parsing
        // because the mask's thousands separators can survive into the read-back text.
        table.setDisplayFormat("MIKTAR", "#,###,##0.00");
        table.setDisplayFormat("NETTUTAR", "#,###,##0.00");
        grid.setDisplayLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        // SIRANO is never shown and VEREN starts hidden, so a default export has five columns:
        // Stok Açıklama, Miktar, Net Tutar, Durum, Tarih. DURUM is an icon column and is exported
        // as the state's text.
        grid.setColumns({
            {"SIRANO", "", 1, {}, Visibility::Never},
            {"STOKADI", "Stok Açıklama", 3},
            {"MIKTAR", "Miktar", 1},
            {"NETTUTAR", "Net Tutar", 1},
            {"VEREN", "Veren", 1, {}, Visibility::HiddenOffered},
            {"DURUM", "Durum", 1, {}, Visibility::Shown, CellKind::Icon, IconSet::StockState},
            {"TARIH", "Tarih", 1},
        });
        grid.attach(&table);
    }
};

}  // namespace

TEST(SpreadsheetExport, FileNameTakesTheWorkbookExtension) {
    // Only an xls or xlsx extension, in any case, is treated as the workbook's own; any other
    // suffix such as .2026 is kept and .xlsx appended, and an empty name stays empty.
    const std::pair<QString, QString> cases[] = {
        {"/tmp/rapor.xls", "/tmp/rapor.xlsx"},
        {"/tmp/rapor.XLS", "/tmp/rapor.XLSx"},
        {"/tmp/rapor.xlsx", "/tmp/rapor.xlsx"},
        {"/tmp/rapor", "/tmp/rapor.xlsx"},
        {"/tmp/rapor.2026", "/tmp/rapor.2026.xlsx"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(spreadsheetFileName(in), out) << in.toStdString();
}

TEST(SpreadsheetExport, NumberFormatsFollowTheMasks) {
    // Runs of extra grouping digits collapse to the plain #,##0.00 form, and literal text after
    // the number is quoted.
    EXPECT_EQ(spreadsheetNumberFormat("#,###,##0.00"), "#,##0.00");
    EXPECT_EQ(spreadsheetNumberFormat("#,###,##00.00"), "#,##0.00");
    EXPECT_EQ(spreadsheetNumberFormat("0.000"), "0.000");
    EXPECT_EQ(spreadsheetNumberFormat(",0.00 TL;-,0.00 TL"), "#,##0.00\" TL\"");
    EXPECT_EQ(spreadsheetNumberFormat(""), "");
}

TEST(SpreadsheetExport, WritesCaptionsAndValuesOfVisibleColumns) {
    ExportFixture f;
    testing_support::ScopedFakeServices services;
    services->saveFileName = f.dir.filePath("sepet.xls");
    f.grid.addFooter("MIKTAR", Aggregate::Sum);
    // A comma as the C library's decimal point must not leak into the file.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "tr_TR.UTF-8") != nullptr;
    ASSERT_TRUE(f.grid.exportToSpreadsheet("sepet"));
    if (commaLocale) std::setlocale(LC_NUMERIC, "C");

    EXPECT_EQ(services->saveDialogFilters, QStringList{"Excel|*.xls*"});
    // The dialog returned sepet.xls, but only the .xlsx name may be created.
    EXPECT_FALSE(QFile::exists(f.dir.filePath("sepet.xls")));
    const QString written = f.dir.filePath("sepet.xlsx");
    ASSERT_TRUE(QFile::exists(written));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip package, and every zip file begins with these two bytes.
    EXPECT_EQ(file.read(2), "PK") << "an Office Open XML package";

    const auto rows = readBack(written);
    ASSERT_EQ(rows.size(), 5);  // captions, three rows, footer
    EXPECT_EQ(rows[0], (QStringList{"Stok Açıklama", "Miktar", "Net Tutar", "Durum", "Tarih"}));
    EXPECT_EQ(rows[1][0], "Fren balatası");
    EXPECT_EQ(rows[1][3], "Var");
    EXPECT_EQ(rows[2][3], "Telefon Açınız");
    EXPECT_EQ(rows[3][0], "Şanzıman yağı");
    // Row 3 has a null DURUM, so the icon column writes an empty cell rather than a state name.
    EXPECT_EQ(rows[3][3], "") << "an empty state has no text";
    // Numbers are numbers, whatever the screen's separators.
    const std::pair<int, double> numbers[] = {{1, 1234567.891}, {2, 80.25}, {3, -400}};
    for (const auto& [row, value] : numbers) {
        bool ok = false;
        // The 0.006 tolerance allows for rounding to the mask's two decimals: 1234567.891 is
        // expected back as about 1234567.89.
        const double read = QString(rows[row][2]).remove(',').toDouble(&ok);
        EXPECT_TRUE(ok) << rows[row][2].toStdString();
        EXPECT_NEAR(read, value, 0.006) << row;
    }
    bool ok = false;
    // The footer sums MIKTAR over all three rows, 2 + 1 + 4 = 7, and sits under the Miktar column,
    // index 1.
    EXPECT_NEAR(QString(rows[4][1]).remove(',').toDouble(&ok), 7.0, 1e-9);
    EXPECT_TRUE(ok) << "footer sum";
    // The date cell must come back as a readable date carrying the year, not as a bare number.
    EXPECT_TRUE(rows[1][4].contains("2026")) << rows[1][4].toStdString();
}

TEST(SpreadsheetExport, CancelledDialogWritesNothing) {
    ExportFixture f;
    testing_support::ScopedFakeServices services;
    // An empty file name stands for a cancelled dialog: nothing is written and no message is
    // shown.
    services->saveFileName.clear();
    EXPECT_FALSE(f.grid.exportToSpreadsheet());
    EXPECT_TRUE(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(services->messages.empty());
}

TEST(SpreadsheetExport, AnExistingWorkbookBehindAnotherNameIsReplacedOnlyOnYes) {
    // "x.xls" typed: the dialog only asked about x.xls, but x.xlsx is what is written.
    ExportFixture f;
    testing_support::ScopedFakeServices services;
    const QString target = f.dir.filePath("x.xlsx");
    auto writeMarker = [&] {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("keep me");
    };
    auto content = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const struct {
        const char* typed;
        int answer;
        bool asked;
        bool replaced;
    } cases[] = {{"x.xls", platform::mrNo, true, false},
                 {"x", platform::mrClose, true, false},
                 {"x.xls", platform::mrYes, true, true},
                 {"x.xlsx", platform::mrNo, false, true}};  // the dialog itself confirmed this name
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " answer " + std::to_string(c.answer));
        writeMarker();
        services->messages.clear();
        services->answers = {c.answer};
        services->saveFileName = f.dir.filePath(QString::fromLatin1(c.typed));
        EXPECT_EQ(f.grid.exportToSpreadsheet(), c.replaced);
        ASSERT_EQ(services->messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(services->messages[0].kind, platform::MsgKind::Confirmation);
            // The confirmation names the file that will actually be overwritten and defaults to
            // No.
            EXPECT_TRUE(services->messages[0].text.contains("x.xlsx"));
            EXPECT_EQ(services->messages[0].defaultButton, platform::MsgButton::No);
        }
        EXPECT_EQ(content() == "keep me", !c.replaced);
    }
}

TEST(SpreadsheetExport, UnwritablePlaceIsReportedNotClaimed) {
    ExportFixture f;
    testing_support::ScopedFakeServices services;
    // The missing folders make the write fail; the export must return false and show an error
    // instead of reporting success.
    services->saveFileName = f.dir.filePath("no/such/folder/x.xlsx");
    EXPECT_FALSE(f.grid.exportToSpreadsheet());
    ASSERT_EQ(services->messages.size(), 1u);
    EXPECT_EQ(services->messages[0].kind, platform::MsgKind::Error);
}

TEST(SpreadsheetExport, GridLargerThanASheetIsRefusedBeforeWriting) {
    data::MemTable t;
    wire::Table big;
    big.columns = {{"N", FieldType::Integer}};
    // One column and 1048576 cells give 1048576 data rows, so with the caption row 1048577 rows
    // are needed, and the message must state that count.
    big.cells.assign(1048576, Cell{std::int64_t{1}});  // with the caption row one too many
    t.load(std::move(big));
    DataGrid grid;
    grid.attach(&t);
    QTemporaryDir dir;
    testing_support::ScopedFakeServices services;
    services->saveFileName = dir.filePath("big.xlsx");
    EXPECT_FALSE(grid.exportToSpreadsheet());
    ASSERT_EQ(services->messages.size(), 1u);
    EXPECT_TRUE(services->messages[0].text.contains("1048577")) << services->messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("big.xlsx")));

    // Every cell holds 1, so this filter keeps all rows, and writeSpreadsheet called directly must
    // refuse the same size.
    grid.setFilter("N", {"1"});  // still all rows: still refused
    QString error;
    EXPECT_FALSE(grid.writeSpreadsheet(dir.filePath("big.xlsx"), &error));
}

TEST(SpreadsheetExport, WritesAllFilteredRowsWithGroupsExpanded) {
    ExportFixture f;
    f.grid.setColumnVisible("VEREN", true);
    f.grid.addGroupFooter("MIKTAR", Aggregate::Sum);
    f.grid.setGroupBy("VEREN");
    f.grid.collapseAll();
    // The filter drops row 3, whose state is empty, and collapseAll must not hide group members in
    // the file.
    f.grid.setFilter("DURUM", {"Var", "Telefon Açınız"});
    const QString path = f.dir.filePath("grup.xlsx");
    QString error;
    ASSERT_TRUE(f.grid.writeSpreadsheet(path, &error)) << error.toStdString();
    const auto rows = readBack(path);
    // captions; "Veren: Ali", its row, its footer; "Veren: Veli", its row, its footer
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[1][0], "Veren: Ali");
    EXPECT_EQ(rows[2][0], "Fren balatası");
    EXPECT_EQ(rows[3][1].toDouble(), 2.0) << "group footer sum";
    EXPECT_EQ(rows[4][0], "Veren: Veli");
    EXPECT_EQ(rows[5][0], "Yağ filtresi");
    EXPECT_EQ(rows[5][3], "Veli");
    EXPECT_EQ(rows[5][4], "Telefon Açınız");
}

TEST(SpreadsheetExport, SpreadsheetProgramOpensTheFile) {
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    ExportFixture f;
    const QString path = f.dir.filePath("sepet.xlsx");
    ASSERT_TRUE(f.grid.writeSpreadsheet(path));
    QProcess p;
    // LibreOffice names the CSV after the workbook's base name in the out directory; a missing CSV
    // means it could not read the file.
    p.start(office, {"--headless", "--convert-to", "csv", "--outdir", f.dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    QFile csv(f.dir.filePath("sepet.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "LibreOffice could not read the file";
    const QString text = QString::fromUtf8(csv.readAll());
    // The first CSV line holds the five visible captions separated by commas.
    EXPECT_TRUE(text.startsWith("Stok Açıklama,Miktar,Net Tutar,Durum,Tarih")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("Şanzıman yağı"));
}
