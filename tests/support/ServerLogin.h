#pragma once
// How tests reach a korvel-server on loopback: a connection pointed at its port (with the
// credentials of a computer and user), a proxy call on a fresh connection, the session record
// the server hands out for a computer, and a server with demo data in a folder of its own.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "tests/server/ServerProcess.h"

namespace testing_support {

// Who a connection logs in as. The demo customer unless told otherwise.
struct Login {
    QString computerId;
    QString user = QStringLiteral("DEMO");
    QString password = QStringLiteral("DEMO123");
};

// 127.0.0.1:port in plain TCP (the test servers run with --plain), no pause between retries.
inline void pointAt(remote::Connection& c, int port) {
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(port);
    c.setTls(true, {}, {});
    c.setRetryPause([] {});
}

// The same, logging in as `who`.
inline void pointAt(remote::Connection& c, int port, const Login& who) {
    pointAt(c, port);
    c.setCredentials(who.computerId, who.user, who.password);
}

// f(proxy) on a connection of its own, opened like `like` (host, port, credentials).
template <class F>
auto callFresh(const remote::Connection& like, F&& f) -> decltype(f(std::declval<remote::TServerMethods1Client&>())) {
    std::unique_ptr<remote::Connection> c = like.clone();
    c->open();
    remote::TServerMethods1Client proxy(*c);
    return f(proxy);
}

// The session record the server hands out for `computerId` (BuyukGetir), asked on a fresh
// connection like `like`; false when the server has none.
inline bool takeSession(const remote::Connection& like, const QString& computerId, TSonucBilgisi& into) {
    return callFresh(like, [&](remote::TServerMethods1Client& p) {
        const TSonucBilgisi* s = p.BuyukGetir(computerId);
        if (s) into.Kopyala(*s);
        return s != nullptr;
    });
}

// A copy of a session record, as the proxy's methods take it.
inline std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi& bilgi) {
    auto s = std::make_unique<TSonucBilgisi>();
    s->Kopyala(bilgi);
    return s;
}

// korvel-server on ports of its choosing with demo data (`parts` parts) in a temporary folder,
// the computer `computerId` bound to the demo customer. `extra` goes on the command line too.
class DemoServer {
public:
    explicit DemoServer(std::string computerId, int parts = 2000, std::vector<std::string> extra = {"--quiet"})
        : computerId_(std::move(computerId)) {
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the server");
        std::vector<std::string> args{"--db",   db(),  "--demo",     "--parts", std::to_string(parts),
                                      "--computer-id", computerId_, "--port", "0", "--web-port", "0",
                                      "--host", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        process_ = std::make_unique<ServerProcess>(args);
    }

    std::string db() const { return dir_.filePath(QStringLiteral("k.db")).toStdString(); }
    int port() const { return process_->port; }
    int webPort() const { return process_->webPort; }
    std::string log() const { return process_->log(); }
    QString computerId() const { return QString::fromStdString(computerId_); }
    Login demoLogin() const { return Login{computerId()}; }

    // Points c at the server as the demo customer of this computer.
    void connect(remote::Connection& c) const { pointAt(c, port(), demoLogin()); }

private:
    std::string computerId_;
    QTemporaryDir dir_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace testing_support
