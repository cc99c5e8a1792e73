#pragma once
// The page "Önceki Siparişler": the orders the current customer has sent, loaded when the page
// is shown; from a row the order detail, and from the menu the balances and all order lines.

#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace data {
class MemTable;
}
namespace grid {
class DataGrid;
}
namespace session {
struct MainContext;
class PageLoad;
}

namespace cart {

class PreviousOrdersPage final : public QObject {
    Q_OBJECT
public:
    // Builds the page content into `page`; the page and the table must outlive it.
    PreviousOrdersPage(session::MainContext& ctx, QWidget* page, data::MemTable* oncekiler);
    ~PreviousOrdersPage() override;

    void soncekiShow();
    bool loading() const;
    void S1Click();                    // "Siparişi İncele"
    void cxGridDBTableView2DblClick();
    void SipariBakiyeleriniz1Click();  // "Sipariş Bakiyeleriniz"
    void T1Click();                    // "Tüm Siparişler"

    grid::DataGrid* cxGrid3 = nullptr;
    QMenu* poponceki = nullptr;
    QAction* S1 = nullptr;
    QAction* SipariBakiyeleriniz1 = nullptr;
    QAction* T1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizeColumns();

    session::MainContext& ctx_;
    QWidget* page_;
    data::MemTable* oncekiler_;
    std::unique_ptr<session::PageLoad> load_;
};

}  // namespace cart
