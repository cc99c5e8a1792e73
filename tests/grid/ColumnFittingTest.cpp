#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include "GridFixtures.h"
#include "grid/ColumnFitting.h"
#include "grid/DataGrid.h"
#include "grid/GridParts.h"

using namespace grid;
using namespace grid_test;

TEST(ColumnFitting, WidthIsWeightTimesTruncatedUnit) {
    struct Case {
        std::vector<int> weights;
        int gridWidth;
        std::vector<int> widths;
    };
    const Case cases[] = {
        // weights 20 over 1030 px: unit (1030 - 30) / 20 = 50
        {{1, 1, 2, 2, 3, 2, 2, 2, 2, 1, 2}, 1030, {50, 50, 100, 100, 150, 100, 100, 100, 100, 50, 100}},
        // (1049 - 30) / 20 = 50.95 truncates to 50
        {{3, 17}, 1049, {150, 850}},
        {{3, 17}, 1050, {153, 867}},
        // hidden columns are not passed; one column takes all but 30 px
        {{4}, 430, {400}},
        // no room or no weights: nothing sensible to give
        {{1, 2}, 30, {0, 0}},
        {{1, 2}, 10, {0, 0}},
        {{0, 0}, 500, {0, 0}},
        {{}, 500, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fitColumnWidths(c.weights, c.gridWidth), c.widths) << c.gridWidth;
}

TEST(ColumnFitting, ScreensWiderThan1152FitByWeight) {
    EXPECT_FALSE(fitsByWeight(1024));
    EXPECT_FALSE(fitsByWeight(1152));
    EXPECT_TRUE(fitsByWeight(1153));
    EXPECT_TRUE(fitsByWeight(1920));
}

namespace {
struct FitFixture {
    data::MemTable table{"t"};
    DataGrid grid;
    FitFixture() {
        load(table, {{"KOD", FieldType::Text}, {"ADI", FieldType::Text}, {"GIZLI", FieldType::Text}, {"SABIT", FieldType::Text}},
             {{S("A1"), S("a rather long description that needs room"), S("x"), S("y")},
              {S("B2"), S("short"), S("x"), S("y")}});
        grid.setColumns({
            {"KOD", "Kod", 1},
            {"ADI", "Açıklama", 3},
            {"GIZLI", "Gizli", 5, {}, Visibility::HiddenOffered},
            {"SABIT", "Sabit", 2, {}, Visibility::Shown, CellKind::Text, IconSet::None, 77},
        });
        grid.attach(&table);
        grid.resize(1030, 400);
    }
};
}  // namespace

TEST(ColumnFitting, GridSizesVisibleColumnsByWeightAboveThreshold) {
    FitFixture f;
    f.grid.fitColumns(1153);
    // Visible weights 1 + 3; the fixed column keeps its 77 px: unit (1030 - 77 - 30) / 4 = 230.
    EXPECT_EQ(f.grid.columnWidth("KOD"), 230);
    EXPECT_EQ(f.grid.columnWidth("ADI"), 690);
    EXPECT_EQ(f.grid.columnWidth("SABIT"), 77);
    EXPECT_FALSE(f.grid.isColumnVisible("GIZLI"));

    // Showing the hidden column changes the sum of weights.
    f.grid.setColumnVisible("GIZLI", true);
    f.grid.fitColumns(1920);
    EXPECT_EQ(f.grid.columnWidth("KOD"), 102);  // (1030 - 77 - 30) / 9 = 102
    EXPECT_EQ(f.grid.columnWidth("GIZLI"), 510);
}

TEST(ColumnFitting, GridFitsContentAtOrBelowThreshold) {
    FitFixture f;
    f.grid.fitColumns(1152);
    const int kod = f.grid.columnWidth("KOD");
    const int adi = f.grid.columnWidth("ADI");
    // By content: the long description makes its column far wider than the code column,
    // and neither follows the weight unit.
    EXPECT_GT(adi, kod + 100);
    EXPECT_NE(adi, 690);
    const QFontMetrics fm(f.grid.view()->font());
    EXPECT_GE(adi, fm.horizontalAdvance("a rather long description that needs room"));
    EXPECT_EQ(f.grid.columnWidth("SABIT"), 77);
}

TEST(ColumnFitting, AutoWidthFollowsTheGridsWidth) {
    FitFixture f;
    f.grid.show();
    f.grid.setAutoWidth(true);
    for (int width : {700, 1200}) {
        f.grid.resize(width, 300);
        const int room = f.grid.view()->viewport()->width();
        const int used = f.grid.columnWidth("KOD") + f.grid.columnWidth("ADI") + f.grid.columnWidth("SABIT");
        EXPECT_EQ(f.grid.columnWidth("ADI"), 3 * f.grid.columnWidth("KOD"));
        EXPECT_LE(used, room) << width;
        EXPECT_GT(used, room - 4 - 77) << width;  // at most the truncation remainder is left over
    }
}

namespace {

// A cart-like grid: many weight-1 amount and date columns, a wide text column, and footers.
struct AmountFixture {
    data::MemTable table{"sepet"};
    DataGrid grid;
    AmountFixture() {
        std::vector<std::vector<Cell>> rows;
        const double amounts[] = {13038.55, 9.5, 1234567.89, -2450.75};
        for (double a : amounts)
            rows.push_back({D(46367.5), S("AMORTISOR"), D(a), D(a * 0.18), D(a * 1.18), D(12), S("BOSCH"),
                            S("1K0615301"), S("OEM-1"), S("M1"), S("10+5"), D(a / 3)});
        load(table,
             {{"VERILISTARIHI", FieldType::DateTime, 0}, {"STOKADI", FieldType::Text, 60},
              {"TUTAR", FieldType::Float, 0}, {"VERGITUTARI", FieldType::Float, 0},
              {"NETTUTAR", FieldType::Float, 0}, {"MIKTAR", FieldType::Float, 0}, {"MARKA", FieldType::Text, 20},
              {"BARKOD", FieldType::Text, 20}, {"OEMNO", FieldType::Text, 20}, {"MODEL", FieldType::Text, 20},
              {"INDIRIMYAZI", FieldType::Text, 20}, {"NETBIRIMFIYAT", FieldType::Float, 0}},
             std::move(rows));
        for (const char* f : {"TUTAR", "VERGITUTARI", "NETTUTAR", "MIKTAR", "NETBIRIMFIYAT"})
            table.setDisplayFormat(f, "#,###,##0.00");
        grid.setGridStyle(listStyle(QStringLiteral("Arial"), 13));
        const std::pair<const char*, int> cols[] = {
            {"VERILISTARIHI", 1}, {"BARKOD", 2}, {"OEMNO", 2}, {"STOKADI", 3}, {"MIKTAR", 1}, {"TUTAR", 1},
            {"INDIRIMYAZI", 2}, {"NETBIRIMFIYAT", 1}, {"VERGITUTARI", 1}, {"NETTUTAR", 1}, {"MARKA", 1},
            {"MODEL", 1}};
        QVector<GridColumn> declared;
        for (const auto& [field, weight] : cols) {
            GridColumn c;
            c.field = QString::fromLatin1(field);
            c.weight = weight;
            declared << c;
        }
        grid.setColumns(declared);
        grid.setDisplayLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        grid.addFooter(QStringLiteral("VERILISTARIHI"), Aggregate::Count);
        grid.addFooter(QStringLiteral("MIKTAR"), Aggregate::Sum, QStringLiteral("#,###,##0.00"));
        grid.addFooter(QStringLiteral("NETTUTAR"), Aggregate::Sum, QStringLiteral("#,###,##0.00"));
        grid.attach(&table);
    }
};

}  // namespace

TEST(ColumnFitting, AmountsDatesAndFootersAreShownWholeAtTheFittedWidths) {
    // The grid widths of the cart page on a 1366 and a 1920 pixel wide screen.
    for (const auto& [screen, gridWidth] : {std::pair{1366, 1340}, std::pair{1920, 1894}}) {
        SCOPED_TRACE(screen);
        AmountFixture f;
        f.grid.resize(gridWidth, 400);
        f.grid.fitColumns(screen);
        const QFontMetrics cells(f.grid.view()->font());
        const QFontMetrics footers(f.grid.gridStyle().headerFont.value_or(f.grid.font()));
        for (const char* field : {"VERILISTARIHI", "TUTAR", "VERGITUTARI", "NETTUTAR", "MIKTAR", "NETBIRIMFIYAT"}) {
            const int width = f.grid.columnWidth(field);
            for (int row = 0; row < static_cast<int>(f.table.rowCount()); ++row) {
                const QString full = f.grid.cellText(row, field);
                ASSERT_FALSE(full.isEmpty());
                EXPECT_EQ(shownCellText(cells, full, width), full) << field << " " << width;
            }
            const QString foot = f.grid.footerText(field);
            if (foot.isEmpty()) continue;
            const QRect cell(0, 0, width, 20);
            EXPECT_TRUE(cell.contains(footerTextRect(cell, footers, foot))) << field << " " << foot.toStdString();
        }
        EXPECT_EQ(f.grid.footerText("NETTUTAR"), "1,469,294.92");
        // The text column gave up room, but still shows its caption.
        EXPECT_GE(f.grid.columnWidth("STOKADI"), cells.horizontalAdvance("STOKADI"));
    }
}

TEST(ColumnFitting, AFooterTooWideForItsCellGrowsLeftInsteadOfBeingCut) {
    const QFontMetrics fm(QApplication::font());
    const QString total = QStringLiteral("10,117.88");
    const QRect narrow(200, 0, 30, 20);
    const QRect r = footerTextRect(narrow, fm, total);
    EXPECT_GE(r.width(), fm.horizontalAdvance(total));
    EXPECT_EQ(r.right(), narrow.adjusted(4, 0, -5, 0).right());  // still right-aligned in its cell
}
