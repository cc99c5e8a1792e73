/*
 * Implements the Connection component and the BaglantiKur retry loop. Connection keeps named
 * parameters, timeouts, credentials and TLS settings. endpoint() checks them and turns them into a
 * wire::Endpoint. open() swaps in a freshly connected wire::Client, and close() discards the
 * client without letting errors out. BaglantiKur closes first, then repeatedly calls open(),
 * reporting each failure on the user-interface thread and pausing between tries.
 */
#include "remote/Connection.h"

#include <QThread>
#include <exception>

#include "platform/Services.h"
#include "remote/UiThread.h"

namespace remote {

// Returned as a fixed literal; BaglantiKur shows it only after a final failure with flag 1.
QString connectionFailedText() {
    return QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
}

namespace {
// Blocks the calling thread for kRetryPauseMs, that is 500 ms, between two attempts.
void defaultPause() {
    QThread::msleep(kRetryPauseMs);
}
} // namespace

// Fills the parameter map with the design values. "DriverName" is inserted from driverName_ so
// that the two start out equal.
Connection::Connection()
    : connectionName_(QStringLiteral("DataSnapCONNECTION")), driverName_(QStringLiteral("DataSnap")),
      retryPause_(defaultPause) {
    params_.insert(QStringLiteral("DriverName"), driverName_);
    params_.insert(QStringLiteral("DriverUnit"), QStringLiteral("Data.DBXDataSnap"));
    params_.insert(QStringLiteral("CommunicationProtocol"), QStringLiteral("tcp/ip"));
    params_.insert(QStringLiteral("Port"), QStringLiteral("9090"));
    params_.insert(QStringLiteral("HostName"), QStringLiteral("localhost"));
    params_.insert(QStringLiteral("DatasnapContext"), QStringLiteral("datasnap/"));
    params_.insert(QStringLiteral("DSProxyPort"), QStringLiteral("8090"));
    params_.insert(QStringLiteral("Filters"), QStringLiteral("{}"));
}

// Closing in the destructor lets a destroyed component drop its client without throwing.
Connection::~Connection() {
    close();
}

// Copies every setting but not client_, so the copy starts closed and opens its own TCP
// connection; the retry-pause callable is copied too.
std::unique_ptr<Connection> Connection::clone() const {
    auto c = std::make_unique<Connection>();
    c->connectionName_ = connectionName_;
    c->driverName_ = driverName_;
    c->params_ = params_;
    c->connectTimeoutMs_ = connectTimeoutMs_;
    c->readTimeoutMs_ = readTimeoutMs_;
    c->retryPause_ = retryPause_;
    c->credentials_ = credentials_;
    c->tls_ = tls_;
    return c;
}

void Connection::setCredentials(const QString& computerId, const QString& user, const QString& password) {
    credentials_.computerId = computerId.toStdString();
    credentials_.user = user.toStdString();
    credentials_.password = password.toStdString();
}

// The pin and the authority file name are trimmed, so surrounding spaces typed into settings are
// dropped.
void Connection::setTls(bool plain, const QString& pin, const QString& caFile) {
    tls_.plain = plain;
    tls_.pin = pin.trimmed().toStdString();
    tls_.caFile = caFile.trimmed().toStdString();
}

// Updates both the member and the "DriverName" parameter, keeping them in step.
void Connection::setDriverName(const QString& name) {
    driverName_ = name;
    params_.insert(QStringLiteral("DriverName"), name);
}

// An empty std::function is replaced by defaultPause, so BaglantiKur's retryPause()() always has
// something to call.
void Connection::setRetryPause(RetryPause pause) {
    retryPause_ = pause ? std::move(pause) : RetryPause(defaultPause);
}

// Port " 8080 " trims to 8080 and is accepted; "0", "70000" and "abc" throw. The port is checked
// before the host name, so with both wrong the port error is the one reported.
wire::Endpoint Connection::endpoint() const {
    wire::Endpoint e;
    e.host = param(QStringLiteral("HostName")).trimmed().toStdString();
    bool ok = false;
    const QString portText = param(QStringLiteral("Port")).trimmed();
    const uint port = portText.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw wire::Error("Invalid port number: \"" + portText.toStdString() + "\"");
    if (e.host.empty()) throw wire::Error("No host name given");
    e.port = static_cast<std::uint16_t>(port);
    e.connectTimeoutMs = connectTimeoutMs_;
    e.readTimeoutMs = readTimeoutMs_;
    e.credentials = credentials_;
    e.tls = tls_;
    return e;
}

// endpoint() can throw before any client exists. client_ is set only after connect() returns, so a
// throwing connect leaves the component closed and destroys the half-made client.
void Connection::open() {
    close();
    const wire::Endpoint e = endpoint();
    auto c = std::make_unique<wire::Client>();
    c->connect(e);
    client_ = std::move(c);
}

// client_ is moved out before c->close(), so the component already counts as closed even if that
// close throws.
void Connection::close() {
    if (!client_) return;
    auto c = std::move(client_);
    try {
        c->close();
    } catch (...) {
        // Closing never fails from the caller's point of view.
    }
}

// An existing client that reports itself disconnected also counts as closed, and client() then
// throws.
bool Connection::isOpen() const {
    return client_ && client_->connected();
}

wire::Client& Connection::client() {
    if (!isOpen()) throw wire::Error("The connection is not open");
    return *client_;
}

// With the default pause, 11 failed attempts cost 11 boxes and up to 11 pauses of 500 ms, on top
// of up to 15 s of connect timeout for each attempt.
bool BaglantiKur(Connection& connection, int flag) {
    connection.close();
    bool opened = false;
    for (int attempt = 0; attempt < kConnectAttempts && !opened; ++attempt) {
        QString failure;
        bool lasting = false;  // trying again cannot help
        try {
            connection.open();
            opened = true;
        } catch (const wire::tls::VerificationError& e) {
            // The server's identity was refused: the same server gives the same answer.
            failure = QString::fromUtf8(e.what());
            lasting = true;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        // Success leaves the loop at once, with no box and no pause.
        if (opened) break;
        runOnUiThread([&] { platform::services().showPlainBox(failure); });
        // Makes sure the failed attempt leaves no client behind before the next open.
        connection.close();
        // A refused server identity ends the loop before the pause, so only one box is shown.
        if (lasting) break;
        connection.retryPause()();
    }
    // Any flag other than 1 leaves a final failure silent apart from the per-attempt boxes.
    if (!opened && flag == 1) {
        showMessageOnUiThread(connectionFailedText(), platform::MsgKind::Error, platform::kOk, platform::MsgButton::OK);
    }
    return opened;
}

} // namespace remote
