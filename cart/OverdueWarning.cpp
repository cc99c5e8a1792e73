#include "cart/OverdueWarning.h"

#include <QLabel>
#include <thread>

#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "remote/UiThread.h"
#include "session/RemoteCall.h"

namespace cart {

QString overdueWarningText(remote::Connection& connection, int carino) {
    // A background check beside the cart's own load: it opens its connection once and says
    // nothing when the server cannot be reached, so showing the page raises one retry sequence.
    QString text;
    try {
        session::withServerDirect(connection, [&](remote::TServerMethods1Client& proxy) {
            text = proxy.last().CariVadeGunGecmismiBul(carino);
        });
    } catch (...) {
        text.clear();
    }
    return text;
}

OverdueWarning::OverdueWarning(QLabel* label) : label_(label), shared_(std::make_shared<Shared>()) {}

int OverdueWarning::running() const { return shared_->running.load(); }

void OverdueWarning::start(const remote::Connection& mainConnection, int carino,
                           std::function<int()> currentCustomer) {
    const unsigned generation = ++shared_->generation;
    ++shared_->running;
    std::shared_ptr<remote::Connection> connection = mainConnection.clone();
    std::thread([connection, carino, generation, shared = shared_, label = label_,
                 currentCustomer = std::move(currentCustomer)] {
        try {
            const QString text = overdueWarningText(*connection, carino);
            remote::runOnUiThread([&] {
                if (shared->generation.load() != generation || !label) return;
                if (currentCustomer && currentCustomer() != carino) return;
                label->setText(text);
            });
        } catch (...) {
            // The label is gone or the program is ending; nothing is left to update.
        }
        --shared->running;
    }).detach();
}

}  // namespace cart
