#pragma once
// What the statement's detail windows share: their document grid, the buttons of their bottom
// row, and the loading of a result into a table.

#include <QString>
#include <QVector>

#include "grid/GridColumn.h"

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace data {
class MemTable;
}
namespace grid {
class DataGrid;
}
namespace wire {
struct Table;
}

namespace account {

// The grid named "cxGrid2" (its view "cxGridDBTableView1"), read out as `accessibleName`, in
// Arial 13 with rows and header 40 high and the user's locale, attached to `table`.
grid::DataGrid* evrakGridi(QWidget* parent, const QString& accessibleName, const QVector<grid::GridColumn>& columns,
                           data::MemTable& table);

// A button of the bottom row: named `name`, read out as its text, not a default button.
QPushButton* altDugme(QWidget* parent, const QString& text, const char* name);

// "Excel Kaydet" (Button2) and "Kapat" at the end of the bottom row.
void excelVeKapat(QWidget* parent, QHBoxLayout* row, QPushButton*& excel, QPushButton*& kapat);

// The table's rows replaced by a result (an absent result empties it), its controls off meanwhile.
void sonucuYukle(data::MemTable& table, const wire::Table* result);

}  // namespace account
