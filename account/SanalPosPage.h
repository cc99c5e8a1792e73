#pragma once
// The page "Sanal Pos": when shown, asks the server for the customer's balance and opens the
// company's card payment page for the customer and that balance, in the external browser
// (normally) or in the page's own browser.

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QStackedLayout;
class QWidget;

namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace account {

// CariDurumVer over the connection, opened with BaglantiKur flag 0; empty on any failure.
QString CariDurumAl(remote::Connection& connection, int carino);

class SanalPosPage final : public QObject {
    Q_OBJECT
public:
    // Builds the page content into `page` (the page must outlive it; it is a child of the page).
    SanalPosPage(session::MainContext& ctx, QWidget* page);
    ~SanalPosPage() override;

    void ssShow();

    // What the page asks of the machine; replaceable in tests.
    QString paymentBase;                   // the payment page address up to "odemekart.html"
    std::function<int()> browserVersion;   // IESurumu
    std::function<QString()> browserPath;  // ChromeYolu
    // Navigates the page's own browser; the real one creates it on first use.
    std::function<void(const QString& address)> navigate;

    QLabel* note = nullptr;  // what the page says while the payment page is open elsewhere
    QString lastAddress() const { return lastAddress_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEmbedded(const QString& address);

    session::MainContext& ctx_;
    QWidget* page_;
    QWidget* sitem_ = nullptr;
    QString lastAddress_;
};

}  // namespace account
