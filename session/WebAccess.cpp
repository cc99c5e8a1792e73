/*
 * Checks the server behind each web reply either by the system and extra authorities or, for the
 * wholesaler's own hosts, by a SHA-256 public-key pin from the endpoint settings. verifyWebServers
 * hooks two signals of the manager. sslErrors decides whether the pin may excuse chain and name
 * errors. encrypted checks the pin again after any successful handshake. A refusal is stored once
 * as a property on the reply, and webErrorText prefers it over Qt's own error text. The settings
 * are read again at each event, so a changed pin applies to the next handshake.
 */
#include "session/WebAccess.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QUrl>

#include "platform/Text.h"
#include "session/ServerEndpoints.h"

namespace session {

namespace {

using platform::u;

// Set on a reply whose server failed the check: the sentence webErrorText gives.
constexpr const char* kRefusal = "korvelTlsRefusal";

// The wholesaler's own hosts: a pin in the settings is their key. Other hosts (an outside
// address service) are verified by the authorities alone.
bool pinnedHost(const EndpointSettings& s, const QString& host) {
    // Host names are compared case-insensitively, and empty setting entries are skipped so they
    // match no host.
    const QString h = host.toLower();
    for (const QString& own : {s.publicServerHost, s.lanServerHost, QUrl(s.publicWebRoot).host(),
                               QUrl(s.lanWebRoot).host(), QUrl(s.updateUrl).host()})
        if (!own.isEmpty() && own.toLower() == h) return true;
    return false;
}

// What a matching pin stands in for: the chain up to a trusted authority and the name in it.
// Validity dates, revocation and the rest still count.
bool pinReplaces(QSslError::SslError e) {
    // Only errors about who vouches for the certificate, or about its name, are listed. Expiry,
    // revocation and all other errors fall to the default case and are never excused by the pin.
    switch (e) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

QString refusal(const QNetworkReply& reply, const QString& reason) {
    return u("%1 sunucusunun kimliği doğrulanamadı: %2").arg(reply.url().host(), reason);
}

QString pinMismatch() { return u("sertifikasının açık anahtarı ayarlardaki tls_pin ile eşleşmiyor"); }

void refuse(QNetworkReply* reply, const QString& reason) {
    // The first reason wins: a later refusal on the same reply does not overwrite it, so the text
    // names the earliest failed check.
    if (!reply->property(kRefusal).isValid()) reply->setProperty(kRefusal, refusal(*reply, reason));
}

}  // namespace

QString publicKeyPin(const QSslCertificate& certificate) {
    const QByteArray spki = certificate.publicKey().toDer();
    // A certificate whose key gives no DER yields an empty pin, which never equals a non-empty
    // tlsPin.
    if (spki.isEmpty()) return {};
    return QStringLiteral("sha256//") +
           QString::fromLatin1(QCryptographicHash::hash(spki, QCryptographicHash::Sha256).toBase64());
}

bool pinnedServerCertificate(const QUrl& url, const QSslCertificate& certificate) {
    const EndpointSettings s = endpointSettings();
    return !s.tlsPin.isEmpty() && pinnedHost(s, url.host()) && publicKeyPin(certificate) == s.tlsPin;
}

void verifyWebServers(QNetworkAccessManager& manager) {
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &manager,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         const EndpointSettings s = endpointSettings();
                         // A host counts as pinned only when a pin is configured and the host is
                         // one of the wholesaler's own.
                         const bool pinned = !s.tlsPin.isEmpty() && pinnedHost(s, reply->url().host());
                         if (pinned) {
                             // Returning without ignoreSslErrors lets the handshake fail. The
                             // stored refusal then replaces Qt's generic handshake text.
                             if (publicKeyPin(reply->sslConfiguration().peerCertificate()) != s.tlsPin)
                                 return refuse(reply, pinMismatch());
                             bool onlyChain = true;
                             for (const QSslError& e : errors) onlyChain = onlyChain && pinReplaces(e.error());
                             // Errors are ignored only when every one is excusable. For example, a
                             // pinned host sending self-signed plus expired is not ignored.
                             if (onlyChain) return reply->ignoreSslErrors(errors);
                         }
                         for (const QSslError& e : errors)
                             if (!pinned || !pinReplaces(e.error())) return refuse(reply, e.errorString());
                     });
    // A server the authorities vouch for must still show the pinned key.
    QObject::connect(&manager, &QNetworkAccessManager::encrypted, &manager, [](QNetworkReply* reply) {
        const EndpointSettings s = endpointSettings();
        // The encrypted signal also follows handshakes whose errors were ignored above; for such
        // pinned hosts this check passes because the key already matched.
        if (s.tlsPin.isEmpty() || !pinnedHost(s, reply->url().host())) return;
        if (publicKeyPin(reply->sslConfiguration().peerCertificate()) == s.tlsPin) return;
        refuse(reply, pinMismatch());
        // abort is called after refuse, so webErrorText shows the pin sentence rather than the
        // cancellation text.
        reply->abort();
    });
}

QNetworkRequest webRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const QString caFile = endpointSettings().tlsCaFile;
    if (!caFile.isEmpty() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        // Starting from the default configuration keeps the system authorities; the file's
        // certificates are added to them. An unreadable file adds none.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
        request.setSslConfiguration(tls);
    }
    return request;
}

QString webErrorText(const QNetworkReply& reply) {
    const QVariant refused = reply.property(kRefusal);
    // The stored refusal is checked before error(), since a refused or aborted reply carries only
    // a generic error of its own.
    if (refused.isValid()) return refused.toString();
    if (reply.error() == QNetworkReply::NoError) return {};
    if (reply.error() == QNetworkReply::SslHandshakeFailedError)
        return refusal(reply, reply.errorString());
    return reply.errorString();
}

}  // namespace session
