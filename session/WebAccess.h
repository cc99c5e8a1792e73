#pragma once
// The client's own web requests (pictures, the installer and its signature, the external address)
// verify the server as the remote-call connection does: by the system's authorities and the host
// name (plus the extra authority file, tlsCaFile), or, for the wholesaler's own hosts, by the
// pinned public key (tlsPin). A server that fails the check is refused with a sentence naming its
// host; a redirect never leads from https to http.

#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QSslCertificate;
class QUrl;

namespace session {

// Makes every reply of `manager` check the server by the endpoint settings in force when the
// reply's handshake happens. Once per manager.
void verifyWebServers(QNetworkAccessManager& manager);

// A request for `url` trusting the extra authority file too, with the safe redirect policy.
QNetworkRequest webRequest(const QUrl& url);

// Why `reply` failed: a sentence naming the host for a server that could not be verified, else
// the reply's error text. Empty when it did not fail.
QString webErrorText(const QNetworkReply& reply);

// Whether `certificate` is the wholesaler's pinned key for `url`'s host: what lets a page accept a
// certificate no authority vouches for.
bool pinnedServerCertificate(const QUrl& url, const QSslCertificate& certificate);

// "sha256//" + base64 of the SHA-256 of the certificate's public key (DER SubjectPublicKeyInfo).
QString publicKeyPin(const QSslCertificate& certificate);

}  // namespace session
