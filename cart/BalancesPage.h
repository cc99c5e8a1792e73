#pragma once
// The page "Bakiyeler": the balances window of the current customer embedded in the page, built
// and loaded each time the page is shown and freed when it is hidden.

#include <QObject>
#include <QPointer>

class QWidget;

namespace session {
struct MainContext;
}

namespace cart {

class Tbakiyesiparisler;

class BalancesPage final : public QObject {
    Q_OBJECT
public:
    BalancesPage(session::MainContext& ctx, QWidget* page);

    void sTabbakiyelerShow();
    void sTabbakiyelerHide();

    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    session::MainContext& ctx_;
    QWidget* page_;
};

}  // namespace cart
