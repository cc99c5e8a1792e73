/*
 * Drives DataGrid over a cart-like MemTable and smaller tables. It checks how the grid shows,
 * filters, sorts, groups and totals rows, and how its focus and the table's cursor follow each
 * other. It also checks how cells, headers, footers and menus reach keyboard users and screen
 * readers. CartFixture loads the table, sets formats, locale and columns, sizes the grid and
 * attaches it last. Most checks read the grid's accessors. The tests that send real mouse or key
 * input first wait for the window to be exposed or active.
 */
#include <QApplication>
#include <QVBoxLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QLabel>
#include <optional>
#include <map>
#include <thread>

#include "GridFixtures.h"
#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "grid/GridParts.h"
#include "grid/Icons.h"

using namespace grid;
using namespace grid_test;

namespace {

// Turkish uses '.' for grouping and ',' for decimals and English the reverse, so switching between
// them shows whether formatting follows the grid's locale.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// A cart-like table: five lines, two of them from one seller.
struct CartFixture {
    // Declared before the grid, so members are destroyed in reverse and the grid goes first;
    // attach only receives the table's address.
    data::MemTable table{"sepet"};
    DataGrid grid;

    CartFixture() {
        // Row 4 has a null DURUM and row 5 an empty STOKADI, which give the icon, filter and sort
        // tests their null and empty cases; Ali sells rows 1 and 3.
        load(table,
             {{"SIRANO", FieldType::Integer}, {"BARKOD", FieldType::Text}, {"STOKADI", FieldType::Text},
              {"MIKTAR", FieldType::Float}, {"NETTUTAR", FieldType::Float}, {"VEREN", FieldType::Text},
              {"DURUM", FieldType::Integer}, {"SEC", FieldType::Integer}},
             {{I(1), S("AB100"), S("Fren balatası"), D(2), D(1234.5), S("Ali"), I(1), I(1)},
              {I(2), S("AC200"), S("Yağ filtresi"), D(1), D(80.25), S("Veli"), I(0), I(0)},
              {I(3), S("ŞA300"), S("Şanzıman yağı"), D(4), D(400), S("Ali"), I(3), I(1)},
              {I(4), S("AB150"), S("Fren diski"), D(3), D(999.99), S("Ayşe"), N(), I(0)},
              {I(5), S("XZ900"), S(""), D(10), D(10), S("Veli"), I(5), I(1)}});
        // Both float columns get two decimals with grouping, so 1234.5 reads 1.234,50 under the
        // Turkish locale.
        table.setDisplayFormat("MIKTAR", "#,###,##0.00");
        table.setDisplayFormat("NETTUTAR", "#,###,##0.00");
        grid.setDisplayLocale(kTurkish);
        // SIRANO is Never, so it is neither shown nor offered, yet cellText still reads it; DURUM
        // draws stock-state icons instead of text, and SEC draws a check box.
        grid.setColumns({
            {"SEC", "Seç", 1, {}, Visibility::Shown, CellKind::CheckBox},
            {"SIRANO", "", 1, {}, Visibility::Never},
            {"BARKOD", "Barkod", 2},
            {"STOKADI", "Stok Açıklama", 3},
            {"MIKTAR", "Miktar", 1},
            {"NETTUTAR", "Net Tutar", 1},
            {"VEREN", "Veren", 1},
            {"DURUM", "Durum", 1, {}, Visibility::Shown, CellKind::Icon, IconSet::StockState},
        });
        grid.resize(900, 400);
        grid.attach(&table);
    }
};

void typeText(QWidget* w, const QString& text) {
    // Key_unknown with the character as the event's text lets any character, ş included, reach the
    // grid as typed text without a matching key code.
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A press, a release and the double click, delivered straight to the widget.
void doubleClick(QWidget* w, const QPoint& pos) {
    const QPointF global = w->mapToGlobal(QPointF(pos));
    // Press, release, double-click event, release, as a real double click arrives; releases carry
    // no held button, the other events hold the left one.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                      QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(pos), global, Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent is synchronous, so the view has handled each event before the next one is
        // built.
        QCoreApplication::sendEvent(w, &e);
    }
}

}  // namespace

// Shown is visible and offered, HiddenOffered is hidden but offered, Never is neither, and
// StaffOnly is visible and offered only while staff mode is on.
TEST(DataGrid, VisibilityClassesDecideShownColumnsAndChooserEntries) {
    data::MemTable t("stok");
    load(t, {{"A", FieldType::Text}, {"B", FieldType::Text}, {"C", FieldType::Text}, {"D", FieldType::Float}}, {});
    DataGrid grid;
    grid.setColumns({
        {"A", "Shown", 1, {}, Visibility::Shown},
        {"B", "Offered", 1, {}, Visibility::HiddenOffered},
        {"C", "", 1, {}, Visibility::Never},
        {"D", "Kalan", 1, {}, Visibility::StaffOnly},
    });
    grid.attach(&t);

    struct Expect {
        bool staff;
        QStringList visible;
        QStringList chooser;
    };
    // The third case repeats the first after staff mode was on, so turning staff mode off must
    // undo what turning it on did.
    const Expect cases[] = {
        {false, {"A"}, {"A", "B"}},
        {true, {"A", "D"}, {"A", "B", "D"}},
        {false, {"A"}, {"A", "B"}},  // switching back hides and withdraws the staff column again
    };
    for (const auto& c : cases) {
        grid.setStaffMode(c.staff);
        EXPECT_EQ(grid.visibleFields(), c.visible) << "staff " << c.staff;
        EXPECT_EQ(grid.chooserFields(), c.chooser) << "staff " << c.staff;
    }

    // The header menu offers exactly the chooser's columns, by caption (the field name without one).
    std::unique_ptr<QMenu> menu(grid.buildHeaderMenu(nullptr));
    // Non-checkable actions are skipped, so only the column entries are compared.
    QStringList entries;
    for (QAction* a : menu->actions())
        if (a->isCheckable()) entries << a->text();
    // Staff mode is off again here, so D is absent; C has no caption but is Never and so has no
    // entry either.
    EXPECT_EQ(entries, (QStringList{"Shown", "Offered"}));

    // Checking an entry shows the column; a window can withdraw a column from the chooser.
    for (QAction* a : menu->actions())
        if (a->data().toString() == "B") a->setChecked(true);
    // Checking B's action makes the column visible straight away, with no other call.
    EXPECT_TRUE(grid.isColumnVisible("B"));
    grid.setColumnVisible("A", false);
    // After A is hidden and withdrawn, B is the only visible column and the only one the chooser
    // offers.
    grid.setColumnOffered("A", false);
    EXPECT_EQ(grid.visibleFields(), QStringList{"B"});
    EXPECT_EQ(grid.chooserFields(), QStringList{"B"});
    // Column C has an empty caption, so its header text falls back to its field name.
    EXPECT_EQ(grid.columns().at(2).headerText(), "C");
}

TEST(DataGrid, CellsShowNumbersWithDisplayFormatInTheGivenLocale) {
    CartFixture f;
    EXPECT_EQ(f.grid.cellText(0, "NETTUTAR"), "1.234,50");
    EXPECT_EQ(f.grid.cellText(0, "STOKADI"), "Fren balatası");
    EXPECT_EQ(f.grid.cellText(0, "SIRANO"), "1");
    f.grid.setDisplayLocale(kEnglish);
    EXPECT_EQ(f.grid.cellText(0, "NETTUTAR"), "1,234.50");

    // Without a display format numbers show plainly, with the locale's decimal separator.
    f.table.setDisplayFormat("MIKTAR", "");
    // A value changes only through the table's edit, setValue, post sequence, and the grid then
    // reads the posted value.
    f.grid.setDisplayLocale(kTurkish);
    f.table.edit();
    f.table.setValue("MIKTAR", D(2.5));
    f.table.post();
    // With the mask cleared, 2.5 is not padded to two places; only the Turkish decimal comma is
    // applied.
    EXPECT_EQ(f.grid.cellText(0, "MIKTAR"), "2,5");

    // Dates travel as day counts.
    data::MemTable t;
    // DateTime fields hold day counts as doubles, with the fraction as the time of day. The .75
    // row shows 18:00:00, and the whole-day row shows no time part.
    load(t, {{"TARIH", FieldType::DateTime}}, {{D(46367.0)}, {D(46367.75)}});
    DataGrid g;
    g.attach(&t);
    EXPECT_EQ(g.cellText(0, "TARIH"), "11.12.2026");
    EXPECT_EQ(g.cellText(1, "TARIH"), "11.12.2026 18:00:00");
}

TEST(DataGrid, IconAndCheckBoxCellsExposeTheirMeaning) {
    CartFixture f;
    auto* m = f.grid.model();
    const int durum = m->columnOf("DURUM");
    const int sec = m->columnOf("SEC");
    // Keys are rows, not codes: the rows hold DURUM 1, 0, 3, null and 5, and the null in row 3
    // gives an empty description.
    const std::map<int, QString> expected = {{0, "Var"}, {1, "Yok"}, {2, "Yolda"}, {3, ""}, {4, "Tedarik Sürecinde"}};
    for (const auto& [row, meaning] : expected) {
        const QModelIndex idx = m->index(row, durum);
        EXPECT_EQ(m->data(idx, Qt::AccessibleDescriptionRole).toString(), meaning) << row;
        // Icon cells give no display text, so the description role carries the only text form of
        // the state.
        EXPECT_TRUE(m->data(idx, Qt::DisplayRole).toString().isEmpty()) << "icon only";
    }
    // Screen readers get the meaning through the table's accessibility.
    f.grid.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.grid.view());
    ASSERT_TRUE(iface && iface->tableInterface());
    // Row 2 holds code 3, read back through the accessible table as its cell description.
    QAccessibleInterface* cell = iface->tableInterface()->cellAt(2, durum);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Description), "Yolda");

    EXPECT_EQ(m->data(m->index(0, sec), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, sec), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The check box shows state only: the cell is neither editable nor user-checkable, so a click
    // cannot change it.
    EXPECT_FALSE(m->flags(m->index(0, sec)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));

    EXPECT_EQ(stockStateMeaning(2), "Telefon Açınız");
    EXPECT_EQ(stockStateMeaning(4), "Özel Sipariş");
    EXPECT_EQ(iconMeaning(IconSet::Warehouse, S("VAR")), "Depoda var");
    EXPECT_FALSE(hasIcon(IconSet::Tick, I(0)));
    EXPECT_TRUE(hasIcon(IconSet::Camera, I(1)));
    EXPECT_TRUE(hasIcon(IconSet::StockState, N()));  // the empty code has its own ball
    // Code 9 lies outside the stock-state set and has no icon.
    EXPECT_FALSE(hasIcon(IconSet::StockState, I(9)));
}

TEST(DataGrid, FooterAggregatesFollowFilters) {
    CartFixture f;
    f.grid.addFooter("BARKOD", Aggregate::Count);
    f.grid.addFooter("MIKTAR", Aggregate::Sum);
    f.grid.addFooter("NETTUTAR", Aggregate::Average);
    EXPECT_TRUE(f.grid.isFooterVisible());
    // Count counts the visible rows; the quantities 2 + 1 + 4 + 3 + 10 add up to 20, shown with
    // the column's two-decimal format.
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 5.0);
    EXPECT_EQ(f.grid.footerValue("MIKTAR"), 20.0);
    EXPECT_EQ(f.grid.footerText("MIKTAR"), "20,00");
    EXPECT_FALSE(f.grid.footerValue("VEREN").has_value()) << "no footer declared";

    // Values in one filter are alternatives: Ali or Ayşe keeps source rows 0, 2 and 3.
    f.grid.setFilter("VEREN", {"Ali", "Ayşe"});
    EXPECT_EQ(f.grid.rowCount(), 3);
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 3.0);
    EXPECT_EQ(f.grid.footerValue("MIKTAR"), 9.0);
    EXPECT_NEAR(*f.grid.footerValue("NETTUTAR"), (1234.5 + 400 + 999.99) / 3, 1e-9);
    // (1234.5 + 400 + 999.99) / 3 is about 878.163, which the column's display format shows as
    // 878,16.
    EXPECT_EQ(f.grid.footerText("NETTUTAR"), "878,16");

    // Filters combine; a value list shows only rows of the other filters.
    f.grid.setFilter("DURUM", {"Var", "Yolda"});
    // DURUM is filtered by icon meaning, not by code. Var and Yolda keep rows 0 and 2, both of
    // them Ali's, so the count is 2 and the quantity is 2 + 4 = 6.
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 2.0);
    EXPECT_EQ(f.grid.footerText("MIKTAR"), "6,00");
    // The value list for VEREN applies the other filters but not VEREN's own. Ayşe's row fails the
    // DURUM filter, so only Ali is left.
    EXPECT_EQ(f.grid.distinctValues("VEREN"), (QStringList{"Ali"}));

    // A changed row updates the sums.
    f.table.setRecNo(2);
    // Row 2's quantity goes from 4 to 14, and the filtered sum becomes 2 + 14 = 16 without
    // reapplying any filter.
    f.table.edit();
    f.table.setValue("MIKTAR", D(14));
    f.table.post();
    EXPECT_EQ(f.grid.footerValue("MIKTAR"), 16.0);

    f.grid.clearFilters();
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 5.0);
    // Unfiltered, the total becomes 20 - 4 + 14 = 30.
    EXPECT_EQ(f.grid.footerValue("MIKTAR"), 30.0);

    // A filter that matches nothing: zero count, zero sum, no average.
    f.grid.setFilter("VEREN", {"Nobody"});
    EXPECT_EQ(f.grid.rowCount(), 0);
    EXPECT_EQ(f.grid.footerValue("MIKTAR"), 0.0);
    // An average over no rows has no value and an empty footer text, while the sum over no rows is
    // 0.
    EXPECT_FALSE(f.grid.footerValue("NETTUTAR").has_value());
    EXPECT_EQ(f.grid.footerText("NETTUTAR"), "");
}

TEST(DataGrid, FilterPopupListsDistinctValuesAndApplies) {
    CartFixture f;
    f.grid.show();
    FilterPopup* popup = f.grid.showFilterPopup("STOKADI");
    ASSERT_NE(popup, nullptr);
    // "(Tümü)" first, then the values in Turkish order with the empty one labelled.
    EXPECT_EQ(popup->labels(),
              (QStringList{"(Tümü)", "(Boş)", "Fren balatası", "Fren diski", "Şanzıman yağı", "Yağ filtresi"}));
    // apply turns the checked labels into the STOKADI filter, which keeps the two brake rows.
    popup->setValueChecked("Fren balatası", true);
    popup->setValueChecked("Fren diski", true);
    popup->apply();
    EXPECT_EQ(f.grid.rowCount(), 2);
    EXPECT_EQ(f.grid.filterValues("STOKADI"), (QStringList{"Fren balatası", "Fren diski"}));

    // A reopened popup starts from the grid's current filter, so the applied choices show as
    // checked.
    popup = f.grid.showFilterPopup("STOKADI");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isValueChecked("Fren balatası")) << "current choice is shown";
    EXPECT_FALSE(popup->isValueChecked("Yağ filtresi"));
    // showAll clears this column's filter and brings back all five rows.
    popup->showAll();
    EXPECT_EQ(f.grid.rowCount(), 5);
}

TEST(DataGrid, HeaderClickSortsButItsFilterButtonOpensThePopup) {
    CartFixture f;
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    // The horizontal header is a GridHeader, which places a filter button inside each section.
    auto* header = static_cast<GridHeader*>(f.grid.view()->horizontalHeader());
    const int miktar = f.grid.model()->columnOf("MIKTAR");
    // The button's rectangle is in header viewport coordinates, the same ones the click below
    // uses.
    const QRect button = header->filterButtonRect(miktar);
    ASSERT_TRUE(button.isValid());

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    auto* popup = f.grid.findChild<FilterPopup*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The labels are the formatted cells in value order, so 10,00 follows 4,00. MIKTAR has no
    // empty cell, so there is no (Boş) entry.
    EXPECT_EQ(popup->labels(), (QStringList{"(Tümü)", "1,00", "2,00", "3,00", "4,00", "10,00"}));
    EXPECT_EQ(f.grid.model()->sortColumn(), -1) << "the button does not sort";
    popup->close();

    // A point 6 px into the section, on the caption, where a click sorts instead of opening the
    // popup.
    const QPoint caption(header->sectionViewportPosition(miktar) + 6, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(f.grid.model()->sortColumn(), miktar);
    // Ascending order puts source row 1, quantity 1, first; after the second click row 4, quantity
    // 10, comes first.
    EXPECT_EQ(f.grid.model()->sourceRow(0), 1) << "smallest quantity first";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(f.grid.model()->sourceRow(0), 4) << "a second click reverses";

    // Sorting is turned off and the current sort is dropped, so a caption click leaves sortColumn
    // at -1.
    f.grid.setSortingEnabled(false);
    f.grid.sortBy("");  // back to table order
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(f.grid.model()->sortColumn(), -1);
}

TEST(DataGrid, IncrementalSearchMovesFocus) {
    CartFixture f;
    f.grid.show();
    f.grid.setFocusedField("BARKOD");
    QWidget* view = f.grid.view();
    ASSERT_EQ(f.grid.focusedRow(), 0);

    struct Step {
        QString typed;
        int focused;
        QString searchText;
    };
    // Each step types one more character. Typed text builds up and matches without case, so the
    // expected text is compared in upper case.
    const Step steps[] = {
        {"a", 0, "A"},    // the focused row already matches
        {"c", 1, "AC"},   // AC200
        {"q", 1, "AC"},   // nothing starts with ACQ: focus and text stay
        {"2", 1, "AC2"},
    };
    for (const auto& s : steps) {
        typeText(view, s.typed);
        EXPECT_EQ(f.grid.focusedRow(), s.focused) << s.typed.toStdString();
        EXPECT_EQ(f.grid.searchText().toUpper(), s.searchText) << s.typed.toStdString();
    }
    // Backspace shortens the text; a navigation key ends the search.
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(f.grid.searchText().toUpper(), "AC");
    // Key_Down moves focus from row 1 to row 2 and clears the search text.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_TRUE(f.grid.searchText().isEmpty());
    EXPECT_EQ(f.grid.focusedRow(), 2);

    // From row 2 the next "AB" is row 3; searching wraps to the top after the last row.
    typeText(view, "ab");
    // Row 0 also starts with AB, but the search starts at the focused row 2 and reaches row 3
    // first.
    EXPECT_EQ(f.grid.focusedRow(), 3);
    f.grid.clearSearch();
    f.grid.focusRow(4);
    typeText(view, "ş");  // Turkish letters compare without case
    // The search starts from the last row, wraps to the top and finds ŞA300 in row 2, so lowercase
    // ş matches uppercase Ş.
    EXPECT_EQ(f.grid.focusedRow(), 2);

    // The search follows the focused column.
    f.grid.clearSearch();
    // With the focused column on VEREN, "ay" matches Ayşe in row 3.
    f.grid.setFocusedField("VEREN");
    typeText(view, "ay");
    EXPECT_EQ(f.grid.focusedRow(), 3);
}

TEST(DataGrid, DetachShowsNothingAndAttachShowsTheTableAgain) {
    CartFixture f;
    f.grid.addFooter("BARKOD", Aggregate::Count);
    f.grid.focusRow(2);
    ASSERT_EQ(f.grid.view()->model()->rowCount(), 5);

    // beginUpdate before detach and endUpdate after attach bracket the reload; in between, the
    // view has no rows, no focus, and a zero count.
    f.grid.beginUpdate();
    f.grid.detach();
    EXPECT_FALSE(f.grid.isAttached());
    EXPECT_EQ(f.grid.view()->model()->rowCount(), 0);
    EXPECT_EQ(f.grid.focusedRow(), -1);
    // With no focused row, focusedValue gives a null cell.
    EXPECT_TRUE(data::cellIsNull(f.grid.focusedValue("BARKOD")));
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 0.0);

    // A background load rewrites the table while detached; the grid does not see it.
    load(f.table,
         {{"SIRANO", FieldType::Integer}, {"BARKOD", FieldType::Text}, {"MIKTAR", FieldType::Float}},
         {{I(7), S("NEW1"), D(1)}, {I(8), S("NEW2"), D(2)}});
    // The grid does not see the table reloaded while it is detached.
    EXPECT_EQ(f.grid.view()->model()->rowCount(), 0);

    f.grid.attach(&f.table);
    f.grid.endUpdate();
    EXPECT_EQ(f.grid.view()->model()->rowCount(), 2);
    EXPECT_EQ(f.grid.footerValue("BARKOD"), 2.0);
    EXPECT_EQ(f.grid.focusedRow(), 0) << "focus follows the freshly loaded table's cursor";
    EXPECT_EQ(data::cellToString(f.grid.focusedValue("BARKOD")), "NEW1");
    EXPECT_EQ(f.grid.cellText(1, "BARKOD"), "NEW2");
    EXPECT_EQ(f.grid.cellText(1, "STOKADI"), "") << "a declared column the new table lacks stays empty";
}

TEST(DataGrid, TableDestroyedWhileAttachedLeavesAnEmptyDetachedGrid) {
    DataGrid grid;
    grid.addFooter("A", Aggregate::Count);
    {
        data::MemTable t;
        load(t, {{"A", FieldType::Text}}, {{S("x")}, {S("y")}});
        grid.attach(&t);
        ASSERT_EQ(grid.rowCount(), 2);
    }
    // Destroying the attached table detaches the grid by itself, leaving no rows and no focus.
    EXPECT_FALSE(grid.isAttached());
    EXPECT_EQ(grid.view()->model()->rowCount(), 0);
    EXPECT_EQ(grid.focusedRow(), -1);
    grid.grab();  // painting after the table is gone must not touch it
}

TEST(DataGrid, TableLoadedOffTheUserInterfaceThreadRefreshesOnIt) {
    CartFixture f;
    f.grid.show();
    // A window that forgot to detach: the worker's notification must not touch the view.
    std::thread worker([&] {
        // The worker replaces the table with nine columns and one row while the grid is still
        // attached and shown.
        load(f.table, {{"BARKOD", FieldType::Text}, {"A", FieldType::Text}, {"B", FieldType::Text},
                       {"C", FieldType::Text}, {"D", FieldType::Text}, {"E", FieldType::Text},
                       {"F", FieldType::Text}, {"G", FieldType::Text}, {"H", FieldType::Text}},
             {{S("ONLY")}});
    });
    worker.join();
    f.grid.grab();  // painting between the load and the refresh stays inside the new table
    // Processing events lets the grid refresh on the user interface thread, after which the view
    // shows the single new row.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grid.view()->model()->rowCount(), 1);
    EXPECT_EQ(f.grid.cellText(0, "BARKOD"), "ONLY");
}

TEST(DataGrid, FocusFollowsTableCursorAndBack) {
    CartFixture f;
    QSignalSpy focusSpy(&f.grid, &DataGrid::focusedRowChanged);
    // SIRANO 4 is in source row 3; focusing it also moves the table's record number there.
    EXPECT_TRUE(f.grid.focusRowWhere("SIRANO", I(4)));
    EXPECT_EQ(f.grid.focusedRow(), 3);
    EXPECT_EQ(f.table.recNo(), 3u) << "the table's current row follows the grid";
    EXPECT_EQ(data::cellToString(f.grid.focusedValue("BARKOD")), "AB150");
    EXPECT_FALSE(focusSpy.isEmpty());

    // Moving the table's cursor with locate moves the grid's focus the other way.
    EXPECT_TRUE(f.table.locate("SIRANO", I(2)));
    EXPECT_EQ(f.grid.focusedRow(), 1) << "the grid follows the table's cursor";

    // A missing value and an unknown field both return false and leave focus on row 1.
    EXPECT_FALSE(f.grid.focusRowWhere("SIRANO", I(99)));
    EXPECT_FALSE(f.grid.focusRowWhere("NOSUCHFIELD", I(1)));
    EXPECT_EQ(f.grid.focusedRow(), 1);

    // A row hidden by a filter cannot be focused.
    f.grid.setFilter("VEREN", {"Ali"});
    // SIRANO 2 belongs to Veli, whom the Ali filter hides, so it cannot be focused.
    EXPECT_FALSE(f.grid.focusRowWhere("SIRANO", I(2)));
}

TEST(DataGrid, DoubleClickAndContextMenuReachTheWindow) {
    CartFixture f;
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy dbl(&f.grid, &DataGrid::rowDoubleClicked);
    QSignalSpy ctx(&f.grid, &DataGrid::contextMenuRequested);
    auto* view = f.grid.view();
    // View row 2 in the STOKADI column; visualRect gives its rectangle in viewport coordinates,
    // where the clicks go.
    const QModelIndex idx = view->model()->index(2, f.grid.model()->columnOf("STOKADI"));
    const QRect r = view->visualRect(idx);
    ASSERT_TRUE(r.isValid());
    doubleClick(view->viewport(), r.center());
    ASSERT_EQ(dbl.count(), 1);
    // The signal carries the row and the field name of the clicked column.
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 2);
    EXPECT_EQ(dbl.at(0).at(1).toString(), "STOKADI");
    // The view's signal is emitted directly, as a right click would, to see the grid pass it on as
    // contextMenuRequested.
    emit view->customContextMenuRequested(r.center());
    EXPECT_EQ(ctx.count(), 1);
}

TEST(DataGrid, KeyboardEnterActsLikeADoubleClickAndTabLeavesTheGrid) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    CartFixture f;
    layout->addWidget(before);
    layout->addWidget(&f.grid);
    auto* after = new QLineEdit(&window);
    layout->addWidget(after);
    window.show();
    // Focus moves and the Tab chain need an active window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy dbl(&f.grid, &DataGrid::rowDoubleClicked);
    auto* view = f.grid.view();
    view->setFocus();
    // Row 3 in the BARKOD column becomes current, and Return must report that row and field just
    // as a double click does.
    view->setCurrentIndex(view->model()->index(3, f.grid.model()->columnOf("BARKOD")));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 3);
    EXPECT_EQ(dbl.at(0).at(1).toString(), "BARKOD");

    // Tab moves focus out of the grid to the next widget, not to the next cell.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    view->setFocus();
    // Shift+Backtab goes back to the line edit before the grid.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    f.grid.setParent(nullptr);  // the fixture owns it
}

// Keyboard users open a grid's menu with the Menu key: it opens at the current row (not where the
// mouse happens to be), and a screen reader reads the menu and its focused item through Qt's
// accessibility interface (popups are announced by focus, they are not children of the application).
TEST(DataGrid, MenuKeyOpensTheWindowsMenuAtTheCurrentRowReadableByAScreenReader) {
    CartFixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("Satırı Sil"));
    menu.addAction(QStringLiteral("Seçimleri Kaldır"));
    // The window's menu opens wherever the grid's signal says, so the menu's position shows where
    // the grid places keyboard menus.
    QObject::connect(&f.grid, &DataGrid::contextMenuRequested, &menu, [&](const QPoint& at) { menu.popup(at); });
    f.grid.show();
    QApplication::setActiveWindow(&f.grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.grid));
    auto* view = f.grid.view();
    view->setFocus();
    const QModelIndex current = view->model()->index(3, f.grid.model()->columnOf("STOKADI"));
    view->setCurrentIndex(current);
    QCursor::setPos(f.grid.mapToGlobal(QPoint(5, 5)));  // the mouse far from the current row

    // What the window system sends for the Menu key (or Shift+F10) reaches the window.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    // The keyboard context menu event, with no position, goes to the grid's window handle as the
    // window system delivers it.
    QCoreApplication::sendEvent(f.grid.windowHandle(), &menuKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
    // The current row's rectangle in global coordinates; the menu's top-left corner must fall
    // inside it.
    const QRect row = QRect(view->viewport()->mapToGlobal(view->visualRect(current).topLeft()),
                            view->visualRect(current).size());
    EXPECT_TRUE(row.contains(menu.pos())) << "menu at " << menu.pos().x() << "," << menu.pos().y();

    // In a freshly opened menu, Down selects the first entry.
    QTest::keyClick(&menu, Qt::Key_Down);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::PopupMenu);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), QStringLiteral("Satırı Sil"));
    EXPECT_EQ(a->child(1)->text(QAccessible::Name), QStringLiteral("Seçimleri Kaldır"));
    ASSERT_NE(menu.activeAction(), nullptr);
    EXPECT_EQ(menu.activeAction()->text(), QStringLiteral("Satırı Sil"));
    // The focused state of the first item is what a screen reader announces.
    EXPECT_TRUE(a->child(0)->state().focused);
    EXPECT_FALSE(a->child(1)->state().focused);
    menu.close();
}

TEST(DataGrid, CustomDrawHookReceivesHiddenColumnsValues) {
    data::MemTable t("stok");
    load(t,
         {{"BARKOD", FieldType::Text}, {"LISTEFIYAT1", FieldType::Float}, {"KAMPFIYAT", FieldType::Float},
          {"NETFIYAT", FieldType::Float}},
         {{S("P1"), D(100), D(0), D(90)}, {S("P2"), D(200), D(12.5), D(180)}});
    DataGrid grid;
    grid.setColumns({
        {"BARKOD", "Barkod", 2},
        {"LISTEFIYAT1", "Liste Fiyatı", 2, {}, Visibility::HiddenOffered},
        {"KAMPFIYAT", "Kampanyalı Fiyat", 2, {}, Visibility::Never},
        {"NETFIYAT", "Net Fiyatı", 2, {}, Visibility::HiddenOffered},
        {"FIYATBILGISI", "Fiyat Bilgisi", 2, {}, Visibility::Shown, CellKind::Custom},
    });
    std::map<int, std::tuple<double, double, double>> seen;
    QColor background;
    // Per row, the hook records two hidden-but-offered values and one never-shown value, and it
    // keeps the background brush it is given for row 1.
    grid.setCustomDrawHook("FIYATBILGISI", [&](QPainter* p, const QRect& r, const RowValues& row,
                                                const QStyleOptionViewItem& option) {
        seen[row.row()] = {row.asFloat("LISTEFIYAT1"), row.asFloat("KAMPFIYAT"), row.asFloat("NETFIYAT")};
        if (row.row() == 1) background = option.backgroundBrush.color();
        p->fillRect(r, option.backgroundBrush);
    });
    // The text hook supplies cellText for the custom column, here the net price as a plain number.
    grid.setCustomTextHook("FIYATBILGISI",
                           [](const RowValues& row) { return QString::number(row.asFloat("NETFIYAT")); });
    grid.resize(600, 300);
    grid.attach(&t);
    grid.focusRow(0);
    // grab paints the grid, which calls the draw hook for each row it paints.
    grid.grab();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(100.0, 0.0, 90.0));
    EXPECT_EQ(seen[1], std::make_tuple(200.0, 12.5, 180.0));
    // Row 0 is focused, so row 1 is painted unselected with the style's odd-row colour.
    EXPECT_EQ(background, grid.gridStyle().oddRow) << "the hook gets the row's background";
    EXPECT_EQ(grid.cellText(1, "FIYATBILGISI"), "180");
}

TEST(DataGrid, GroupingWithGroupFooters) {
    data::MemTable t("siparis");
    load(t,
         {{"SATICIADI", FieldType::Text}, {"TARIH", FieldType::DateTime}, {"TUTAR", FieldType::Float},
          {"IDNO", FieldType::Integer}},
         {{S("Zeki"), D(46000), D(100), I(1)},
          {S("Ahmet"), D(46001), D(50.5), I(2)},
          {S("Zeki"), D(46002), D(25), I(3)},
          {S("Çetin"), D(46003), D(10), I(4)},
          {S("Ahmet"), D(46004), D(4.5), I(5)},
          {S("Zeki"), D(46005), D(1), I(6)}});
    t.setDisplayFormat("TUTAR", "#,###,##0.00");
    DataGrid grid;
    grid.setDisplayLocale(kTurkish);
    grid.setColumns({
        {"SATICIADI", "", 1, {}, Visibility::Never},
        {"TARIH", "", 1},
        {"TUTAR", "", 1},
        {"IDNO", "", 1, {}, Visibility::HiddenOffered},
    });
    grid.attach(&t);
    grid.addFooter("TARIH", Aggregate::Count);
    grid.addFooter("TUTAR", Aggregate::Sum);
    // Group footers are declared apart from the overall footers and aggregate within each group.
    grid.addGroupFooter("TARIH", Aggregate::Count);
    grid.addGroupFooter("TUTAR", Aggregate::Sum);
    // Grouping works on SATICIADI even though that column is never shown.
    grid.setGroupBy("SATICIADI");

    // Groups in Turkish alphabetical order, each with its count and sum.
    struct G {
        QString key;
        int count;
        double sum;
    };
    // Çetin sorts between Ahmet and Zeki by Turkish collation; Zeki's sum is 100 + 25 + 1 = 126.
    const G expected[] = {{"Ahmet", 2, 55.0}, {"Çetin", 1, 10.0}, {"Zeki", 3, 126.0}};
    ASSERT_EQ(grid.groupCount(), 3);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(grid.groupKey(g), expected[g].key);
        EXPECT_EQ(grid.groupRowCount(g), expected[g].count);
        EXPECT_EQ(grid.groupFooterValue(g, "TARIH"), double(expected[g].count));
        EXPECT_EQ(grid.groupFooterValue(g, "TUTAR"), expected[g].sum);
    }
    EXPECT_EQ(grid.footerValue("TUTAR"), 191.0);
    // Group row, its data rows and its footer row for every group.
    auto* m = grid.model();
    // Each group adds a header row and a footer row to its data rows: 3 + 6 + 3.
    EXPECT_EQ(m->rowCount(), 3 + 6 + 3);
    EXPECT_EQ(m->rowKind(0), GridModel::RowKind::Group);
    // Model row 0 is Ahmet's header, so model row 1 is Ahmet's first data row, source row 1; model
    // row 3 is the footer after his two rows.
    EXPECT_EQ(m->sourceRow(1), 1);
    EXPECT_EQ(m->rowKind(3), GridModel::RowKind::GroupFooter);
    // The group footer uses the column's display format: 50.5 + 4.5 shows as 55,00.
    EXPECT_EQ(m->data(m->index(3, m->columnOf("TUTAR")), Qt::DisplayRole).toString(), "55,00");

    grid.collapseAll();
    EXPECT_EQ(m->rowCount(), 6) << "collapsed groups keep their header and footer rows";
    for (int g = 0; g < 3; ++g) EXPECT_FALSE(grid.isGroupExpanded(g));
    EXPECT_EQ(grid.footerValue("TUTAR"), 191.0) << "collapsing hides rows, it does not filter them";
    // Locating a row in a collapsed group opens that group only.
    EXPECT_TRUE(grid.focusRowWhere("IDNO", I(3)));
    // focusedRow reports the source row, 2 for IDNO 3, and only Zeki's group, index 2, opens.
    EXPECT_EQ(grid.focusedRow(), 2);
    EXPECT_TRUE(grid.isGroupExpanded(2));
    EXPECT_FALSE(grid.isGroupExpanded(0));

    // Filters apply inside groups; an emptied group disappears.
    grid.expandAll();
    // Keeping IDNO 1 to 3 empties Çetin's group, so two groups remain and Zeki's becomes group 1
    // with 100 + 25 = 125.
    grid.setFilter("IDNO", {"1", "2", "3"});
    ASSERT_EQ(grid.groupCount(), 2);
    EXPECT_EQ(grid.groupFooterValue(1, "TUTAR"), 125.0);
    EXPECT_EQ(grid.footerValue("TARIH"), 3.0);

    // An empty group field ends grouping; the filter still holds, leaving three plain rows.
    grid.setGroupBy({});
    EXPECT_EQ(grid.groupCount(), 0);
    EXPECT_EQ(m->rowCount(), 3);
}

TEST(DataGrid, SortingByHeaderOrdersRowsByValue) {
    CartFixture f;
    f.grid.sortBy("NETTUTAR", Qt::DescendingOrder);
    auto* m = f.grid.model();
    std::vector<int> order;
    for (int r = 0; r < m->rowCount(); ++r) order.push_back(m->sourceRow(r));
    EXPECT_EQ(order, (std::vector<int>{0, 3, 2, 1, 4}));  // 1234.5, 999.99, 400, 80.25, 10
    f.grid.sortBy("STOKADI");
    order.clear();
    for (int r = 0; r < m->rowCount(); ++r) order.push_back(m->sourceRow(r));
    EXPECT_EQ(order, (std::vector<int>{4, 0, 3, 2, 1}));  // empty, Fren b., Fren d., Şanzıman, Yağ
}

TEST(DataGrid, PictureCellsDecodeImageBytes) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    data::MemTable t("duyuru");
    // Row 0 holds the PNG bytes of the red 8x8 image, and row 1 holds bytes that are not an image.
    load(t, {{"RESIM", FieldType::Blob}, {"BASLIK", FieldType::Text}},
         {{Cell{wire::Blob{std::string(png.constData(), png.size())}}, S("one")},
          {Cell{wire::Blob{"not a picture"}}, S("two")}});
    DataGrid grid;
    // The picture column is fixed at 100 px, and BASLIK is never shown.
    grid.setColumns({{"RESIM", "", 1, {}, Visibility::Shown, CellKind::Picture, IconSet::None, 100},
                     {"BASLIK", "", 1, {}, Visibility::Never}});
    grid.setHeaderVisible(false);
    grid.setRowHeight(40);
    grid.resize(200, 200);
    grid.attach(&t);
    // Clearing the selection and the current index keeps the highlight from changing the colour
    // read back.
    grid.view()->clearSelection();
    grid.view()->selectionModel()->clearCurrentIndex();
    const QImage shot = grid.view()->viewport()->grab().toImage();
    // With a 40 px row and no header, y 20 lies in the middle of row 0 and y 60 in row 1.
    EXPECT_EQ(shot.pixelColor(50, 20), QColor(Qt::red)) << "picture drawn in the middle of the first row";
    EXPECT_NE(shot.pixelColor(50, 60), QColor(Qt::red)) << "undecodable bytes draw nothing";
}

namespace {

// The same family and pixel size as the listStyle the tooltip test gives the grid, so widths
// measured here match its cells.
QFont cellFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

// Asks the widget for the tooltip at a point the way the mouse resting there does.
void hoverFor(QWidget* w, const QPoint& pos) {
    // A ToolTip help event is what the widget gets when the mouse rests; sending it directly skips
    // the delay.
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QCoreApplication::sendEvent(w, &e);
}

void waitForNoTooltip() {
    QToolTip::hideText();
    // Polls up to 100 times, 20 ms apart, for a tooltip left by an earlier test to close.
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(20);
    ASSERT_FALSE(QToolTip::isVisible());
}

const QString kTwoLines = QStringLiteral("ARKA FREN KAMPANASI SAĞ SOL TAKIM");
const QString kTooLong = QStringLiteral("ARKA FREN KAMPANASI SAĞ SOL TAKIM BALATA VE YAY SETİ İLE BİRLİKTE");

}  // namespace

TEST(DataGrid, TextsWrapOntoTheRowsLinesBeforeTheyAreCut) {
    const QFont font = cellFont();
    const QFontMetrics fm(font);
    const int tall = 2 * fm.lineSpacing() + 2;  // room for two lines, as in a 40 px row
    const int low = fm.lineSpacing() + 4;
    const int margins = 2 * kCellTextMargin;
    // Wide enough for "ARKA FREN KAMPANASI" plus margins and slack, so the first line breaks after
    // it.
    const int firstHalf = fm.horizontalAdvance(QStringLiteral("ARKA FREN KAMPANASI")) + margins + 4;
    // Only "ARKA FREN" fits on a line, so the rest needs a cut on the second and last line.
    const int narrow = fm.horizontalAdvance(QStringLiteral("ARKA FREN")) + margins + 4;
    const struct {
        const char* what;
        QString text;
        int width;
        int height;
        QString shown;
        bool elided;
    } cases[] = {
        {"fits on one line", kTwoLines, fm.horizontalAdvance(kTwoLines) + margins + 2, tall, kTwoLines, false},
        {"wraps onto the second line", kTwoLines, firstHalf, tall, "ARKA FREN KAMPANASI\nSAĞ SOL TAKIM", false},
        {"cut on the last line", kTwoLines, narrow, tall,
         "ARKA FREN\n" + fm.elidedText("KAMPANASI SAĞ SOL TAKIM", Qt::ElideRight, narrow - margins), true},
        {"a low row cuts its one line", kTwoLines, firstHalf, low,
         fm.elidedText(kTwoLines, Qt::ElideRight, firstHalf - margins), true},
        {"the text's own line breaks hold", "BALATA\nÖN", 200, tall, "BALATA\nÖN", false},
        {"empty", "", 200, tall, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownText shown = wrappedCellText(font, c.text, c.width, c.height);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.elided, c.elided);
        // A cut text ends in the ellipsis character U+2026 that elidedText adds.
        if (c.elided) EXPECT_TRUE(shown.text.endsWith(QChar(0x2026)));
    }
}

TEST(DataGrid, ACutCellShowsItsFullTextAsTooltipAndAScreenReaderReadsItWhole) {
    data::MemTable t("stok");
    load(t, {{"ADI", FieldType::Text}, {"FIYAT", FieldType::Float}},
         {{S("FREN DİSKİ"), D(12.5)}, {S("ARKA FREN KAMPANASI SAĞ SOL TAKIM"), D(1)},
          {S("ARKA FREN KAMPANASI SAĞ SOL TAKIM BALATA VE YAY SETİ İLE BİRLİKTE"), D(2)}});
    DataGrid grid;
    GridStyle style = listStyle(QStringLiteral("Arial"), 13);
    style.rowHeight = 40;
    grid.setGridStyle(style);
    grid.setColumns({{"ADI", "Stok Açıklama", 3}, {"FIYAT", "Fiyat", 1}});
    grid.attach(&t);
    grid.resize(600, 300);
    grid.show();
    const QFontMetrics fm(cellFont());
    // ADI gets room for "ARKA FREN KAMPANASI" per line, so row 1 wraps onto its two lines whole
    // and row 2 has to be cut.
    grid.setColumnWidth("ADI", fm.horizontalAdvance(QStringLiteral("ARKA FREN KAMPANASI")) + 2 * kCellTextMargin + 6);
    QCoreApplication::processEvents();
    auto* view = grid.view();
    auto* model = grid.model();
    const int adi = model->columnOf("ADI");
    const auto centre = [&](int row) { return view->visualRect(model->index(row, adi)).center(); };

    waitForNoTooltip();
    // The short text and the one that wraps onto the second line are shown whole: no tooltip.
    for (int row : {0, 1}) {
        // Hovering a cell that is shown whole brings no tooltip.
        hoverFor(view->viewport(), centre(row));
        EXPECT_FALSE(QToolTip::isVisible()) << row;
    }
    hoverFor(view->viewport(), centre(2));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), grid.cellText(2, "ADI"));
    // The tooltip role gives the full text too.
    EXPECT_EQ(model->data(model->index(2, adi), Qt::ToolTipRole).toString(), grid.cellText(2, "ADI"));

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleInterface* cell = table->tableInterface()->cellAt(2, adi);
    ASSERT_NE(cell, nullptr);
    // The accessible name is the whole cell text, not the cut text on screen.
    EXPECT_EQ(cell->text(QAccessible::Name), grid.cellText(2, "ADI"));
}

TEST(DataGrid, AColumnTooNarrowForItsCaptionHasTheCaptionAsTooltip) {
    CartFixture f;
    f.grid.show();
    auto* header = static_cast<GridHeader*>(f.grid.view()->horizontalHeader());
    const int stokadi = f.grid.model()->columnOf("STOKADI");
    const auto middle = [&] {
        return QPoint(header->sectionViewportPosition(stokadi) + header->sectionSize(stokadi) / 2, header->height() / 2);
    };
    // captionWidth is the width the header needs to show the caption whole, and at that width no
    // tooltip appears.
    f.grid.setColumnWidth("STOKADI", header->captionWidth(stokadi));
    QCoreApplication::processEvents();
    waitForNoTooltip();
    hoverFor(header->viewport(), middle());
    EXPECT_FALSE(QToolTip::isVisible()) << "the caption is shown whole";

    f.grid.setColumnWidth("STOKADI", 40);  // the user dragged it narrow
    QCoreApplication::processEvents();
    hoverFor(header->viewport(), middle());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Stok Açıklama");
}

TEST(DataGrid, ScreenReadersReadEachFooterValueWithItsColumnsCaption) {
    CartFixture f;
    f.grid.addFooter("BARKOD", Aggregate::Count);
    f.grid.addFooter("NETTUTAR", Aggregate::Sum, "#,###,##0.00");
    f.grid.show();
    QCoreApplication::processEvents();
    // The footer is found by object name, and each value in it is a QLabel named footer_ plus the
    // field.
    QWidget* footer = f.grid.findChild<QWidget*>(QStringLiteral("gridFooter"));
    ASSERT_NE(footer, nullptr);
    // The value an assistive technology finds under the footer for a caption, if it is shown.
    const auto read = [&](const QString& caption) -> std::optional<QString> {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(footer);
        for (int i = 0; bar && i < bar->childCount(); ++i) {
            QAccessibleInterface* c = bar->child(i);
            // Hidden children and other captions are skipped; the caption is read from the
            // description and the value from the name.
            if (c->state().invisible || c->text(QAccessible::Description) != caption) continue;
            EXPECT_EQ(c->role(), QAccessible::StaticText);
            return c->text(QAccessible::Name);
        }
        return std::nullopt;
    };
    // 1234.5 + 80.25 + 400 + 999.99 + 10 = 2724.74, shown in Turkish format.
    EXPECT_EQ(read("Net Tutar"), QString("2.724,74"));
    EXPECT_EQ(read("Barkod"), QString("5"));
    EXPECT_EQ(read("Miktar"), std::nullopt) << "no footer there";

    // It sits over the value under its column, and follows filters and hidden columns.
    const int nettutar = f.grid.model()->columnOf("NETTUTAR");
    auto* label = footer->findChild<QLabel*>(QStringLiteral("footer_NETTUTAR"));
    ASSERT_NE(label, nullptr);
    // The column's left edge in footer coordinates: the viewport origin mapped into the grid,
    // minus the footer's x, plus the section's position in the viewport.
    const int columnLeft = f.grid.view()->viewport()->mapTo(&f.grid, QPoint(0, 0)).x() - footer->x() +
                           f.grid.view()->horizontalHeader()->sectionViewportPosition(nettutar);
    EXPECT_LT(label->geometry().left(), columnLeft + f.grid.columnWidth("NETTUTAR"));
    EXPECT_GT(label->geometry().right(), columnLeft);
    f.grid.setFilter("VEREN", {"Ali"});
    // Ali's rows give 1234.5 + 400 = 1634.5.
    EXPECT_EQ(read("Net Tutar"), QString("1.634,50"));
    f.grid.setColumnVisible("NETTUTAR", false);
    // Hiding the column hides its footer value as well.
    EXPECT_EQ(read("Net Tutar"), std::nullopt);
}
