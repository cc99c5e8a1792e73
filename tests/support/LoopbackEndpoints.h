#pragma once
// A client whose servers all run on this machine, for tests that go through the real login.

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "session/ServerEndpoints.h"

namespace testing_support {

// Server host 127.0.0.1 (public and local network) in plain TCP, every web address under `web`
// ("http://127.0.0.1:N/"), the public address 203.0.113.10, short pauses between IP look-ups;
// updates checked against `updateKey` (empty: the built-in key).
inline void useLoopbackEndpoints(const QString& web, const QByteArray& updateKey = {}) {
    session::EndpointSettings s;
    if (!updateKey.isEmpty()) s.updatePublicKey = updateKey;
    s.publicServerHost = s.lanServerHost = "127.0.0.1";
    s.tlsPlain = true;
    s.publicWebRoot = s.lanWebRoot = web;
    s.ownPublicIp = "203.0.113.10";
    s.externalIpUrl = web + "ip";
    s.updateUrl = web + "exe/KorvelSetup.exe";
    s.ipLookupPauseMs = 50;
    session::setEndpointSettings(s);
}

// The login connects to the application server at `port` (public and local network form).
inline void useServerPort(int port) {
    session::EndpointSettings s = session::endpointSettings();
    s.publicServerPort = s.lanServerPort = port;
    session::setEndpointSettings(s);
}

// The settings and data of the user's programs go to folders under `home`.
inline void useHome(const QTemporaryDir& home) {
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
}

}  // namespace testing_support
