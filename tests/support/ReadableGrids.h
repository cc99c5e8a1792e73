#pragma once
// What a reader needs of every list in a window: each shown column wide enough for its caption,
// texts on the rows' lines before they are cut, and the full text of a cut cell as its tooltip
// and as what a screen reader reads.

#include <QAbstractItemView>
#include <QWidget>
#include <gtest/gtest.h>

#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "grid/GridParts.h"

namespace testing_support {

// Returns how many cells had to wrap, so that a test can tell the window's rows hold two lines.
inline int expectGridsReadable(QWidget& window) {
    int wrapped = 0;
    int grids = 0;
    for (grid::DataGrid* g : window.findChildren<grid::DataGrid*>()) {
        if (!g->isVisible()) continue;
        ++grids;
        const std::string where = window.objectName().toStdString() + "/" + g->objectName().toStdString();
        auto* view = g->view();
        auto* model = g->model();
        auto* header = static_cast<grid::GridHeader*>(view->horizontalHeader());
        auto* delegate = static_cast<grid::GridDelegate*>(view->itemDelegate());
        for (const QString& field : g->visibleFields()) {
            const int c = model->columnOf(field);
            if (model->column(c).fixedWidth > 0) continue;
            EXPECT_GE(g->columnWidth(field), header->captionWidth(c)) << where << " " << field.toStdString();
        }
        for (int r = 0; r < std::min(model->rowCount(), 40); ++r) {
            if (model->rowKind(r) != grid::GridModel::RowKind::Data) continue;
            for (const QString& field : g->visibleFields()) {
                const int c = model->columnOf(field);
                const auto kind = model->column(c).kind;
                if (kind != grid::CellKind::Text && kind != grid::CellKind::MultiLine) continue;
                if (model->isNumericColumn(c)) continue;
                const QModelIndex index = model->index(r, c);
                const QRect rect = view->visualRect(index);
                const QString full = model->cellText(model->sourceRow(r), c);
                const QFontMetrics fm(view->font());
                if (fm.horizontalAdvance(full) + 2 * grid::kCellTextMargin > rect.width() &&
                    grid::wrappedCellText(view->font(), full, rect.width(), rect.height()).text.contains('\n'))
                    ++wrapped;
                if (delegate->showsWholeText(index, rect, view->font())) continue;
                EXPECT_EQ(model->data(index, Qt::ToolTipRole).toString(), full) << where << " " << field.toStdString();
                EXPECT_EQ(model->data(index, Qt::AccessibleTextRole).toString(), full) << where;
            }
        }
    }
    EXPECT_GT(grids, 0) << window.objectName().toStdString() << ": no list shown";
    return wrapped;
}

}  // namespace testing_support
