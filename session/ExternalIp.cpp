/*
 * Fetches the machine's public IP address as plain text from a configured web service,
 * synchronously, by running a local event loop per request. lookUpExternalIp repeats the request
 * up to the configured number of attempts, pausing between them, and returns the trimmed answer of
 * the first success or an empty string. DisIpAl fills the lookup from the endpoint settings
 * currently in force.
 */
#include "session/ExternalIp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "session/ServerEndpoints.h"
#include "session/WebAccess.h"

namespace session {

namespace {

// Longer than any address written as text, with room for a line break or two.
constexpr qint64 kMaxAnswer = 256;

bool requestOnce(QNetworkAccessManager& manager, const IpLookup& lookup, QString& answer) {
    QNetworkReply* reply = manager.get(webRequest(QUrl(lookup.url)));
    QEventLoop loop;
    bool tooLong = false;
    // The connect time-out until the request is out, then the read time-out between data.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    timeout.start(lookup.connectTimeoutMs);
    // Once the request is sent the timer restarts with the read time-out, and each progress signal
    // restarts it again, so only a stall aborts the request.
    QObject::connect(reply, &QNetworkReply::requestSent, &timeout, [&] { timeout.start(lookup.readTimeoutMs); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        timeout.start(lookup.readTimeoutMs);
        // An answer over 256 bytes is aborted and counts as a failed attempt.
        if (received > kMaxAnswer) {
            tooLong = true;
            reply->abort();
        }
    });
    // The loop is skipped when the reply has already finished, since no finished signal would then
    // come to quit it.
    if (!reply->isFinished()) loop.exec();
    const bool ok = !tooLong && reply->error() == QNetworkReply::NoError;
    if (ok) answer = QString::fromUtf8(reply->readAll()).trimmed();
    // Deleting the reply also drops its connections, whose lambdas refer to this function's
    // locals.
    delete reply;
    return ok;
}

}  // namespace

QString lookUpExternalIp(const IpLookup& lookup) {
    QNetworkAccessManager manager;
    verifyWebServers(manager);
    for (int attempt = 0; attempt < lookup.attempts; ++attempt) {
        // No pause before the first attempt; an attempt count of zero or less makes no request and
        // returns empty.
        if (attempt > 0 && lookup.pauseMs > 0) QThread::msleep(static_cast<unsigned long>(lookup.pauseMs));
        QString answer;
        if (requestOnce(manager, lookup, answer)) return answer;
    }
    return {};
}

QString DisIpAl() {
    const EndpointSettings s = endpointSettings();
    IpLookup lookup;
    lookup.url = s.externalIpUrl;
    lookup.attempts = s.ipLookupAttempts;
    lookup.readTimeoutMs = s.ipLookupReadTimeoutMs;
    lookup.connectTimeoutMs = s.ipLookupConnectTimeoutMs;
    lookup.pauseMs = s.ipLookupPauseMs;
    return lookUpExternalIp(lookup);
}

}  // namespace session
