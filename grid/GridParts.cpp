/*
 * Paints the data grid and handles its input. Free helpers fit cell and footer text into their
 * rectangles. A table view subclass sends keys and clicks to the owning DataGrid, and a delegate
 * paints data, group and group-footer rows. A header draws filter buttons and wrapping captions;
 * alongside sit a row indicator, a footer strip, and a filter popup with its checkable value
 * model. Every part reads colors and fonts from the grid's style and cells from GridModel, mapping
 * display rows to table rows through sourceRow. The header emits filterButtonClicked, and a
 * FilterPopup built from distinctValues and filterValues writes back through setFilter or
 * clearFilter.
 */
#include "grid/GridParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "grid/Icons.h"
#include "platform/Text.h"

namespace grid {

// Single-line form of a cell text: elided on the right to the cell width less kCellTextMargin on
// each side.
QString shownCellText(const QFontMetrics& fm, const QString& text, int cellWidth) {
    return fm.elidedText(text, Qt::ElideRight, cellWidth - 2 * kCellTextMargin);
}

// Word-wraps the text into as many lines as the cell height holds. When more text remains, the
// last line takes all of it, elided. The elided flag is how showsWholeText learns that something
// was cut.
ShownText wrappedCellText(const QFont& font, const QString& text, int cellWidth, int cellHeight) {
    const QFontMetrics fm(font);
    // Clamped at zero so a very narrow cell never gives the layout a negative width.
    const int width = std::max(0, cellWidth - 2 * kCellTextMargin);
    // Example: cell height 40 and line spacing 16 give (40 - 2) / 16 = 2 lines; height 15 gives 0,
    // raised to 1. The inner max keeps a zero line spacing from dividing by zero.
    const int maxLines = std::max(1, (cellHeight - 2) / std::max(1, fm.lineSpacing()));
    QString flow = text;
    // QTextLayout forces a break at QChar::LineSeparator, so embedded newlines still start new
    // lines inside the single layout.
    flow.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Trailing whitespace left at a wrap point is dropped from each kept line.
    const auto chopSpaces = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s;
    };
    QTextLayout layout(flow, font);
    QTextOption option;
    // Breaks at word boundaries, but splits a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    ShownText shown;
    QStringList lines;
    layout.beginLayout();
    // At most maxLines lines are created; createLine gives an invalid line once the text is used
    // up, which ends the loop early.
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (n < maxLines - 1 || end >= flow.size()) {
            lines << chopSpaces(flow.mid(line.textStart(), line.textLength()));
            continue;
        }
        // The last line that fits takes the rest of the text, cut.
        QString rest = flow.mid(line.textStart());
        // Separators become spaces again and simplified() collapses whitespace runs, so the
        // remainder is elided as one flat line.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines << fm.elidedText(rest.simplified(), Qt::ElideRight, width);
        // Read by showsWholeText to decide whether a tooltip is needed.
        shown.elided = true;
    }
    layout.endLayout();
    // Lines are joined with '\n' so drawText puts each on its own line.
    shown.text = lines.join(QLatin1Char('\n'));
    return shown;
}

// Footer value rectangle: the cell inset 4 px on the left and 5 px on the right. When the text
// needs more room, the left edge moves out while the right edge stays. Example: a 50 px cell at x
// 0 gives 4..44 (41 px); a 60 px text needs 61, so left becomes 44 - 61 + 1 = -16.
QRect footerTextRect(const QRect& cell, const QFontMetrics& fm, const QString& text) {
    QRect r = cell.adjusted(4, 0, -5, 0);
    const int needed = fm.horizontalAdvance(text) + 1;
    if (r.width() < needed) r.setLeft(r.right() - needed + 1);
    return r;
}

// --- GridTableView -----------------------------------------------------------------------

GridTableView::GridTableView(DataGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

// The checks run in a fixed order: group-row keys, Backspace on the typed search, Escape, Enter,
// printable typing. Anything else clears the search and goes to QTableView.
void GridTableView::keyPressEvent(QKeyEvent* event) {
    // Shift and keypad modifiers are masked out so shifted characters, keypad digits and keypad
    // Enter count as plain keys.
    const auto mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    auto* model = grid_->model_;
    const QModelIndex current = currentIndex();
    const bool groupRow = current.isValid() && model->rowKind(current.row()) == GridModel::RowKind::Group;
    // On a group row, Right or Plus expands and Left or Minus collapses. The key is consumed so it
    // does not also move the cursor.
    if (groupRow && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                     event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        const bool expand = event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus;
        grid_->setGroupExpanded(model->groupOf(current.row()), expand);
        return;
    }
    // Backspace trims the typed search text and searches again only while some text remains;
    // removing the last character searches nothing.
    if (event->key() == Qt::Key_Backspace && !grid_->searchText_.isEmpty()) {
        grid_->searchText_.chop(1);
        if (!grid_->searchText_.isEmpty()) grid_->incrementalSearch(grid_->searchText_);
        return;
    }
    // Escape ends the search and still reaches the view for its own handling.
    if (event->key() == Qt::Key_Escape) {
        grid_->clearSearch();
        QTableView::keyPressEvent(event);
        return;
    }
    // Enter on a row does what a double click on it does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        current.isValid()) {
        // The search is cleared before the row is opened as on a double click.
        grid_->clearSearch();
        grid_->onDoubleClicked(current);
        return;
    }
    // A printable character with no modifier other than Shift or keypad extends the grid's
    // incremental search instead of QTableView's keyboard search.
    if (mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        grid_->typeSearchKey(text);
        return;
    }
    // Navigation keys and shortcuts end any search before normal handling.
    grid_->clearSearch();
    QTableView::keyPressEvent(event);
}

// Walks the focus chain from the view and takes the first widget that is outside the grid, has no
// focus proxy, and is visible, enabled and Tab-focusable.
bool GridTableView::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab leave the grid for the next control of the window outside it.
    QWidget* w = this;
    // The guard caps the walk at 10000 steps in case the chain never leads back here.
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // When the chain ends or loops back to the view, QTableView's own handling is used.
        if (!w || w == this) break;
        if (w == grid_ || grid_->isAncestorOf(w) || w->focusProxy()) continue;
        if (w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QTableView::focusNextPrevChild(next);
}

void GridTableView::mousePressEvent(QMouseEvent* event) {
    grid_->clearSearch();
    // The normal press runs first so the clicked row becomes current before the group toggles.
    QTableView::mousePressEvent(event);
    // A click on a group row's arrow opens or closes the group.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() &&
        grid_->model_->rowKind(index.row()) == GridModel::RowKind::Group &&
        event->position().x() + horizontalHeader()->offset() < 24) {
        const int g = grid_->model_->groupOf(index.row());
        grid_->setGroupExpanded(g, !grid_->model_->isGroupExpanded(g));
    }
}

// --- GridDelegate ------------------------------------------------------------------------

GridDelegate::GridDelegate(DataGrid* grid, GridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid), model_(model) {
    // Cost is counted in kilobytes, matching picture(), so the cache holds about 64 MB of decoded
    // images.
    pictures_.setMaxCost(64 * 1024);  // kilobytes
}

// Parity comes from the display row, so group and group-footer rows take part in the alternation;
// a selected row overrides it.
QColor GridDelegate::rowBackground(int displayRow, bool focused) const {
    const auto& st = grid_->style_;
    if (focused) return st.focusedRow;
    return displayRow % 2 == 0 ? st.evenRow : st.oddRow;
}

// Only the right and bottom edges are drawn, so neighbouring cells share a single line on each
// boundary.
void GridDelegate::paintGridLines(QPainter* p, const QRect& r) const {
    const auto& st = grid_->style_;
    if (!st.showGridLines) return;
    p->setPen(st.gridLines);
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
}

// Each cell is clipped to its own rectangle, but the arrow and caption are placed against the
// whole row. Together the cells paint one continuous caption.
void GridDelegate::paintGroupRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto& st = grid_->style_;
    const bool focused = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    p->save();
    p->setClipRect(r);
    p->fillRect(r, focused ? st.focusedRow : st.groupRow);
    // The group's caption runs across the whole row; every cell paints its slice of it.
    auto* view = static_cast<QTableView*>(grid_->view());
    // The row starts at minus the header offset, so arrow and caption scroll horizontally with the
    // columns.
    const QRect rowRect(-view->horizontalHeader()->offset(), r.top(), view->horizontalHeader()->length(), r.height());
    const int g = model_->groupOf(index.row());
    // A row without a group index is drawn as collapsed.
    const bool expanded = g >= 0 && model_->isGroupExpanded(g);
    const int a = 5;
    // With a = 5 the arrow spans about 10 px around a point 12 px into the row. It points down
    // when the group is expanded and right when collapsed.
    const QPoint c(rowRect.left() + 12, r.center().y());
    QPolygon arrow;
    if (expanded)
        arrow << QPoint(c.x() - a, c.y() - a / 2) << QPoint(c.x() + a, c.y() - a / 2) << QPoint(c.x(), c.y() + a);
    else
        arrow << QPoint(c.x() - a / 2, c.y() - a) << QPoint(c.x() - a / 2, c.y() + a) << QPoint(c.x() + a, c.y());
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(st.text);
    p->drawPolygon(arrow);
    p->setRenderHint(QPainter::Antialiasing, false);
    // The caption is always the column-0 text of the group row, whichever cell is being painted.
    const QString caption = model_->data(model_->index(index.row(), 0), Qt::DisplayRole).toString();
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->setPen(focused ? st.focusedText : st.text);
    p->drawText(rowRect.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    if (st.showGridLines) {
        p->setPen(st.gridLines);
        p->drawLine(r.bottomLeft(), r.bottomRight());
    }
    p->restore();
}

// Fills the group footer cell and draws its aggregate text, if any, bold and right-aligned with a
// 4 px inset.
void GridDelegate::paintGroupFooter(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto& st = grid_->style_;
    const QRect r = option.rect;
    p->fillRect(r, st.footerBackground);
    const QString text = model_->data(index, Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        QFont f = option.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(st.text);
        p->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    paintGridLines(p, r);
}

// Decoded images are cached per table row and column. Row 3, column 2 gives the key (3 << 16) | 2
// = 196610. Bytes come from a Blob or a string cell; any other cell yields no bytes and a null
// image, which is cached too.
const QImage* GridDelegate::picture(int sourceRow, int column) const {
    const quint64 key = (static_cast<quint64>(static_cast<quint32>(sourceRow)) << 16) | static_cast<quint16>(column);
    if (const QImage* cached = pictures_.object(key)) return cached;
    const auto& c = model_->cell(sourceRow, column);
    QByteArray bytes;
    if (const auto* b = std::get_if<wire::Blob>(&c))
        bytes = QByteArray(b->bytes.data(), static_cast<qsizetype>(b->bytes.size()));
    else if (const auto* s = std::get_if<std::string>(&c))
        bytes = QByteArray(s->data(), static_cast<qsizetype>(s->size()));
    auto* image = new QImage(QImage::fromData(bytes));
    // Cost in kilobytes, at least 1, so tiny or null images still count against the cache budget.
    const int cost = qMax<int>(1, static_cast<int>(image->sizeInBytes() / 1024));
    pictures_.insert(key, image, cost);
    // Looked up again instead of returning image, because QCache deletes an object at once when
    // its cost exceeds the maximum; the caller then gets null.
    return pictures_.object(key);
}

// Group and group-footer rows have their own painters. A data cell goes to a registered custom
// hook when one exists, otherwise it is painted by its column kind. Grid lines are drawn last.
void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto kind = model_->rowKind(index.row());
    if (kind == GridModel::RowKind::Group) return paintGroupRow(p, option, index);
    if (kind == GridModel::RowKind::GroupFooter) return paintGroupFooter(p, option, index);

    const auto& st = grid_->style_;
    const bool focused = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    const QColor bg = rowBackground(index.row(), focused);
    const QColor fg = focused ? st.focusedText : st.text;
    const int column = index.column();
    const auto& def = model_->column(column);
    const int src = model_->sourceRow(index.row());

    p->save();
    p->setClipRect(r);
    // Hooks are looked up by the upper-cased field name. The hook gets an option carrying the
    // row's background, text color and alternate flag.
    if (def.kind == CellKind::Custom && hooks_.contains(def.field.toUpper())) {
        QStyleOptionViewItem opt(option);
        opt.backgroundBrush = bg;
        opt.palette.setColor(QPalette::Text, fg);
        opt.palette.setColor(QPalette::Base, bg);
        // The alternate flag follows display-row parity, like rowBackground.
        if (index.row() % 2 == 1) opt.features |= QStyleOptionViewItem::Alternate;
        p->setPen(fg);
        p->setFont(option.font);
        p->setBrush(Qt::NoBrush);
        hooks_.value(def.field.toUpper())(p, r, model_->rowValues(src), opt);
        // The state is restored and saved again so that grid lines are drawn free of any pen,
        // brush or transform the hook left behind.
        p->restore();
        p->save();
        paintGridLines(p, r);
        p->restore();
        return;
    }
    p->fillRect(r, bg);
    const auto alignment = Qt::Alignment(model_->data(index, Qt::TextAlignmentRole).toInt());
    switch (def.kind) {
    case CellKind::Icon: {
        // Icons are at most 24 px and 4 px shorter than the row.
        const int size = qMin(24, r.height() - 4);
        QRect target = r;
        // For a left-aligned column the target shrinks to icon size plus 8 px at the cell's left
        // edge.
        if (alignment & Qt::AlignLeft) target.setWidth(size + 8);
        paintIcon(p, target, def.iconSet, model_->cell(src, column), size);
        break;
    }
    case CellKind::CheckBox: {
        QStyleOptionButton box;
        const int s = 16;
        // A 16 px check box centered in the cell; its state comes from CheckStateRole.
        box.rect = QRect(r.left() + (r.width() - s) / 2, r.top() + (r.height() - s) / 2, s, s);
        const bool on = model_->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
        box.palette = option.palette;
        QWidget* w = grid_->view();
        w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
        break;
    }
    case CellKind::Picture: {
        const QImage* image = picture(src, column);
        if (image && !image->isNull()) {
            const QRect area = r.adjusted(2, 2, -2, -2);
            // The image is scaled down to the area keeping its aspect ratio; an image that already
            // fits keeps its own size and is never enlarged. Example: area 96x36 and image 200x100
            // give 72x36, drawn 12 px in from the area's left.
            QSize s = image->size().scaled(area.size(), Qt::KeepAspectRatio);
            if (image->width() <= area.width() && image->height() <= area.height()) s = image->size();
            const QRect target(area.left() + (area.width() - s.width()) / 2,
                               area.top() + (area.height() - s.height()) / 2, s.width(), s.height());
            p->setRenderHint(QPainter::SmoothPixmapTransform, true);
            p->drawImage(target, *image);
        }
        break;
    }
    default: {
        const QString text = model_->cellText(src, column);
        if (!text.isEmpty()) {
            p->setFont(option.font);
            p->setPen(fg);
            const QRect tr = r.adjusted(kCellTextMargin, 1, -kCellTextMargin, -1);
            // Numbers stay on one line; other texts wrap when the row has room for more.
            if (model_->isNumericColumn(column))
                p->drawText(tr, int(alignment), shownCellText(option.fontMetrics, text, r.width()));
            else
                p->drawText(tr, int(alignment), wrappedCellText(option.font, text, r.width(), r.height()).text);
        }
        break;
    }
    }
    paintGridLines(p, r);
    p->restore();
}

// Reports whether a cell shows its whole text. Non-data rows, non-text kinds and empty texts count
// as whole. Other cells repeat the layout paint used, one-line or wrapped, so the answer matches
// what is on screen.
bool GridDelegate::showsWholeText(const QModelIndex& index, const QRect& rect, const QFont& font) const {
    if (!index.isValid() || model_->rowKind(index.row()) != GridModel::RowKind::Data) return true;
    const int column = index.column();
    const auto kind = model_->column(column).kind;
    if (kind != CellKind::Text && kind != CellKind::Number && kind != CellKind::MultiLine) return true;
    const QString text = model_->cellText(model_->sourceRow(index.row()), column);
    if (text.isEmpty()) return true;
    if (model_->isNumericColumn(column)) return shownCellText(QFontMetrics(font), text, rect.width()) == text;
    return !wrappedCellText(font, text, rect.width(), rect.height()).elided;
}

// Tooltips with the full text appear only for data cells (not icon cells) whose text is cut.
// Otherwise any open tooltip is hidden and the event is ignored but still counted as handled.
bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    const bool textCell = index.isValid() && model_->rowKind(index.row()) == GridModel::RowKind::Data &&
                          model_->column(index.column()).kind != CellKind::Icon;
    if (!event || event->type() != QEvent::ToolTip || !textCell)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString full = model_->data(index, Qt::ToolTipRole).toString();
    if (full.isEmpty() || showsWholeText(index, option.rect, option.font)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), full, view->viewport(), option.rect);
    return true;
}

// Width is the display text's advance plus 8 px; height is always the style's row height.
QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.fontMetrics.horizontalAdvance(model_->data(index, Qt::DisplayRole).toString()) + 8,
                 grid_->style_.rowHeight);
}

// --- GridHeader --------------------------------------------------------------------------

namespace {
constexpr int kFilterButtonWidth = 14;
}

GridHeader::GridHeader(DataGrid* grid, GridModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), grid_(grid), model_(model) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(true);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void GridHeader::setFilterButtonsVisible(bool on) {
    filterButtons_ = on;
    viewport()->update();
}

// With filter buttons switched on, every column has one except picture and custom columns.
bool GridHeader::hasFilterButton(int logicalIndex) const {
    if (!filterButtons_ || logicalIndex < 0 || logicalIndex >= model_->columnCount()) return false;
    const auto kind = model_->column(logicalIndex).kind;
    return kind != CellKind::Picture && kind != CellKind::Custom;
}

// Gives an empty rectangle for hidden sections and sections narrower than 28 px, so presses there
// fall through to normal header handling.
QRect GridHeader::filterButtonRect(int logicalIndex) const {
    if (!hasFilterButton(logicalIndex) || isSectionHidden(logicalIndex)) return {};
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    if (w < kFilterButtonWidth * 2) return {};
    return QRect(x + w - kFilterButtonWidth - 2, 2, kFilterButtonWidth, height() - 4);
}

// The caption room is inset 4 px all round, with the filter button's width plus 2 px kept free on
// the right.
QRect GridHeader::captionRect(const QRect& section, int logicalIndex) const {
    QRect r = section.adjusted(4, 2, -4, -2);
    if (hasFilterButton(logicalIndex)) r.setRight(section.right() - kFilterButtonWidth - 2);
    return r;
}

// The caption fits when its word-wrapped bounding box stays inside the room in both directions.
bool GridHeader::captionFits(const QFontMetrics& fm, const QString& text, const QRect& room) const {
    const QRect needed = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// Finds the narrowest section width at which the caption fits. The frame (section width minus
// caption room) is measured on a 100 px section. Without a filter button it is 100 - 92 = 8; with
// one the room ends at 83, giving 100 - 80 = 20.
int GridHeader::captionWidth(int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= model_->columnCount()) return 0;
    const QFontMetrics fm(grid_->gridStyle().headerFont.value_or(font()));
    const QString text = model_->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const int height = grid_->gridStyle().headerHeight;
    const int frame = QRect(0, 0, 100, height).width() - captionRect(QRect(0, 0, 100, height), logicalIndex).width();
    if (text.isEmpty()) return frame;
    // The narrowest section whose caption fits: on one line at most, on as many as the height
    // holds at least.
    int low = frame + 1;
    int high = frame + fm.horizontalAdvance(text) + 2;
    // A header too low for even one line fits nothing; give it the one-line width.
    if (!captionFits(fm, text, captionRect(QRect(0, 0, high, height), logicalIndex))) return high;
    // high always holds a width that fits; the range narrows until low meets it.
    while (low < high) {
        const int mid = (low + high) / 2;
        if (captionFits(fm, text, captionRect(QRect(0, 0, mid, height), logicalIndex)))
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

bool GridHeader::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The caption as a tooltip where the column is too narrow to show it whole.
        auto* help = static_cast<QHelpEvent*>(event);
        const int logical = logicalIndexAt(help->pos());
        // The caption tooltip is shown only when the section is narrower than captionWidth.
        // Tooltip events are consumed either way.
        if (logical >= 0 && sectionSize(logical) < captionWidth(logical)) {
            const QString caption = model_->headerData(logical, Qt::Horizontal, Qt::ToolTipRole).toString();
            QToolTip::showText(help->globalPos(), caption, viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    const auto& st = grid_->gridStyle();
    p->save();
    p->fillRect(rect, st.headerBackground);
    p->setPen(st.headerBackground.lighter(150));
    p->drawLine(rect.topRight(), rect.bottomRight());
    QRect textRect = captionRect(rect, logicalIndex);
    if (hasFilterButton(logicalIndex)) {
        // The filter arrow is drawn in the same place filterButtonRect reports, in a fixed color
        // while the column has a filter.
        const QRect b(rect.right() - kFilterButtonWidth - 1, rect.top() + 2, kFilterButtonWidth, rect.height() - 4);
        const bool active = model_->hasFilter(logicalIndex);
        const QPoint c = b.center();
        QPolygon arrow;
        arrow << QPoint(c.x() - 4, c.y() - 2) << QPoint(c.x() + 4, c.y() - 2) << QPoint(c.x(), c.y() + 3);
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(active ? QColor(255, 200, 40) : st.headerText.darker(130));
        p->drawPolygon(arrow);
        p->setRenderHint(QPainter::Antialiasing, false);
    }
    // The sort triangle sits at the caption's left, pointing up for ascending; the caption then
    // moves 11 px right.
    if (model_->sortColumn() == logicalIndex) {
        const QPoint c(textRect.left() + 5, rect.center().y());
        QPolygon tri;
        if (model_->sortOrder() == Qt::AscendingOrder)
            tri << QPoint(c.x() - 4, c.y() + 2) << QPoint(c.x() + 4, c.y() + 2) << QPoint(c.x(), c.y() - 3);
        else
            tri << QPoint(c.x() - 4, c.y() - 2) << QPoint(c.x() + 4, c.y() - 2) << QPoint(c.x(), c.y() + 3);
        p->setPen(Qt::NoPen);
        p->setBrush(st.headerText);
        p->drawPolygon(tri);
        textRect.setLeft(textRect.left() + 11);
    }
    p->setFont(st.headerFont.value_or(font()));
    p->setPen(st.headerText);
    QString text = model_->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics fm(p->font());
    // Wrap at spaces; a caption that does not fit even so is cut with an ellipsis.
    if (!captionFits(fm, text, textRect)) text = fm.elidedText(text, Qt::ElideRight, textRect.width());
    p->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text);
    p->restore();
}

// Height comes from the base class; width is the one-line caption advance plus 12 px, plus room
// for the filter button.
QSize GridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QFontMetrics fm(grid_->gridStyle().headerFont.value_or(font()));
    const QString text = model_->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    s.setWidth(fm.horizontalAdvance(text) + 12 + (hasFilterButton(logicalIndex) ? kFilterButtonWidth + 2 : 0));
    return s;
}

// A left press on a filter button emits the section's bottom-left corner in global coordinates as
// the popup anchor. swallowRelease_ stops the matching release from reaching QHeaderView without
// its press.
void GridHeader::mousePressEvent(QMouseEvent* event) {
    const int logical = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && logical >= 0 &&
        filterButtonRect(logical).contains(event->position().toPoint())) {
        swallowRelease_ = true;
        emit filterButtonClicked(logical, mapToGlobal(QPoint(sectionViewportPosition(logical), height())));
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (swallowRelease_) {
        swallowRelease_ = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// --- RowIndicator ------------------------------------------------------------------------

RowIndicator::RowIndicator(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Vertical, parent), grid_(grid) {
    // The row indicator only marks the current row; it takes no clicks.
    setSectionsClickable(false);
    setHighlightSections(false);
}

// The section index is a display row; only the view's current row gets the right-pointing marker.
void RowIndicator::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
    const auto& st = grid_->gridStyle();
    p->save();
    p->fillRect(rect, st.footerBackground);
    p->setPen(st.gridLines);
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (grid_->view()->currentIndex().row() == logicalIndex) {
        const QPoint c = rect.center();
        QPolygon tri;
        tri << QPoint(c.x() - 3, c.y() - 5) << QPoint(c.x() - 3, c.y() + 5) << QPoint(c.x() + 3, c.y());
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(st.text);
        p->drawPolygon(tri);
    }
    p->restore();
}

// --- FooterView --------------------------------------------------------------------------

FooterView::FooterView(DataGrid* grid, GridModel* model, QTableView* view, QWidget* parent)
    : QWidget(parent), grid_(grid), model_(model), view_(view) {
    // The footer stretches with the grid horizontally and keeps a fixed height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Height is the header font's line height plus 10 px; the width is only a nominal hint.
QSize FooterView::sizeHint() const {
    const QFontMetrics fm(grid_->gridStyle().headerFont.value_or(font()));
    return QSize(100, fm.height() + 10);
}

namespace {
// Stands over a footer value for screen readers; the footer paints the value itself.
class FooterValueLabel final : public QLabel {
public:
    explicit FooterValueLabel(QWidget* parent) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Paints nothing, so the label never covers the value the footer draws itself.
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

int FooterView::originX() const {
    // Sections are placed like the table's viewport, which sits right of the row indicator.
    return view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
}

// Adding the viewport's origin to the section's viewport position makes footer cells follow the
// table's horizontal scrolling; 2 px are left above and below.
QRect FooterView::cellRect(int logicalIndex) const {
    const QHeaderView* header = view_->horizontalHeader();
    return QRect(originX() + header->sectionViewportPosition(logicalIndex), 2, header->sectionSize(logicalIndex),
                 height() - 4);
}

QLabel* FooterView::valueLabel(int logicalIndex) const { return labels_.value(logicalIndex, nullptr); }

// Re-places the value labels, then schedules a repaint.
void FooterView::refresh() {
    placeLabels();
    update();
}

void FooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLabels();
}

void FooterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeLabels();
}

// One label per logical column is created on demand and reused. It is hidden when its column is
// gone or hidden, has no footer text, or is scrolled out of the visible strip.
void FooterView::placeLabels() {
    const QHeaderView* header = view_->horizontalHeader();
    const QFontMetrics fm(grid_->gridStyle().headerFont.value_or(font()));
    const QRect shown(originX(), 0, qMax(0, view_->viewport()->width()), height());
    for (auto it = labels_.cbegin(); it != labels_.cend(); ++it)
        if (it.key() >= header->count() || it.key() >= model_->columnCount()) it.value()->hide();
    for (int logical = 0; logical < header->count() && logical < model_->columnCount(); ++logical) {
        const QString text = header->isSectionHidden(logical) ? QString() : model_->footerText(logical);
        QLabel* label = labels_.value(logical, nullptr);
        if (text.isEmpty()) {
            if (label) label->hide();
            continue;
        }
        if (!label) {
            label = new FooterValueLabel(this);
            labels_.insert(logical, label);
        }
        const auto& def = model_->column(logical);
        label->setObjectName(QStringLiteral("footer_") + def.field);
        platform::makeValueLabel(label, def.headerText());
        label->setText(text);
        // The label covers the same rectangle the value is painted in, cut to the visible viewport
        // strip; an empty cut hides it.
        const QRect r = footerTextRect(cellRect(logical), fm, text).intersected(shown);
        label->setGeometry(r);
        label->setVisible(!r.isEmpty());
    }
}

// Each footer cell with a value gets a frame and right-aligned text. Clipping to the viewport
// strip keeps scrolled-out cells off the area beside the row indicator.
void FooterView::paintEvent(QPaintEvent*) {
    const auto& st = grid_->gridStyle();
    QPainter p(this);
    p.fillRect(rect(), st.footerBackground);
    p.setPen(st.gridLines);
    p.drawLine(rect().topLeft(), rect().topRight());
    const QHeaderView* header = view_->horizontalHeader();
    const int left = originX();
    p.setClipRect(QRect(left, 0, qMax(0, view_->viewport()->width()), height()));
    p.setFont(st.headerFont.value_or(font()));
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical)) continue;
        const QString text = model_->footerText(logical);
        const QRect cell = cellRect(logical);
        if (text.isEmpty()) continue;
        const QRect textRect = footerTextRect(cell, p.fontMetrics(), text);
        p.setPen(st.gridLines.darker(120));
        // The frame is united with the text rectangle widened by 3 px, so a value overflowing to
        // the left stays framed.
        p.drawRect(cell.adjusted(1, 0, -2, -1).united(textRect.adjusted(-3, 0, 3, 0)));
        p.setPen(st.text);
        p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// --- FilterPopup -------------------------------------------------------------------------

QString FilterPopup::emptyLabel() { return QStringLiteral("(Boş)"); }
QString FilterPopup::allLabel() { return QStringLiteral("(Tümü)"); }

// The check flags parallel values_ by index; a value starts checked when it appears in the current
// filter list.
FilterValuesModel::FilterValuesModel(QStringList values, const QStringList& checked, QObject* parent)
    : QAbstractListModel(parent), values_(std::move(values)), checked_(values_.size(), false) {
    const QSet<QString> chosen(checked.begin(), checked.end());
    for (int i = 0; i < values_.size(); ++i) checked_[i] = chosen.contains(values_[i]);
}

// One extra top row holds the select-all entry, so value i sits at row i + 1.
int FilterValuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : values_.size() + 1;
}

QVariant FilterValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The top row carries only its display label and no check state.
    if (index.row() == 0) return role == Qt::DisplayRole ? QVariant(FilterPopup::allLabel()) : QVariant();
    const int i = index.row() - 1;
    switch (role) {
    // An empty filter value is shown as emptyLabel.
    case Qt::DisplayRole: return values_[i].isEmpty() ? FilterPopup::emptyLabel() : values_[i];
    case Qt::CheckStateRole: return checked_[i] ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

bool FilterValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only value rows accept edits, and only to their check state.
    if (!index.isValid() || index.row() == 0 || role != Qt::CheckStateRole) return false;
    setChecked(index.row() - 1, value.toInt() == Qt::Checked);
    return true;
}

void FilterValuesModel::setChecked(int valueIndex, bool on) {
    checked_.at(valueIndex) = on;
    // Notifies the view for the row that shows the value, one below its index.
    const QModelIndex idx = index(valueIndex + 1);
    emit dataChanged(idx, idx, {Qt::CheckStateRole});
}

Qt::ItemFlags FilterValuesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The top row is enabled but not checkable; the popup reacts to clicks on it instead.
    if (index.row() == 0) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

// The popup deletes itself when closed. Its values and checks are taken from the model once, at
// construction.
FilterPopup::FilterPopup(GridModel* model, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup), model_(model), column_(column) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    values_ = new FilterValuesModel(model_->distinctValues(column_), model_->filterValues(column_), this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("filterValues"));
    list_->setAccessibleName(QStringLiteral("Filtre değerleri"));
    list_->setUniformItemSizes(true);
    list_->setModel(values_);
    layout->addWidget(list_);
    // Clicking the top row clears the column's filter and closes immediately, without waiting for
    // the OK button.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.row() == 0) showAll();
    });

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    ok->setObjectName(QStringLiteral("filterOk"));
    cancel->setObjectName(QStringLiteral("filterCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FilterPopup::apply);
    // Cancel closes without touching the model's filter.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(260, 320);
}

// Display texts of every row, the select-all row first and empty values as emptyLabel.
QStringList FilterPopup::labels() const {
    QStringList out;
    for (int r = 0; r < values_->rowCount(); ++r) out << values_->data(values_->index(r), Qt::DisplayRole).toString();
    return out;
}

// Values are matched by their raw text, not the shown label, so an empty value is addressed by an
// empty string; unknown values are ignored.
void FilterPopup::setValueChecked(const QString& value, bool checked) {
    const int i = values_->values().indexOf(value);
    if (i >= 0) values_->setChecked(i, checked);
}

bool FilterPopup::isValueChecked(const QString& value) const {
    const int i = values_->values().indexOf(value);
    return i >= 0 && values_->isChecked(i);
}

// Collects the checked raw values in list order and hands them to the model as the column's
// filter.
void FilterPopup::apply() {
    QStringList chosen;
    const QStringList& all = values_->values();
    for (int i = 0; i < all.size(); ++i)
        if (values_->isChecked(i)) chosen << all[i];
    // Nothing or everything checked filters nothing out.
    if (chosen.isEmpty() || chosen.size() == all.size())
        model_->clearFilter(column_);
    else
        model_->setFilter(column_, chosen);
    close();
}

// Clears the column's filter at once and closes the popup.
void FilterPopup::showAll() {
    model_->clearFilter(column_);
    close();
}

}  // namespace grid
