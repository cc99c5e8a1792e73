/*
 * Wraps a QTableView over a GridModel with a custom header, delegate, row indicator and a footer
 * strip below. visible_ and offered_ hold one flag per model column, in the model's column order,
 * for the header's hidden state and the column chooser. Focus and the table's record cursor follow
 * each other in both directions; syncingCursor_ stops the echo. Widths come from the weight rule
 * in ColumnFitting or from measured content. beginUpdate/endUpdate nest so that painting resumes
 * once, at the outermost end.
 */
#include "grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <variant>

#include "grid/ColumnFitting.h"
#include "grid/GridModel.h"
#include "grid/GridParts.h"
#include "grid/SpreadsheetExport.h"
#include "platform/Services.h"

namespace grid {

// The model is created first because the header, delegate and footer all take it. applyStyle runs
// only after the footer exists, because it sets the footer's font and height.
DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    model_ = new GridModel(this);
    view_ = new GridTableView(this, this);
    view_->setObjectName(QStringLiteral("gridView"));
    header_ = new GridHeader(this, model_, view_);
    view_->setHorizontalHeader(header_);
    view_->setModel(model_);
    delegate_ = new GridDelegate(this, model_, view_);
    view_->setItemDelegate(delegate_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setTabKeyNavigation(false);
    view_->setVerticalHeader(new RowIndicator(this, view_));
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setVisible(false);
    // The row indicator starts hidden at a fixed 14 pixels wide; setRowIndicatorVisible shows it.
    view_->verticalHeader()->setFixedWidth(14);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setMinimumSectionSize(8);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    footer_ = new FooterView(this, model_, view_, this);
    footer_->setObjectName(QStringLiteral("gridFooter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    setFocusProxy(view_);

    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::onModelReset);
    // The footer repaints on footer changes and on any section resize, move, geometry change or
    // horizontal scroll, so its cells stay under their columns.
    connect(model_, &GridModel::footersChanged, footer_, [this] { footer_->refresh(); });
    // Any data change drops the delegate's cached pictures so they are drawn again from the new
    // values.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { delegate_->clearPictures(); });
    connect(model_, &GridModel::tableCursorMoved, this, &DataGrid::onTableCursorMoved);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentChanged(current); });
    connect(view_, &QAbstractItemView::doubleClicked, this, &DataGrid::onDoubleClicked);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(view_->viewport()->mapToGlobal(pos)); });
    connect(header_, &QWidget::customContextMenuRequested, this, &DataGrid::onHeaderMenu);
    connect(header_, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(header_, &GridHeader::filterButtonClicked, this, &DataGrid::onFilterButton);
    const auto repaintFooter = [this] { footer_->refresh(); };
    connect(header_, &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(header_, &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(header_, &QHeaderView::geometriesChanged, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);

    applyStyle();
    footer_->setVisible(false);
}

// The popup is closed and the table released before the widgets go. Cutting the header's
// connections to this grid stops its signals from reaching handlers during teardown.
DataGrid::~DataGrid() {
    if (popup_) popup_->close();
    model_->setTable(nullptr);
    // The view and footer read this grid's style while they go; let them go first.
    header_->disconnect(this);
    delete footer_;
    footer_ = nullptr;
    delete view_;
    view_ = nullptr;
}

QTableView* DataGrid::view() const { return view_; }

int DataGrid::col(const QString& field) const { return model_->columnOf(field); }

// --- columns -----------------------------------------------------------------------------

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    // StaffOnly columns are shown and offered only in staff mode. HiddenOffered columns start
    // hidden but appear in the chooser. Any other kind that is not Shown is neither shown nor
    // offered.
    model_->setColumns(columns);
    offered_.resize(columns.size());
    visible_.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const auto v = columns[i].visibility;
        const bool staff = v == Visibility::StaffOnly && staffMode_;
        visible_[i] = v == Visibility::Shown || staff;
        offered_[i] = v == Visibility::Shown || v == Visibility::HiddenOffered || staff;
    }
    applyColumnStates();
    // The footer shows only when both the caller allows it and the model has footer definitions.
    footer_->setVisible(footerVisible_ && model_->hasFooters());
}

const QVector<GridColumn>& DataGrid::columns() const { return model_->columns(); }

bool DataGrid::hasColumn(const QString& field) const { return col(field) >= 0; }

void DataGrid::applyColumnStates() {
    for (int i = 0; i < model_->columnCount(); ++i) {
        // A column with no flag yet counts as visible. A positive fixedWidth is reapplied on every
        // call, undoing any manual resize of that column.
        const bool visible = i < visible_.size() ? visible_[i] : true;
        header_->setSectionHidden(i, !visible);
        const auto& def = model_->column(i);
        if (def.fixedWidth > 0) header_->resizeSection(i, def.fixedWidth);
    }
    footer_->refresh();
}

void DataGrid::setStaffMode(bool on) {
    staffMode_ = on;
    // Only StaffOnly columns change, and any chooser choice made on them is overwritten by the
    // mode.
    for (int i = 0; i < model_->columnCount() && i < visible_.size(); ++i) {
        if (model_->column(i).visibility != Visibility::StaffOnly) continue;
        visible_[i] = on;
        offered_[i] = on;
    }
    applyColumnStates();
}

void DataGrid::setColumnVisible(const QString& field, bool visible) {
    const int c = col(field);
    if (c < 0 || c >= visible_.size()) return;
    visible_[c] = visible;
    header_->setSectionHidden(c, !visible);
    // A section shown again narrower than 8 pixels, the header's minimum, gets the default size so
    // it can be seen.
    if (visible && header_->sectionSize(c) < 8) header_->resizeSection(c, header_->defaultSectionSize());
    // Passing viewport width plus 30 cancels the 30 pixels weightUnit holds back, so the weights
    // share the visible width exactly.
    if (autoWidth_) fitByWeight(view_->viewport()->width() + 30);
    footer_->refresh();
}

bool DataGrid::isColumnVisible(const QString& field) const {
    const int c = col(field);
    return c >= 0 && !header_->isSectionHidden(c);
}

void DataGrid::setColumnOffered(const QString& field, bool offered) {
    const int c = col(field);
    if (c < 0 || c >= offered_.size()) return;
    offered_[c] = offered;
}

bool DataGrid::isColumnOffered(const QString& field) const {
    const int c = col(field);
    return c >= 0 && c < offered_.size() && offered_[c];
}

// Fields come in model column order, unlike visibleFields, which follows the on-screen order after
// moves.
QStringList DataGrid::chooserFields() const {
    QStringList out;
    for (int i = 0; i < model_->columnCount() && i < offered_.size(); ++i)
        if (offered_[i]) out << model_->column(i).field;
    return out;
}

QStringList DataGrid::visibleFields() const {
    QStringList out;
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (!header_->isSectionHidden(logical)) out << model_->column(logical).field;
    }
    return out;
}

// Each checkable action toggles its column through setColumnVisible. The caller owns the returned
// menu. The filter-clearing action is enabled only while some filter is set.
QMenu* DataGrid::buildHeaderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("columnChooser"));
    for (const QString& field : chooserFields()) {
        const int c = col(field);
        QAction* a = menu->addAction(model_->column(c).headerText());
        a->setCheckable(true);
        a->setChecked(!header_->isSectionHidden(c));
        a->setData(field);
        connect(a, &QAction::toggled, this, [this, field](bool on) { setColumnVisible(field, on); });
    }
    menu->addSeparator();
    QAction* fit = menu->addAction(QStringLiteral("En Uygun Genişlik"));
    connect(fit, &QAction::triggered, this, &DataGrid::bestFit);
    QAction* clear = menu->addAction(QStringLiteral("Filtreleri Temizle"));
    clear->setEnabled(model_->anyFilter());
    connect(clear, &QAction::triggered, this, &DataGrid::clearFilters);
    return menu;
}

void DataGrid::onHeaderMenu(const QPoint& pos) {
    if (!chooserEnabled_) return;
    QMenu* menu = buildHeaderMenu(this);
    // The menu deletes itself once closed, so each right-click leaves nothing behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header_->mapToGlobal(pos));
}

void DataGrid::setColumnWidth(const QString& field, int width) {
    const int c = col(field);
    if (c >= 0) header_->resizeSection(c, width);
}

int DataGrid::columnWidth(const QString& field) const {
    const int c = col(field);
    return c >= 0 ? header_->sectionSize(c) : 0;
}

void DataGrid::setCustomDrawHook(const QString& field, CustomDrawHook hook) {
    delegate_->setDrawHook(field, std::move(hook));
    view_->viewport()->update();
}

void DataGrid::setCustomTextHook(const QString& field, CustomTextHook hook) {
    model_->setCustomText(field, std::move(hook));
}

// --- binding -----------------------------------------------------------------------------

void DataGrid::attach(data::MemTable* table) {
    model_->setTable(table);
    // Rebuilding the flags to the new column count makes every column visible and offered,
    // dropping earlier hidden states.
    if (model_->columns().size() != visible_.size()) {  // generated columns
        visible_.fill(true, model_->columnCount());
        offered_.fill(true, model_->columnCount());
        applyColumnStates();
    }
}

void DataGrid::detach() { model_->setTable(nullptr); }

bool DataGrid::isAttached() const { return model_->table() != nullptr; }

data::MemTable* DataGrid::table() const { return model_->table(); }

void DataGrid::beginUpdate() {
    // Only the outermost begin turns painting off.
    if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void DataGrid::endUpdate() {
    // An unmatched endUpdate is ignored, so the depth never goes negative.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) {
        setUpdatesEnabled(true);
        footer_->refresh();
        view_->viewport()->update();
    }
}

// Runs after every model reset. It clears cached pictures, rebuilds the column flags if the column
// count changed, and re-evaluates the footer.
void DataGrid::onModelReset() {
    delegate_->clearPictures();
    if (model_->columns().size() != visible_.size()) {
        visible_.fill(true, model_->columnCount());
        offered_.fill(true, model_->columnCount());
        applyColumnStates();
    }
    footer_->setVisible(footerVisible_ && model_->hasFooters());
    footer_->refresh();
    // Focus follows the table's current row, as the windows read it.
    auto* t = model_->table();
    if (!t || model_->rowCount() == 0) return;
    // If the table is empty, or its current record is not displayed because it is filtered out or
    // in a collapsed group, focus falls back to display row 0.
    int display = t->isEmpty() ? -1 : model_->displayRowOf(static_cast<int>(t->recNo()));
    if (display < 0) display = 0;
    setCurrentDisplayRow(display);
}

// --- focus -------------------------------------------------------------------------------

int DataGrid::firstVisibleColumn() const {
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        if (!header_->isSectionHidden(logical)) return logical;
    }
    return 0;
}

void DataGrid::setCurrentDisplayRow(int displayRow) {
    // Out-of-range rows are ignored. The current column is kept unless it is invalid or hidden,
    // and the whole row is selected and scrolled into view.
    if (displayRow < 0 || displayRow >= model_->rowCount()) return;
    int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : firstVisibleColumn();
    if (column < 0 || column >= model_->columnCount() || header_->isSectionHidden(column)) column = firstVisibleColumn();
    const QModelIndex idx = model_->index(displayRow, column);
    view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(idx);
}

int DataGrid::focusedRow() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !model_->table()) return -1;
    // Maps the display row to a table row through the model. Callers here treat a negative result
    // as no data row, as on a group header.
    return model_->sourceRow(current.row());
}

data::Cell DataGrid::focusedValue(const QString& field) const {
    const int row = focusedRow();
    if (row < 0) return {};
    return RowValues(model_->table(), row).value(field.toStdString());
}

RowValues DataGrid::focusedValues() const { return RowValues(model_->table(), focusedRow()); }

bool DataGrid::focusRow(int tableRow) {
    auto* t = model_->table();
    if (!t || tableRow < 0 || static_cast<std::size_t>(tableRow) >= t->rowCount()) return false;
    int display = model_->displayRowOf(tableRow);
    // A row that is not displayed while grouping is on gets every group whose key equals its group
    // text expanded, then is looked up again. A row that still has no display position (for
    // example, filtered out) gives false.
    if (display < 0 && model_->groupColumn() >= 0) {
        // The row may sit in a collapsed group.
        const QString key = model_->cellText(tableRow, model_->groupColumn());
        for (int g = 0; g < model_->groupCount(); ++g)
            if (model_->groupKey(g) == key) model_->setGroupExpanded(g, true);
        display = model_->displayRowOf(tableRow);
    }
    if (display < 0) return false;
    setCurrentDisplayRow(display);
    return true;
}

bool DataGrid::focusRowWhere(const QString& field, const data::Cell& value) {
    auto* t = model_->table();
    if (!t) return false;
    const int f = t->fieldIndex(field.toStdString());
    if (f < 0) return false;
    // Rows are searched in display order, and only the first equal cell is used; its result is
    // whatever focusRow returns for it.
    for (int r : model_->rowsInOrder()) {
        if (data::cellEquals(t->cell(static_cast<std::size_t>(r), static_cast<std::size_t>(f)), value))
            return focusRow(r);
    }
    return false;
}

QString DataGrid::focusedField() const {
    const QModelIndex current = view_->currentIndex();
    const int c = current.isValid() ? current.column() : firstVisibleColumn();
    return c >= 0 && c < model_->columnCount() ? model_->column(c).field : QString();
}

void DataGrid::setFocusedField(const QString& field) {
    const int c = col(field);
    if (c < 0) return;
    const QModelIndex current = view_->currentIndex();
    // The current row is kept, or row 0 when nothing is current; an empty grid is left alone.
    const int row = current.isValid() ? current.row() : 0;
    if (row >= model_->rowCount()) return;
    view_->selectionModel()->setCurrentIndex(model_->index(row, c),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::onCurrentChanged(const QModelIndex& current) {
    if (!current.isValid()) return;
    const int src = model_->sourceRow(current.row());
    auto* t = model_->table();
    // The table cursor is moved only when the row is a data row, the table is not being edited,
    // the cursor is elsewhere, and the change did not itself come from the table. The flag around
    // setRecNo makes onTableCursorMoved ignore the resulting signal.
    if (src >= 0 && t && !t->editing() && t->recNo() != static_cast<std::size_t>(src) && !syncingCursor_) {
        syncingCursor_ = true;
        t->setRecNo(static_cast<std::size_t>(src));
        syncingCursor_ = false;
    }
    if (view_->verticalHeader()->isVisible()) view_->verticalHeader()->viewport()->update();
    // Emitted for every valid current index, including group rows, where src is passed on as the
    // model mapped it.
    emit focusedRowChanged(src);
}

void DataGrid::onTableCursorMoved(int row) {
    // Ignored while this grid is moving the cursor itself. Otherwise the flag keeps the focus
    // change below from writing the cursor back.
    if (syncingCursor_) return;
    syncingCursor_ = true;
    focusRow(row);
    syncingCursor_ = false;
}

void DataGrid::onDoubleClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    // A double-click on a group row toggles that group and focuses its header row. Only data rows
    // emit rowDoubleClicked, with their table row and field.
    if (model_->rowKind(index.row()) == GridModel::RowKind::Group) {
        const int g = model_->groupOf(index.row());
        setGroupExpanded(g, !model_->isGroupExpanded(g));
        return;
    }
    const int src = model_->sourceRow(index.row());
    if (src >= 0) emit rowDoubleClicked(src, model_->column(index.column()).field);
}

// --- incremental search ------------------------------------------------------------------

bool DataGrid::incrementalSearch(const QString& text) {
    // Matches a case-insensitive prefix of the filter text in the current (or first visible)
    // column, uppercased with the model's locale. The search starts at the current row itself and
    // wraps. Example: 10 rows with row 7 current checks 7, 8, 9, then 0 to 6.
    if (text.isEmpty() || model_->rowCount() == 0) return false;
    const QModelIndex current = view_->currentIndex();
    int column = current.isValid() ? current.column() : firstVisibleColumn();
    if (header_->isSectionHidden(column)) column = firstVisibleColumn();
    const QLocale& locale = model_->textContext().locale;
    const QString wanted = locale.toUpper(text);
    const int rows = model_->rowCount();
    const int start = current.isValid() ? current.row() : 0;
    for (int i = 0; i < rows; ++i) {
        const int r = (start + i) % rows;
        const int src = model_->sourceRow(r);
        if (src < 0) continue;
        const QString cell = model_->filterText(src, column);
        // Cells shorter than the typed text cannot match and are skipped before uppercasing.
        if (cell.size() < text.size()) continue;
        if (locale.toUpper(cell.left(text.size())) == wanted) {
            view_->selectionModel()->setCurrentIndex(model_->index(r, column),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view_->scrollTo(model_->index(r, column));
            return true;
        }
    }
    return false;
}

bool DataGrid::typeSearchKey(const QString& text) {
    // The typed text is kept only when the extended text finds a row. A key that matches nothing
    // leaves searchText_ and the focus unchanged.
    const QString extended = searchText_ + text;
    if (!incrementalSearch(extended)) return false;
    searchText_ = extended;
    return true;
}

// --- footers -----------------------------------------------------------------------------

void DataGrid::addFooter(const QString& field, Aggregate kind, const QString& format) {
    // The footer strip appears at once if the caller allows footers.
    model_->setFooter(col(field), kind, format);
    footer_->setVisible(footerVisible_ && model_->hasFooters());
}

void DataGrid::addGroupFooter(const QString& field, Aggregate kind, const QString& format) {
    model_->setGroupFooter(col(field), kind, format);
}

void DataGrid::clearFooters() {
    model_->clearFooters();
    footer_->setVisible(false);
}

std::optional<double> DataGrid::footerValue(const QString& field) const { return model_->footerValue(col(field)); }

QString DataGrid::footerText(const QString& field) const { return model_->footerText(col(field)); }

void DataGrid::setFooterVisible(bool visible) {
    // The wish is stored so that later setColumns, addFooter and model resets honour it.
    // isFooterVisible reports the strip itself, which stays hidden while there are no footers.
    footerVisible_ = visible;
    footer_->setVisible(visible && model_->hasFooters());
}

bool DataGrid::isFooterVisible() const { return !footer_->isHidden(); }

// --- filters and sorting -----------------------------------------------------------------

void DataGrid::setFilter(const QString& field, const QStringList& values) { model_->setFilter(col(field), values); }

void DataGrid::clearFilter(const QString& field) { model_->clearFilter(col(field)); }

void DataGrid::clearFilters() { model_->clearFilters(); }

QStringList DataGrid::filterValues(const QString& field) const { return model_->filterValues(col(field)); }

QStringList DataGrid::distinctValues(const QString& field) const { return model_->distinctValues(col(field)); }

void DataGrid::setFilterButtonsVisible(bool visible) { header_->setFilterButtonsVisible(visible); }

FilterPopup* DataGrid::showFilterPopup(const QString& field) {
    const int c = col(field);
    if (c < 0 || !model_->table()) return nullptr;
    // The popup opens at the bottom-left corner of the column's header cell. nullptr is returned
    // for an unknown field or with no table attached.
    onFilterButton(c, header_->mapToGlobal(QPoint(header_->sectionViewportPosition(c), header_->height())));
    return popup_;
}

void DataGrid::onFilterButton(int section, const QPoint& globalPos) {
    // Only one filter popup is open at a time; opening another closes the previous one.
    if (popup_) popup_->close();
    popup_ = new FilterPopup(model_, section, this);
    popup_->move(globalPos);
    popup_->show();
}

void DataGrid::setSortingEnabled(bool enabled) { sortingEnabled_ = enabled; }

void DataGrid::sortBy(const QString& field, Qt::SortOrder order) { model_->sort(col(field), order); }

void DataGrid::onHeaderClicked(int section) {
    if (!sortingEnabled_) return;
    // Clicks on the section already sorted ascending switch it to descending; any other click
    // sorts ascending, so repeated clicks alternate.
    const Qt::SortOrder order = model_->sortColumn() == section && model_->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    model_->sort(section, order);
}

int DataGrid::rowCount() const { return model_->dataRowCount(); }

// --- grouping ----------------------------------------------------------------------------

void DataGrid::setGroupBy(const QString& field) { model_->setGroupColumn(field.isEmpty() ? -1 : col(field)); }

QString DataGrid::groupField() const {
    const int g = model_->groupColumn();
    return g >= 0 ? model_->column(g).field : QString();
}

int DataGrid::groupCount() const { return model_->groupCount(); }
QString DataGrid::groupKey(int group) const { return model_->groupKey(group); }
int DataGrid::groupRowCount(int group) const { return model_->groupRowCount(group); }
bool DataGrid::isGroupExpanded(int group) const { return model_->isGroupExpanded(group); }

void DataGrid::setGroupExpanded(int group, bool expanded) {
    if (group < 0 || group >= model_->groupCount()) return;
    model_->setGroupExpanded(group, expanded);
    // Focus moves to the group's header row so it is not left on a row that collapsing hid.
    setCurrentDisplayRow(model_->groupHeaderRow(group));
}

std::optional<double> DataGrid::groupFooterValue(int group, const QString& field) const {
    return model_->groupFooterValue(group, col(field));
}

void DataGrid::collapseAll() { model_->setAllGroupsExpanded(false); }
void DataGrid::expandAll() { model_->setAllGroupsExpanded(true); }

// --- appearance --------------------------------------------------------------------------

void DataGrid::applyStyle() {
    // Without a style font the application font is used. The header and footer share the header
    // font, which defaults to a bold application font.
    view_->setFont(style_.font.value_or(QApplication::font()));
    QFont hf = style_.headerFont.value_or([] {
        QFont f = QApplication::font();
        f.setBold(true);
        return f;
    }());
    header_->setFont(hf);
    footer_->setFont(hf);
    header_->setFixedHeight(style_.headerHeight);
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setDefaultSectionSize(style_.rowHeight);
    // The footer height is taken from its size hint only after its font is set, so it fits the
    // text.
    footer_->setFixedHeight(footer_->sizeHint().height());
    QPalette pal = view_->palette();
    // Only the Base color is set, from oddRow.
    pal.setColor(QPalette::Base, style_.oddRow);
    view_->setPalette(pal);
    header_->viewport()->update();
    view_->viewport()->update();
    footer_->refresh();
}

void DataGrid::setGridStyle(const GridStyle& style) {
    style_ = style;
    applyStyle();
}

void DataGrid::setHeaderHeight(int px) {
    // Stored in style_ as well, so a later applyStyle keeps the new height.
    style_.headerHeight = px;
    header_->setFixedHeight(px);
}

void DataGrid::setRowHeight(int px) {
    style_.rowHeight = px;
    view_->verticalHeader()->setDefaultSectionSize(px);
}

void DataGrid::setHeaderVisible(bool visible) { header_->setVisible(visible); }

void DataGrid::setRowIndicatorVisible(bool visible) { view_->verticalHeader()->setVisible(visible); }

void DataGrid::setGridLinesVisible(bool visible) {
    style_.showGridLines = visible;
    view_->viewport()->update();
}

void DataGrid::setPixelScrolling(bool on) {
    view_->setVerticalScrollMode(on ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
}

void DataGrid::setColumnsMovable(bool on) { header_->setSectionsMovable(on); }

void DataGrid::setColumnsResizable(bool on) {
    header_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void DataGrid::setColumnChooserEnabled(bool on) { chooserEnabled_ = on; }

void DataGrid::setDisplayLocale(const QLocale& locale) { model_->setLocale(locale); }

QString DataGrid::cellText(int tableRow, const QString& field) const {
    const int c = col(field);
    return c >= 0 ? model_->cellText(tableRow, c) : QString();
}

// --- column widths -----------------------------------------------------------------------

void DataGrid::fitColumns(int screenWidth) {
    // Screens of at least kWeightFitMinScreenWidth pixels share the width by weight; narrower ones
    // size each column to its content.
    if (fitsByWeight(screenWidth))
        fitByWeight();
    else
        bestFit();
}

void DataGrid::fitByWeight(int gridWidth) {
    // A negative width means the grid's own width. Hidden columns are skipped, and fixed-width
    // columns keep their size and take their width off the room shared out. Example: width 800,
    // one fixed column of 100, and weights 1 and 3 give room 670, unit 167, widths 167 and 501.
    if (gridWidth < 0) gridWidth = width();
    std::vector<int> weights;
    std::vector<int> sections;
    int fixedTotal = 0;  // visible fixed-width columns keep their room
    for (int i = 0; i < model_->columnCount(); ++i) {
        if (header_->isSectionHidden(i)) continue;
        if (model_->column(i).fixedWidth > 0) {
            fixedTotal += model_->column(i).fixedWidth;
            continue;
        }
        weights.push_back(model_->column(i).weight);
        sections.push_back(i);
    }
    // No column is narrower than what shows its caption, nor a number or date column narrower
    // than its widest value and its footer: the room comes from the columns that have more.
    std::vector<int> least;
    least.reserve(sections.size());
    for (int section : sections) {
        // With the header hidden, captions set no minimum.
        const int caption = header_->isHidden() ? 0 : header_->captionWidth(section);
        least.push_back(std::max(caption, valueWidth(section)));
    }
    const std::vector<int> widths = fitColumnWidths(weights, gridWidth - fixedTotal, least);
    // The resizes are batched so the footer and viewport repaint once at the end.
    beginUpdate();
    for (std::size_t k = 0; k < sections.size(); ++k) header_->resizeSection(sections[k], widths[k]);
    endUpdate();
}

int DataGrid::preferredWidth(int column) const {
    const auto& def = model_->column(column);
    // Starts from the header's size hint. Icon and checkbox columns get fixed minimums, and
    // picture columns keep at least their current width.
    int width = header_->sectionSizeHint(column);
    const QFontMetrics fm(view_->font());
    switch (def.kind) {
    case CellKind::Icon: return std::max(width, 32);
    case CellKind::CheckBox: return std::max(width, 28);
    case CellKind::Picture: return std::max(width, header_->sectionSize(column));
    default: break;
    }
    // Measures the rows at the top; a long list is judged by its first thousand rows.
    const int rows = std::min(model_->rowCount(), 1000);
    for (int r = 0; r < rows; ++r) {
        const int src = model_->sourceRow(r);
        if (src < 0) continue;
        const QString text = model_->cellText(src, column);
        int w = 0;
        if (def.kind == CellKind::MultiLine) {
            // Multi-line cells are as wide as their widest line, capped at 400 pixels. Every
            // measured cell gets 10 pixels of padding.
            for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
            w = std::min(w, 400);
        } else {
            w = fm.horizontalAdvance(text);
        }
        width = std::max(width, w + 10);
    }
    const QString foot = model_->footerText(column);
    // Footer text, measured in the footer font, adds 12 pixels.
    if (!foot.isEmpty()) width = std::max(width, QFontMetrics(footer_->font()).horizontalAdvance(foot) + 12);
    return width;
}

int DataGrid::valueWidth(int column) const {
    const auto& def = model_->column(column);
    // Only Text and Number columns bound to a table field have a value width; any other gives 0
    // and so no minimum.
    if (def.kind != CellKind::Text && def.kind != CellKind::Number) return 0;
    if (model_->fieldIndex(column) < 0) return 0;
    // Numbers: the smallest and largest values are the widest texts (with the longest date-time
    // text of the first rows as a guard for dates); the footer's text counts too.
    int lowRow = -1, highRow = -1;
    double low = 0, high = 0;
    bool numeric = false;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const int src = model_->sourceRow(r);
        if (src < 0) continue;
        const data::Cell& c = model_->cell(src, column);
        double v = 0;
        if (const auto* d = std::get_if<double>(&c)) v = *d;
        else if (const auto* i = std::get_if<std::int64_t>(&c)) v = static_cast<double>(*i);
        else if (data::cellIsNull(c)) continue;
        else return 0;  // a text column
        numeric = true;
        if (lowRow < 0 || v < low) low = v, lowRow = src;
        if (highRow < 0 || v > high) high = v, highRow = src;
    }
    const QString foot = model_->footerText(column);
    // A column whose cells are all null and which has no footer sets no minimum.
    if (!numeric && foot.isEmpty()) return 0;
    const QFontMetrics fm(view_->font());
    int width = 0;
    for (int src : {lowRow, highRow})
        if (src >= 0) width = std::max(width, fm.horizontalAdvance(model_->cellText(src, column)));
    // The first 50 displayed data rows are measured too, in case a formatted text is wider than
    // those of the extreme values.
    for (int r = 0, seen = 0; r < model_->rowCount() && seen < 50; ++r)
        if (const int src = model_->sourceRow(r); src >= 0) {
            width = std::max(width, fm.horizontalAdvance(model_->cellText(src, column)));
            ++seen;
        }
    // Cell text gets the cell margin on both sides plus 2 pixels; the footer text is measured in
    // the header font, when one is set, plus its margin.
    int needed = width > 0 ? width + 2 * kCellTextMargin + 2 : 0;
    if (!foot.isEmpty()) {
        const QFontMetrics footFm(style_.headerFont.value_or(footer_->font()));
        needed = std::max(needed, footFm.horizontalAdvance(foot) + kFooterTextMargin);
    }
    return needed;
}

void DataGrid::bestFit() {
    beginUpdate();
    for (int i = 0; i < model_->columnCount(); ++i) {
        // Hidden columns and fixed-width columns keep their size.
        if (header_->isSectionHidden(i) || model_->column(i).fixedWidth > 0) continue;
        header_->resizeSection(i, preferredWidth(i));
    }
    endUpdate();
}

void DataGrid::setAutoWidth(bool on) {
    autoWidth_ = on;
    // Turning the setting on refits at once; resizeEvent then refits on every resize.
    if (on) fitByWeight(view_->viewport()->width() + 30);
}

void DataGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (autoWidth_) fitByWeight(view_->viewport()->width() + 30);
}

// --- export ------------------------------------------------------------------------------

bool DataGrid::writeSpreadsheet(const QString& path, QString* error) const {
    QVector<ExportColumn> cols;
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        // Exports the visible columns in on-screen order, each with its current pixel width.
        if (!header_->isSectionHidden(logical)) cols.push_back({logical, header_->sectionSize(logical)});
    }
    return writeGridSpreadsheet(*model_, cols, path, error);
}

bool DataGrid::exportToSpreadsheet(const QString& suggestedName) {
    const QString chosen =
        platform::services().getSaveFileName(QStringLiteral("Excel|*.xls*"), QStringLiteral("xlsx"), suggestedName);
    if (chosen.isEmpty()) return false;
    // The written name may differ from the one the dialog returned.
    const QString path = spreadsheetFileName(chosen);
    // The dialog confirmed replacing the name it was given; a different file written in its place
    // is replaced only when the user says so here.
    if (path != chosen && QFileInfo::exists(path)) {
        platform::MessageRequest ask;
        ask.text = QStringLiteral("%1 zaten var. Üzerine yazılsın mı?").arg(QFileInfo(path).fileName());
        ask.kind = platform::MsgKind::Confirmation;
        ask.buttons = platform::kYesNo;
        // The confirmation defaults to No, so a stray Enter keeps the existing file.
        ask.first = platform::MsgButton::No;
        ask.defaultButton = platform::MsgButton::No;
        if (platform::services().showMessage(ask) != platform::mrYes) return false;
    }
    QString error;
    // A wait cursor is shown while writing. Any failure is reported in an error message, and false
    // is returned for a cancelled dialog, a refused overwrite or a failed write.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = writeSpreadsheet(path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        platform::MessageRequest request;
        request.text = error;
        request.kind = platform::MsgKind::Error;
        platform::services().showMessage(request);
    }
    return ok;
}

}  // namespace grid
