/*
 * Turns a data::MemTable into a flat, read-only Qt table model. It maps the declared columns to
 * table fields, keeps source rows that pass per-column sets of accepted texts, sorts them, and
 * optionally lays them out as group header, data and group footer rows. Every change to columns,
 * filters, sorting, grouping, expansion or group footers goes through rebuild(), which recomputes
 * passing_, groups_, display_ and the footer values inside a begin/endResetModel pair so views
 * reload. When ungrouped, a display row indexes passing_; when grouped, it indexes display_, and
 * displayRowOf() maps back through a lazily built reverse table. The model observes the table, and
 * a notification from another thread queues a full reset on the model's thread instead of touching
 * the view. RowValues gives hooks read access to one table row.
 */
#include "grid/GridModel.h"

#include <QCollator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "grid/Icons.h"

namespace grid {

// --- RowValues ---------------------------------------------------------------------------

namespace {
// Returned by reference whenever a lookup misses, so callers always get a reference to a live
// object rather than to a temporary.
const data::Cell kNullCell{};

// bool counts as numeric, so checkbox cells take part in value sorting and aggregates through
// data::cellToFloat, like integers and doubles.
bool isNumericCell(const data::Cell& c) {
    return std::holds_alternative<std::int64_t>(c) || std::holds_alternative<double>(c) ||
           std::holds_alternative<bool>(c);
}

// Null cells and cells of other non-string types give no value. Strings are tried as numbers, and
// text the conversion rejects also gives no value.
std::optional<double> numericValue(const data::Cell& c) {
    if (isNumericCell(c)) return data::cellToFloat(c);
    if (const auto* s = std::get_if<std::string>(&c)) {
        // A blank string counts as no value and is never handed to the conversion.
        if (s->empty()) return std::nullopt;
        // The conversion reports unparsable text by throwing. The exception is swallowed so
        // non-numeric text simply reads as no value.
        try {
            return data::cellToFloat(c);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
}  // namespace

// A missing table, an out-of-range row and an unknown field all yield the shared null cell, so a
// hook can ask for any field name without checks.
const data::Cell& RowValues::value(std::string_view field) const {
    if (!table_ || row_ < 0 || static_cast<std::size_t>(row_) >= table_->rowCount()) return kNullCell;
    const int col = table_->fieldIndex(field);
    if (col < 0) return kNullCell;
    return table_->cell(static_cast<std::size_t>(row_), static_cast<std::size_t>(col));
}

// Null and non-numeric values read as 0.0.
double RowValues::asFloat(std::string_view field) const { return numericValue(value(field)).value_or(0.0); }

// Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t RowValues::asInteger(std::string_view field) const {
    return static_cast<std::int64_t>(std::llround(asFloat(field)));
}

QString RowValues::asString(std::string_view field) const {
    return QString::fromStdString(data::cellToString(value(field)));
}

bool RowValues::isNull(std::string_view field) const { return data::cellIsNull(value(field)); }

// --- GridModel ---------------------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Unregisters so the table cannot call back into a destroyed model.
GridModel::~GridModel() {
    if (table_) table_->removeObserver(this);
}

// Filters, sorting, grouping and footers are keyed by column position, which the new list may
// reassign, so all of them are dropped. An empty list switches to automatic columns that
// resolveFields() generates from the table's fields. footersChanged follows endResetModel so
// listeners read the new state.
void GridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    autoColumns_ = columns_.isEmpty();
    filters_.clear();
    sortColumn_ = -1;
    groupColumn_ = -1;
    footers_.clear();
    groupFooters_.clear();
    resolveFields();
    rebuild();
    endResetModel();
    emit footersChanged();
}

// Matches ignoring case, and the first matching column wins. Returns -1 when no column has the
// field.
int GridModel::columnOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Gives -1 for a column out of range, for a column with no field in the table, and for a Custom
// column whose field the table lacks.
int GridModel::fieldIndex(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= fieldIndex_.size()) return -1;
    return fieldIndex_[column];
}

// Re-attaching the same table does nothing, which avoids a needless reset. The observer moves to
// the new table before resetAll() reads it.
void GridModel::setTable(data::MemTable* table) {
    if (table == table_) return;
    if (table_) table_->removeObserver(this);
    table_ = table;
    if (table_) table_->addObserver(this);
    resetAll();
}

// Every shown number and date and every footer text depend on the locale, so the whole model is
// reset.
void GridModel::setLocale(const QLocale& locale) {
    beginResetModel();
    ctx_.locale = locale;
    ctx_.numbers = numberLocaleOf(locale);
    endResetModel();
    emit footersChanged();
}

// Keys are stored upper-cased, and cellText() looks them up the same way, so the hook matches the
// column whatever case either name uses.
void GridModel::setCustomText(const QString& field, CustomTextHook hook) {
    customText_.insert(field.toUpper(), std::move(hook));
}

// In automatic mode the columns are regenerated from the table's fields on every call. Filters,
// sorting and grouping are dropped only when the field names differ. For example, reloading a
// table that again has fields A and B keeps them, while a table with A and C drops them.
void GridModel::resolveFields() {
    if (autoColumns_) {
        QVector<GridColumn> generated;
        if (table_) {
            for (const auto& f : table_->fields()) {
                GridColumn def;
                def.field = QString::fromStdString(f.name);
                def.kind = isNumericField(f) ? CellKind::Number : CellKind::Text;
                generated.push_back(def);
            }
        }
        bool same = generated.size() == columns_.size();
        for (int i = 0; same && i < generated.size(); ++i) same = generated[i].field == columns_[i].field;
        if (!same) {
            columns_ = generated;
            filters_.clear();
            sortColumn_ = -1;
            groupColumn_ = -1;
        }
    }
    // Every column starts unresolved, so with no table all field indexes stay -1.
    fieldIndex_.assign(columns_.size(), -1);
    if (!table_) return;
    for (int i = 0; i < columns_.size(); ++i) {
        const auto& def = columns_[i];
        // A Custom column with no same-named field stays at -1 and gets its text only from its
        // hook.
        if (def.kind == CellKind::Custom && !table_->hasField(def.field.toStdString())) continue;
        fieldIndex_[i] = table_->fieldIndex(def.field.toStdString());
    }
}

// Re-resolves the fields as well as rebuilding the rows, for when the table's identity or shape
// may have changed.
void GridModel::resetAll() {
    beginResetModel();
    resolveFields();
    rebuild();
    endResetModel();
    emit footersChanged();
}

// --- cells -------------------------------------------------------------------------------

const data::Cell& GridModel::cell(int sourceRow, int column) const {
    // Checks the column's field, the field count and the row, and answers with the null cell on
    // any miss, so a stale row or column does not reach the table.
    const int f = fieldIndex(column);
    if (!table_ || f < 0 || static_cast<std::size_t>(f) >= table_->fieldCount() || sourceRow < 0 ||
        static_cast<std::size_t>(sourceRow) >= table_->rowCount())
        return kNullCell;
    return table_->cell(static_cast<std::size_t>(sourceRow), static_cast<std::size_t>(f));
}

// A Number column is always numeric. A Text column is numeric when its table field is a numeric
// type. Every other kind is treated as non-numeric here, which decides right or left alignment.
bool GridModel::isNumericColumn(int column) const {
    if (column < 0 || column >= columns_.size()) return false;
    const auto& def = columns_[column];
    if (def.kind == CellKind::Number) return true;
    const int f = fieldIndex(column);
    return def.kind == CellKind::Text && table_ && f >= 0 && static_cast<std::size_t>(f) < table_->fieldCount() &&
           isNumericField(table_->field(static_cast<std::size_t>(f)));
}

// A Custom column takes its text only from its registered hook and is empty without one. With no
// table every field index is -1, so the early return comes before any use of table_.
QString GridModel::cellText(int sourceRow, int column) const {
    const auto& def = columns_.at(column);
    if (def.kind == CellKind::Custom) {
        const auto it = customText_.constFind(def.field.toUpper());
        return it != customText_.constEnd() && *it ? (*it)(rowValues(sourceRow)) : QString();
    }
    const int f = fieldIndex(column);
    if (f < 0 || static_cast<std::size_t>(f) >= table_->fieldCount()) return {};
    return grid::cellText(cell(sourceRow, column), table_->field(static_cast<std::size_t>(f)), ctx_);
}

// This is the text used for filters, distinct values, text sorting, tooltips and accessible text.
// Icons give their meaning, checkboxes give one of two fixed labels, and pictures give nothing. A
// non-zero value counts as checked; null or non-numeric counts as unchecked.
QString GridModel::filterText(int sourceRow, int column) const {
    const auto& def = columns_.at(column);
    switch (def.kind) {
    case CellKind::Icon: return iconMeaning(def.iconSet, cell(sourceRow, column));
    case CellKind::CheckBox: {
        const auto v = numericValue(cell(sourceRow, column));
        return v && *v != 0 ? QStringLiteral("Seçili") : QStringLiteral("Seçili değil");
    }
    case CellKind::Picture: return {};
    default: return cellText(sourceRow, column);
    }
}

// --- shown rows --------------------------------------------------------------------------

GridModel::RowKind GridModel::rowKind(int displayRow) const {
    // When ungrouped, display_ is empty and every row is a data row. When grouped, display_ has
    // one entry per shown row.
    if (display_.empty()) return RowKind::Data;
    return display_.at(displayRow).kind;
}

// When ungrouped, a display row indexes passing_ directly. When grouped, only Data entries map to
// a table row; group headers and group footers give -1.
int GridModel::sourceRow(int displayRow) const {
    if (displayRow < 0) return -1;
    if (groupColumn_ < 0) {
        return static_cast<std::size_t>(displayRow) < passing_.size() ? passing_[displayRow] : -1;
    }
    if (static_cast<std::size_t>(displayRow) >= display_.size()) return -1;
    const auto& d = display_[displayRow];
    return d.kind == RowKind::Data ? d.index : -1;
}

// The reverse map is built on the first lookup after a rebuild, which clears reverseValid_, and is
// sized to the table's row count. Rows that are filtered out or inside collapsed groups stay -1.
// For example, passing_ {4, 1} gives reverse_[4] = 0 and reverse_[1] = 1.
int GridModel::displayRowOf(int source) const {
    if (!table_ || source < 0 || static_cast<std::size_t>(source) >= table_->rowCount()) return -1;
    if (!reverseValid_) {
        reverse_.assign(table_->rowCount(), -1);
        if (groupColumn_ < 0) {
            for (std::size_t i = 0; i < passing_.size(); ++i) reverse_[passing_[i]] = static_cast<int>(i);
        } else {
            for (std::size_t i = 0; i < display_.size(); ++i)
                if (display_[i].kind == RowKind::Data) reverse_[display_[i].index] = static_cast<int>(i);
        }
        reverseValid_ = true;
    }
    return static_cast<std::size_t>(source) < reverse_.size() ? reverse_[source] : -1;
}

// For a group header or group footer row, index already is the group. A data row scans upward to
// its header, which is linear in the group's size.
int GridModel::groupOf(int displayRow) const {
    if (groupColumn_ < 0 || displayRow < 0 || static_cast<std::size_t>(displayRow) >= display_.size()) return -1;
    const auto& d = display_[displayRow];
    if (d.kind != RowKind::Data) return d.index;
    // Data rows: the nearest group header above.
    for (int r = displayRow; r >= 0; --r)
        if (display_[r].kind == RowKind::Group) return display_[r].index;
    return -1;
}

// When grouped, this chains the rows of every group in group order, collapsed groups included, so
// it can differ from what is shown. Within a group the rows keep the sort order, because passing_
// was sorted before grouping.
std::vector<int> GridModel::rowsInOrder() const {
    if (groupColumn_ < 0) return passing_;
    std::vector<int> out;
    out.reserve(passing_.size());
    for (const auto& g : groups_) out.insert(out.end(), g.rows.begin(), g.rows.end());
    return out;
}

// --- rebuilding --------------------------------------------------------------------------

bool GridModel::passesFilters(int sourceRow, int skipColumn) const {
    for (auto it = filters_.constBegin(); it != filters_.constEnd(); ++it) {
        if (it.key() == skipColumn) continue;
        if (!it.value().contains(filterText(sourceRow, it.key()))) return false;
    }
    return true;
}

namespace {

// Orders cells: empty first, then numbers by value, then text by the collator.
struct CellOrder {
    const QCollator& collator;
    // Returns a negative, zero or positive value. Null sorts first, two numeric cells compare by
    // value, and anything else compares the given texts by collator. For example, 2 comes before
    // 10 even though the text "10" sorts before "2".
    int operator()(const data::Cell& a, const data::Cell& b, const QString& ta, const QString& tb) const {
        const bool na = data::cellIsNull(a), nb = data::cellIsNull(b);
        if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
        if (isNumericCell(a) && isNumericCell(b)) {
            const double x = data::cellToFloat(a), y = data::cellToFloat(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        return collator.compare(ta, tb);
    }
};

// Case-insensitive collation in the display locale, so "abc" and "ABC" compare equal.
QCollator makeCollator(const QLocale& locale) {
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

}  // namespace

// Numeric non-icon columns and checkbox columns sort by value, with no value mapped to -HUGE_VAL
// so those rows come first. Other columns sort by collator keys of filterText, computed once per
// row. The sort is stable, and descending order is the ascending result reversed, so tied rows
// also come out in reverse table order.
void GridModel::sortRows(std::vector<int>& rows) const {
    if (sortColumn_ < 0 || !table_) return;
    const int col = sortColumn_;
    const bool numeric = fieldIndex(col) >= 0 && isNumericField(table_->field(fieldIndex(col))) &&
                         columns_[col].kind != CellKind::Icon;
    if (numeric || columns_[col].kind == CellKind::CheckBox) {
        std::vector<double> keys(table_->rowCount());
        for (int r : rows) keys[r] = numericValue(cell(r, col)).value_or(-HUGE_VAL);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    } else {
        const QCollator collator = makeCollator(ctx_.locale);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        // Indexed by table row, this points into keys, so keys holds entries only for the rows
        // being sorted.
        std::vector<int> slot(table_->rowCount(), 0);  // table row -> its key
        for (int r : rows) {
            slot[r] = static_cast<int>(keys.size());
            keys.push_back(collator.sortKey(filterText(r, col)));
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return keys[slot[a]].compare(keys[slot[b]]) < 0; });
    }
    if (sortOrder_ == Qt::DescendingOrder) std::reverse(rows.begin(), rows.end());
}

// The steps run in order: filter, sort, group, then footers. Each step reads the previous one's
// result. A missing or inactive table gives no rows. Clearing reverseValid_ makes displayRowOf()
// rebuild its map.
void GridModel::rebuild() {
    reverseValid_ = false;
    passing_.clear();
    display_.clear();
    groups_.clear();
    if (table_ && table_->active()) {
        const int n = static_cast<int>(table_->rowCount());
        passing_.reserve(n);
        // Without filters every row 0..n-1 passes, and no cell text is computed.
        if (filters_.isEmpty()) {
            passing_.resize(n);
            std::iota(passing_.begin(), passing_.end(), 0);
        } else {
            for (int r = 0; r < n; ++r)
                if (passesFilters(r, -1)) passing_.push_back(r);
        }
        sortRows(passing_);
    }
    // Groups are keyed by the shown cell text and created in first-appearance order over the
    // sorted rows, so rows keep the sort order inside their group. The groups are then
    // stable-sorted by the first row's cell through CellOrder; for example, values 10, 2 and null
    // give the order null, 2, 10.
    if (groupColumn_ >= 0) {
        QHash<QString, int> byKey;
        for (int r : passing_) {
            const QString key = cellText(r, groupColumn_);
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                it = byKey.insert(key, static_cast<int>(groups_.size()));
                Group g;
                g.key = key;
                g.value = cell(r, groupColumn_);
                // Collapsed state lives in collapsedGroups_ by key text. A group whose key comes
                // back after a filter change therefore stays collapsed.
                g.expanded = !collapsedGroups_.contains(key);
                groups_.push_back(std::move(g));
            }
            groups_[*it].rows.push_back(r);
        }
        const QCollator collator = makeCollator(ctx_.locale);
        const CellOrder order{collator};
        std::stable_sort(groups_.begin(), groups_.end(), [&](const Group& a, const Group& b) {
            return order(a.value, b.value, a.key, b.key) < 0;
        });
        // Each group adds a header row and possibly a footer row on top of its data rows.
        display_.reserve(passing_.size() + groups_.size() * 2);
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            groups_[g].headerRow = static_cast<int>(display_.size());
            display_.push_back({RowKind::Group, static_cast<int>(g)});
            if (groups_[g].expanded)
                for (int r : groups_[g].rows) display_.push_back({RowKind::Data, r});
            // A footer row is added to every group only when group footers exist. A collapsed
            // group still shows its header and its footer.
            if (!groupFooters_.empty()) display_.push_back({RowKind::GroupFooter, static_cast<int>(g)});
        }
    }
    // Footers read passing_ and groups_, so they must be computed last.
    computeFooters();
}

// --- filters -----------------------------------------------------------------------------

void GridModel::setFilter(int column, const QStringList& values) {
    // An empty list removes the filter rather than hiding every row. The values must equal
    // filterText exactly.
    if (column < 0 || column >= columns_.size()) return;
    if (values.isEmpty()) {
        clearFilter(column);
        return;
    }
    beginResetModel();
    filters_.insert(column, QSet<QString>(values.begin(), values.end()));
    rebuild();
    endResetModel();
    emit footersChanged();
}

// Does nothing when the column has no filter, so no needless reset occurs.
void GridModel::clearFilter(int column) {
    if (!filters_.contains(column)) return;
    beginResetModel();
    filters_.remove(column);
    rebuild();
    endResetModel();
    emit footersChanged();
}

void GridModel::clearFilters() {
    if (filters_.isEmpty()) return;
    beginResetModel();
    filters_.clear();
    rebuild();
    endResetModel();
    emit footersChanged();
}

// The accepted texts come back sorted by QStringList::sort, which is case-sensitive, not in
// collator order.
QStringList GridModel::filterValues(int column) const {
    const auto it = filters_.constFind(column);
    if (it == filters_.constEnd()) return {};
    QStringList out(it->begin(), it->end());
    out.sort();
    return out;
}

// Lists each filterText once, in first-seen order, over table rows that pass the other columns'
// filters, then sorts the list. Numeric columns sort by the value of the first row holding each
// text; other columns sort by collator. Collapsed groups do not hide their values here.
QStringList GridModel::distinctValues(int column) const {
    if (!table_ || column < 0 || column >= columns_.size()) return {};
    QHash<QString, int> seen;
    std::vector<QString> texts;
    // Keeps the first row that showed each text, so the numeric sort can read that row's value.
    std::vector<int> holder;  // a row holding each text
    const int n = static_cast<int>(table_->rowCount());
    for (int r = 0; r < n; ++r) {
        if (!filters_.isEmpty() && !passesFilters(r, column)) continue;
        QString t = filterText(r, column);
        if (seen.contains(t)) continue;
        seen.insert(t, static_cast<int>(texts.size()));
        texts.push_back(std::move(t));
        holder.push_back(r);
    }
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    const auto& def = columns_[column];
    const int f = fieldIndex(column);
    // Icon and checkbox columns are left out so their meaning texts sort as text.
    const bool numeric = f >= 0 && isNumericField(table_->field(f)) && def.kind != CellKind::Icon &&
                         def.kind != CellKind::CheckBox;
    if (numeric) {
        // Empty first, then by value.
        std::vector<double> keys(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            keys[i] = numericValue(cell(holder[i], column)).value_or(-HUGE_VAL);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    } else {
        const QCollator collator = makeCollator(ctx_.locale);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString& t : texts) keys.push_back(collator.sortKey(t));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(order.size()));
    for (int i : order) out << texts[i];
    return out;
}

// --- sorting and grouping ----------------------------------------------------------------

void GridModel::sort(int column, Qt::SortOrder order) {
    // A negative column turns sorting off, because sortRows() ignores sortColumn_ < 0. A column
    // past the end is ignored. No footersChanged is emitted because the same rows are only
    // reordered.
    if (column >= columns_.size()) return;
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    rebuild();
    endResetModel();
}

// A column out of range means no grouping. Collapsed keys belong to the old column's texts, so
// they are cleared.
void GridModel::setGroupColumn(int column) {
    if (column >= columns_.size()) column = -1;
    beginResetModel();
    groupColumn_ = column;
    collapsedGroups_.clear();
    rebuild();
    endResetModel();
    emit footersChanged();
}

// These four accessors expect a group in 0..groupCount()-1, and groups exist only while grouping
// is on.
QString GridModel::groupKey(int group) const { return groups_.at(group).key; }
int GridModel::groupRowCount(int group) const { return static_cast<int>(groups_.at(group).rows.size()); }
bool GridModel::isGroupExpanded(int group) const { return groups_.at(group).expanded; }
int GridModel::groupHeaderRow(int group) const { return groups_.at(group).headerRow; }

// Does nothing for a group out of range or already in the requested state. The state is stored by
// key, and the rebuild regenerates display_.
void GridModel::setGroupExpanded(int group, bool expanded) {
    if (group < 0 || group >= groupCount() || groups_[group].expanded == expanded) return;
    beginResetModel();
    if (expanded)
        collapsedGroups_.remove(groups_[group].key);
    else
        collapsedGroups_.insert(groups_[group].key);
    rebuild();
    endResetModel();
}

// Expanding forgets every key. Collapsing records the key of each group present now.
void GridModel::setAllGroupsExpanded(bool expanded) {
    beginResetModel();
    collapsedGroups_.clear();
    if (!expanded)
        for (const auto& g : groups_) collapsedGroups_.insert(g.key);
    rebuild();
    endResetModel();
}

// --- footers -----------------------------------------------------------------------------

void GridModel::setFooter(int column, Aggregate kind, const QString& format) {
    // Replaces any footer already on the column. Only the values are recomputed, with no model
    // reset, because the shown rows do not change.
    if (column < 0 || column >= columns_.size()) return;
    footers_[column] = FooterItem{kind, format};
    computeFooters();
    emit footersChanged();
}

// Unlike setFooter(), this needs a rebuild: the first group footer adds a footer row to every
// group in display_.
void GridModel::setGroupFooter(int column, Aggregate kind, const QString& format) {
    if (column < 0 || column >= columns_.size()) return;
    beginResetModel();
    groupFooters_[column] = FooterItem{kind, format};
    rebuild();
    endResetModel();
}

void GridModel::clearFooters() {
    beginResetModel();
    footers_.clear();
    groupFooters_.clear();
    rebuild();
    endResetModel();
    emit footersChanged();
}

// Count is the row count whatever the values, even for a column without a field. The other kinds
// use only values numericValue() accepts. Sum of none is 0, and the remaining kinds give the mean,
// or no value when nothing counted. For example, 4, null, "x" and 8 give a Count of 4, a Sum of 12
// and a mean of 6.
std::optional<double> GridModel::aggregate(const std::vector<int>& rows, int column, Aggregate kind) const {
    if (kind == Aggregate::Count) return static_cast<double>(rows.size());
    double sum = 0;
    int counted = 0;
    if (fieldIndex(column) >= 0) {
        for (int r : rows) {
            if (const auto v = numericValue(cell(r, column))) {
                sum += *v;
                ++counted;
            }
        }
    }
    if (kind == Aggregate::Sum) return sum;
    if (counted == 0) return std::nullopt;
    return sum / counted;
}

// Count prints as an integer, and an explicit format wins over everything else. Otherwise the
// field's display format is used, and only sums of integer fields print as integers. A column
// without a field uses the default number text.
QString GridModel::aggregateText(int column, const FooterItem& item, std::optional<double> value) const {
    if (!value) return {};
    if (item.kind == Aggregate::Count) return QString::number(static_cast<qlonglong>(*value));
    if (!item.format.isEmpty()) return numberText(*value, item.format.toStdString(), false, ctx_);
    const int f = fieldIndex(column);
    if (f < 0) return numberText(*value, {}, false, ctx_);
    const auto& field = table_->field(static_cast<std::size_t>(f));
    const bool integral = item.kind == Aggregate::Sum &&
                          (field.type == data::FieldType::Integer || field.type == data::FieldType::LargeInt);
    return numberText(*value, field.displayFormat, integral, ctx_);
}

// The grid footers aggregate all filtered rows, including those in collapsed groups. Group footers
// aggregate each group's own rows, one map per group.
void GridModel::computeFooters() {
    footerValues_.clear();
    for (const auto& [col, item] : footers_) footerValues_[col] = aggregate(passing_, col, item.kind);
    groupFooterValues_.assign(groups_.size(), {});
    for (std::size_t g = 0; g < groups_.size(); ++g)
        for (const auto& [col, item] : groupFooters_)
            groupFooterValues_[g][col] = aggregate(groups_[g].rows, col, item.kind);
}

// Gives no value both when the column has no footer and when a mean found nothing to count.
std::optional<double> GridModel::footerValue(int column) const {
    const auto it = footerValues_.find(column);
    return it == footerValues_.end() ? std::nullopt : it->second;
}

QString GridModel::footerText(int column) const {
    const auto it = footers_.find(column);
    if (it == footers_.end()) return {};
    return aggregateText(column, it->second, footerValue(column));
}

std::optional<double> GridModel::groupFooterValue(int group, int column) const {
    if (group < 0 || static_cast<std::size_t>(group) >= groupFooterValues_.size()) return std::nullopt;
    const auto& m = groupFooterValues_[group];
    const auto it = m.find(column);
    return it == m.end() ? std::nullopt : it->second;
}

QString GridModel::groupFooterText(int group, int column) const {
    const auto it = groupFooters_.find(column);
    if (it == groupFooters_.end()) return {};
    return aggregateText(column, it->second, groupFooterValue(group, column));
}

// --- QAbstractItemModel ------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const {
    // The model is flat. When ungrouped its rows are passing_; when grouped they are display_,
    // including header and footer rows.
    if (parent.isValid()) return 0;
    return static_cast<int>(groupColumn_ < 0 ? passing_.size() : display_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

// A group header row shows its caption and key only in the first column, but gives accessible text
// in every column. A group footer row shows each column's aggregate, aligned right.
QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int col = index.column();
    const auto kind = rowKind(index.row());
    if (kind == RowKind::Group) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            if (col != 0 && role == Qt::DisplayRole) return {};
            const int g = display_[index.row()].index;
            return columns_[groupColumn_].headerText() + QStringLiteral(": ") + groups_[g].key;
        }
        return {};
    }
    if (kind == RowKind::GroupFooter) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return groupFooterText(display_[index.row()].index, col);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int src = sourceRow(index.row());
    const auto& def = columns_[col];
    switch (role) {
    case Qt::DisplayRole:
        if (def.kind == CellKind::Icon || def.kind == CellKind::CheckBox || def.kind == CellKind::Picture)
            return {};
        return cellText(src, col);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // The whole text, also where the cell is too small to show it; the view shows the tooltip
        // only over a cell that is cut.
        if (def.kind == CellKind::Picture) return role == Qt::ToolTipRole ? QVariant() : QStringLiteral("Resim");
        if (role == Qt::ToolTipRole && def.kind == CellKind::CheckBox) return {};
        return filterText(src, col);
    case Qt::AccessibleDescriptionRole:
        if (def.kind == CellKind::Icon) return iconMeaning(def.iconSet, cell(src, col));
        return {};
    case Qt::CheckStateRole:
        if (def.kind != CellKind::CheckBox) return {};
        // Checked when the cell's numeric value is non-zero; null or non-numeric cells are
        // unchecked.
        return numericValue(cell(src, col)).value_or(0) != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        // An alignment set on the column wins over the defaults chosen from its kind.
        if (def.alignment) return QVariant::fromValue(def.alignment);
        if (def.kind == CellKind::Icon || def.kind == CellKind::CheckBox || def.kind == CellKind::Picture)
            return QVariant::fromValue(Qt::AlignCenter);
        if (def.kind == CellKind::MultiLine) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        return QVariant::fromValue((isNumericColumn(col) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

// Vertical header sections show empty text, so row indicators carry no numbers.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columns_.size()) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return columns_[section].headerText();
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QString();
    return {};
}

// Every valid cell is enabled and selectable and never editable.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// --- table notifications -----------------------------------------------------------------

bool GridModel::changedOffThread() {
    // Returns true when called off the model's thread, after queuing resetAll() on the model's
    // thread, so callers skip their direct update.
    if (QThread::currentThread() == thread()) return false;
    // Windows detach their grid before a background task writes the table; should one forget,
    // the view is refreshed on its own thread instead of being touched from the worker.
    qWarning("grid: table '%s' changed off the user-interface thread while attached",
             table_ ? table_->name().c_str() : "");
    QMetaObject::invokeMethod(this, [this] { resetAll(); }, Qt::QueuedConnection);
    return true;
}

// A reset from the model's thread is applied at once.
void GridModel::tableReset() {
    if (!changedOffThread()) resetAll();
}

// Only when no filter, sort or grouping is active does the display row equal the table row, so the
// row can be repainted in place; for example, a change to row 3 repaints row 3 and recomputes
// footers. Otherwise the change might move the row or change whether it passes a filter, so the
// whole model is reset.
void GridModel::rowChanged(std::size_t row) {
    if (changedOffThread()) return;
    if (filters_.isEmpty() && sortColumn_ < 0 && groupColumn_ < 0 && row < passing_.size()) {
        const int r = static_cast<int>(row);
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        computeFooters();
        emit footersChanged();
        return;
    }
    resetAll();
}

// The table is forgotten before resetAll(), so resolveFields() and rebuild() see no table and
// produce no rows.
void GridModel::tableDestroyed() {
    if (table_) table_->removeObserver(this);
    table_ = nullptr;
    resetAll();
}

// Cursor moves reported from another thread are dropped, not queued. On the model's thread they
// are forwarded so the grid can follow the table's current row.
void GridModel::currentRowChanged(std::size_t row) {
    if (QThread::currentThread() != thread()) return;
    emit tableCursorMoved(static_cast<int>(row));
}

}  // namespace grid
