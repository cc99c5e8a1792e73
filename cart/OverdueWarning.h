#pragma once
// The overdue-balance check of the cart page: asks the server on a thread of its own and puts
// its answer into the warning label on the user-interface thread. Each start supersedes the
// earlier ones: an answer that arrives after a newer check was started is dropped, and so is an
// answer for a customer the user has left in the meantime.

#include <QLocale>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;

namespace remote {
class Connection;
}

namespace cart {

class OverdueWarning final {
public:
    explicit OverdueWarning(QLabel* label);

    // Starts a check for the customer over a copy of the main connection (UI thread).
    // currentCustomer, when given, tells on the user-interface thread who the customer is when
    // the answer arrives; an answer for another customer is not shown.
    void start(const remote::Connection& mainConnection, int carino, std::function<int()> currentCustomer = {});
    // Checks whose thread has not finished yet.
    int running() const;
    // The number format of the window the label is in (the user's by default): amounts in the
    // server's text are shown in it, as the grids beside the label show theirs. UI thread.
    void setLocale(const QLocale& locale);

private:
    struct Shared {
        std::atomic<unsigned> generation{0};
        std::atomic<int> running{0};
        QLocale locale;  // read and written on the user-interface thread only
    };
    QPointer<QLabel> label_;
    std::shared_ptr<Shared> shared_;
};

// CariVadeGunGecmismiBul over the connection, opened with BaglantiKur flag 0; empty on any
// failure.
QString overdueWarningText(remote::Connection& connection, int carino);

// The text with each amount written in the Turkish way ("23.846,63") rewritten in the locale's
// amount format ("23,846.63" in English); everything else, dates and whole numbers included,
// stays as it is.
QString amountsInLocale(const QString& text, const QLocale& locale);

}  // namespace cart
