#pragma once
// The page "Cari Ekstre": the current customer's account statement, reloaded on every show,
// with the running balance the client computes and the movements' invoice or collection
// details opened from the context menu "Hareket İncele" or a double click.

#include <QObject>
#include <QVector>
#include <memory>

#include "grid/GridColumn.h"

class QAction;
class QMenu;
class QWidget;

namespace data {
class MemTable;
}
namespace grid {
class DataGrid;
}
namespace remote {
class Connection;
}
namespace session {
struct MainContext;
class PageLoad;
}

namespace account {

class CariEkstrePage final : public QObject {
    Q_OBJECT
public:
    // Builds the page content into `page` over the table EKSTRE; both must outlive it (it is a
    // child of the page).
    CariEkstrePage(session::MainContext& ctx, QWidget* page, data::MemTable* ekstre);
    ~CariEkstrePage() override;

    // The page became visible: starts a load (none while one is running).
    void sccariekstreShow();
    // The background step of a load on its own open connection: CariEkstreVer of the customer
    // into the table. True when the statement was not fetched (the table is then unchanged).
    static bool EkstreAl(remote::Connection& connection, int carino, data::MemTable& ekstre);
    // "Hareket İncele": opens the focused movement's invoice or collection.
    void H1Click();
    void cxGridDBTableView4DblClick();
    void cxGrid5Resize();
    bool loading() const;

    grid::DataGrid* cxGrid5 = nullptr;
    QMenu* popekstre = nullptr;
    QAction* H1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QWidget* page);
    void finishLoad(bool failed);

    session::MainContext& ctx_;
    QWidget* page_;
    data::MemTable* ekstre_;
    std::unique_ptr<session::PageLoad> load_;
};

// The statement grid's columns in their order.
QVector<grid::GridColumn> ekstreKolonlari();

}  // namespace account
