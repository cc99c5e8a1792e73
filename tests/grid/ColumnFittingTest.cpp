#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "GridFixtures.h"
#include "grid/ColumnFitting.h"
#include "grid/DataGrid.h"
#include "grid/GridModel.h"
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

TEST(ColumnFitting, ColumnsNarrowerThanTheirLeastWidthTakeRoomFromTheOthers) {
    struct Case {
        const char* what;
        std::vector<int> weights;
        int gridWidth;
        std::vector<int> least;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"every column wide enough: the weights alone", {1, 3}, 430, {40, 40}, {100, 300}},
        // unit 100: the first needs 50 more, taken 1:2 from the others' 100 and 200 to spare
        {"room taken in proportion to what is spare", {1, 1, 2}, 430, {150, 0, 0}, {150, 83, 167}},
        {"a column keeps its own least width when giving", {1, 1, 2}, 430, {150, 90, 0}, {150, 97, 153}},
        {"not enough to spare: the grid grows wider", {1, 1}, 230, {180, 50}, {180, 50}},
        {"least widths over the whole room", {1, 1}, 230, {150, 120}, {150, 120}},
        {"no room at all", {1, 2}, 10, {40, 50}, {40, 50}},
        {"missing least widths count as none", {1, 1}, 230, {}, {100, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(fitColumnWidths(c.weights, c.gridWidth, c.least), c.widths) << c.what;
}

namespace {

// The stock list's columns as the window declares them: many weight-1 columns whose captions
// need more than one weight unit on a 1366 pixel screen.
struct StockListFixture {
    data::MemTable table{"stok"};
    DataGrid grid;
    StockListFixture() {
        load(table,
             {{"KOD", FieldType::Text}, {"ADI", FieldType::Text}, {"MARKA", FieldType::Text},
              {"OEM", FieldType::Text}, {"FIYAT", FieldType::Float}, {"ISKONTO", FieldType::Float},
              {"NETFIYAT", FieldType::Float}, {"KDV", FieldType::Float}, {"DEPO1", FieldType::Text},
              {"DEPO2", FieldType::Text}, {"DEPO3", FieldType::Text}, {"BIRIM", FieldType::Text},
              {"GRUP", FieldType::Text}, {"RAF", FieldType::Text}},
             {{S("FR-1021"), S("ARKA FREN KAMPANASI SAĞ SOL TAKIM"), S("BOSCH"), S("1K0615301"), D(1234.5), D(10),
               D(1111.05), D(20), S("VAR"), S("YOK"), S("VAR"), S("ADET"), S("FREN"), S("A-12")}});
        for (const char* f : {"FIYAT", "ISKONTO", "NETFIYAT", "KDV"}) table.setDisplayFormat(f, "#,###,##0.00");
        grid.setGridStyle(listStyle(QStringLiteral("Arial"), 13));
        grid.setColumns({
            {"KOD", "Stok Kodu", 2},
            {"ADI", "Stok Açıklama", 4},
            {"MARKA", "Marka", 1},
            {"OEM", "Oem Numarası", 2},
            {"FIYAT", "Liste Fiyatı", 1},
            {"ISKONTO", "İskonto Oranı", 1},
            {"NETFIYAT", "Net Fiyat", 1},
            {"KDV", "Kdv Oranı", 1},
            {"DEPO1", "İstanbul Deposu", 1},
            {"DEPO2", "Ankara Deposu", 1},
            {"DEPO3", "İzmir Deposu", 1},
            {"BIRIM", "Birim", 1},
            {"GRUP", "Ürün Grubu", 1},
            {"RAF", "Raf Adresi", 1},
        });
        grid.attach(&table);
    }
};

// Whether the caption is shown whole in a column this wide: wrapped at spaces onto the lines
// a header this high holds, beside the filter button.
bool captionReadable(const DataGrid& grid, const QString& caption, int width) {
    const QFontMetrics fm(*grid.gridStyle().headerFont);
    const QRect room(0, 0, width - 4 - 16, grid.gridStyle().headerHeight - 4);
    const QRect needed = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, caption);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

TEST(ColumnFitting, EveryCaptionStaysReadableAndTheGridScrollsWhenTheyNeedMoreThanItsWidth) {
    // The stock list on a 1366 screen, on a half screen, and with no room for the weights at all.
    for (const int gridWidth : {1340, 900, 400}) {
        SCOPED_TRACE(gridWidth);
        StockListFixture f;
        f.grid.resize(gridWidth, 400);
        f.grid.show();
        QCoreApplication::processEvents();
        f.grid.fitColumns(1366);
        QCoreApplication::processEvents();
        int total = 0;
        for (const auto& column : f.grid.columns()) {
            const int width = f.grid.columnWidth(column.field);
            total += width;
            EXPECT_TRUE(captionReadable(f.grid, column.caption, width)) << column.caption.toStdString() << " " << width;
        }
        auto* scroll = f.grid.view()->horizontalScrollBar();
        if (total > f.grid.view()->viewport()->width()) {
            EXPECT_TRUE(scroll->isVisible());
            EXPECT_GT(scroll->maximum(), 0);
        } else {
            // The room is used, but for the 30 pixels the rule leaves and what the unit's
            // truncation leaves (less than a pixel per weight; the weights add up to 19).
            EXPECT_GT(total, f.grid.view()->viewport()->width() - 30 - 19);
        }
        // The description keeps the largest share.
        EXPECT_GE(f.grid.columnWidth("ADI"), f.grid.columnWidth("MARKA"));
    }
}
