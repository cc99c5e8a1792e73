/*
 * Holds the endpoint settings and the public/LAN switch in one mutex-guarded static state, so the
 * login's background lookup and the user-interface thread read consistent values. Every accessor
 * locks the mutex, reads the settings and picks the LAN or public form by the lan flag.
 * setEndpointSettings replaces the settings and resets the switch to public. The built-in settings
 * are filled from the build's endpoint constants.
 */
#include "session/ServerEndpoints.h"

#include <QMutex>
#include <QMutexLocker>

#include "platform/Signature.h"
#include "session/Endpoints.h"

namespace session {

namespace {

// Written by the login's background lookup, read on the user-interface thread.
struct State {
    QMutex mutex;
    // Starts from the built-in values, so reads made before any setEndpointSettings return them.
    EndpointSettings settings = EndpointSettings::builtIn();
    bool lan = false;
};

State& state() {
    // Function-local static: it is constructed on first use, and C++11 makes that initialisation
    // thread-safe.
    static State s;
    return s;
}

QString pictureAddress(const QString& webRoot) { return webRoot + QStringLiteral("resimgoster.ashx?id="); }

}  // namespace

QByteArray builtInUpdatePublicKey() {
    // When fromHex yields nothing, the result is an empty QByteArray rather than an error.
    const auto key = platform::fromHex(endpoints::kUpdatePublicKey);
    return key ? QByteArray(key->data(), qsizetype(key->size())) : QByteArray();
}

// The TLS fields, lookup timings and update key keep their member defaults here.
EndpointSettings EndpointSettings::builtIn() {
    EndpointSettings s;
    s.publicServerHost = QString::fromUtf8(endpoints::kPublicServerHost);
    s.lanServerHost = QString::fromUtf8(endpoints::kLanServerHost);
    s.publicServerPort = endpoints::kPublicServerPort;
    s.lanServerPort = endpoints::kLanServerPort;
    s.publicWebRoot = QString::fromUtf8(endpoints::kPublicWebRoot);
    s.lanWebRoot = QString::fromUtf8(endpoints::kLanWebRoot);
    s.ownPublicIp = QString::fromUtf8(endpoints::kOwnPublicIp);
    s.externalIpUrl = QString::fromUtf8(endpoints::kExternalIpUrl);
    s.updateUrl = QString::fromUtf8(endpoints::kUpdateUrl);
    s.paymentPage = QString::fromUtf8(endpoints::kPaymentPageBase);
    s.companyWeb = QString::fromUtf8(endpoints::kCompanyWeb);
    return s;
}

EndpointSettings endpointSettings() {
    QMutexLocker lock(&state().mutex);
    return state().settings;
}

void setEndpointSettings(const EndpointSettings& settings) {
    QMutexLocker lock(&state().mutex);
    state().settings = settings;
    // New settings always start in their public form; a later login has to switch to LAN again.
    state().lan = false;
}

QString SunucuAdresi() {
    QMutexLocker lock(&state().mutex);
    return state().lan ? state().settings.lanServerHost : state().settings.publicServerHost;
}

int SunucuPortu() {
    QMutexLocker lock(&state().mutex);
    return state().lan ? state().settings.lanServerPort : state().settings.publicServerPort;
}

QString ResimAdresi() {
    QMutexLocker lock(&state().mutex);
    // The picture prefix is built from whichever web root is in force, so it follows the LAN
    // switch as well.
    return pictureAddress(state().lan ? state().settings.lanWebRoot : state().settings.publicWebRoot);
}

QString WebAdresi() {
    QMutexLocker lock(&state().mutex);
    return state().lan ? state().settings.lanWebRoot : state().settings.publicWebRoot;
}

void usePublicEndpoints() {
    QMutexLocker lock(&state().mutex);
    state().lan = false;
}

void useLanEndpoints() {
    QMutexLocker lock(&state().mutex);
    state().lan = true;
}

// Lets callers tell which form the three addresses are in without reading the settings.
bool lanEndpointsInUse() {
    QMutexLocker lock(&state().mutex);
    return state().lan;
}

}  // namespace session
