/*
 * Helpers the statement's detail dialogs share to build their document grid and bottom buttons the
 * same way, and to load a server result into a table. Each builder creates fresh child widgets of
 * the given parent and returns them; the caller places them and connects their signals.
 */
#include "account/DetailWindow.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "remote/ServerMethods.h"

namespace account {

// The object names are fixed, so two grids under one parent share them. The returned grid stays
// attached to `table`, which must outlive it.
grid::DataGrid* evrakGridi(QWidget* parent, const QString& accessibleName, const QVector<grid::GridColumn>& columns,
                           data::MemTable& table) {
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(QStringLiteral("cxGrid2"));
    g->setAccessibleName(accessibleName);
    g->view()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    g->view()->setAccessibleName(accessibleName);
    g->setColumns(columns);
    grid::GridStyle style = grid::listStyle(QStringLiteral("Arial"), 13);
    style.headerHeight = 40;
    style.rowHeight = 40;
    g->setGridStyle(style);
    g->setDisplayLocale(QLocale());
    g->attach(&table);
    return g;
}

QPushButton* altDugme(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(text);
    // Turning off auto-default keeps Enter in a dialog from pressing this button.
    b->setAutoDefault(false);
    b->setMinimumSize(120, 34);
    return b;
}

// The buttons are returned through the references so the caller can connect their clicks; this
// helper connects nothing.
void excelVeKapat(QWidget* parent, QHBoxLayout* row, QPushButton*& excel, QPushButton*& kapat) {
    excel = altDugme(parent, QStringLiteral("Excel Kaydet"), "Button2");
    kapat = altDugme(parent, QStringLiteral("Kapat"), "Kapat");
    row->addWidget(excel);
    row->addWidget(kapat);
}

void sonucuYukle(data::MemTable& table, const wire::Table* result) {
    // Controls are off during the load so the attached grid does not react to each row as it
    // arrives.
    table.disableControls();
    remote::loadTable(table, result);
    table.enableControls();
}

}  // namespace account
