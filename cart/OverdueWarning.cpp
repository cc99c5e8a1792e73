#include "cart/OverdueWarning.h"

#include <QLabel>
#include <QRegularExpression>
#include <thread>

#include "data/NumberFormat.h"
#include "platform/Text.h"

#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "remote/UiThread.h"
#include "session/RemoteCall.h"

namespace cart {

QString overdueWarningText(remote::Connection& connection, int carino) {
    // Opened with the retry of every other call; a connection that stays closed or a server
    // error leaves the warning empty without a message of its own.
    QString text;
    try {
        session::withServer(connection, 0, [&](remote::TServerMethods1Client& proxy) {
            text = proxy.last().CariVadeGunGecmismiBul(carino);
        });
    } catch (...) {
        text.clear();
    }
    return text;
}

QString amountsInLocale(const QString& text, const QLocale& locale) {
    // "23.846,63" or "846,63": dots between groups of three, a comma before two decimals,
    // not part of a longer run of digits and separators.
    static const QRegularExpression amount(
        QStringLiteral(R"((?<![\d.,])(\d{1,3}(?:\.\d{3})+|\d+),(\d{2})(?![\d]|[.,]\d))"));
    const data::NumberLocale numbers = platform::numberLocaleOf(locale);
    QString out;
    qsizetype last = 0;
    for (auto it = amount.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString digits = m.captured(1);
        digits.remove(QLatin1Char('.'));
        const double value = (digits + QLatin1Char('.') + m.captured(2)).toDouble();
        out += text.mid(last, m.capturedStart() - last);
        out += QString::fromStdString(data::formatNumber(value, data::kAmountFormat, numbers));
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

OverdueWarning::OverdueWarning(QLabel* label) : label_(label), shared_(std::make_shared<Shared>()) {}

void OverdueWarning::setLocale(const QLocale& locale) { shared_->locale = locale; }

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
                label->setText(amountsInLocale(text, shared->locale));
            });
        } catch (...) {
            // The label is gone or the program is ending; nothing is left to update.
        }
        --shared->running;
    }).detach();
}

}  // namespace cart
