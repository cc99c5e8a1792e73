#pragma once
// An embedded browser page verifies the server like the client's own web requests: a certificate
// no authority vouches for is accepted only when it carries the wholesaler's pinned key (the
// chain and the name are what the pin stands in for; an expired or revoked one stays refused).
// Only with the embedded browser; the page then shows the engine's error naming the host.

#ifdef KORVEL_HAVE_WEBENGINE
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include "session/WebAccess.h"

namespace session {

inline void verifyEmbeddedPage(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::certificateError, page, [](QWebEngineCertificateError error) {
        const auto chain = error.certificateChain();
        const bool pinReplaces = error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid ||
                                 error.type() == QWebEngineCertificateError::CertificateCommonNameInvalid;
        if (pinReplaces && !chain.isEmpty() && pinnedServerCertificate(error.url(), chain.first()))
            error.acceptCertificate();
        else
            error.rejectCertificate();
    });
}

}  // namespace session
#endif
