#pragma once
// The one way a window calls the application server:
//   a fresh copy of the session record for each call that takes one (the proxy consumes it),
//   the connection opened with BaglantiKur (retry boxes, and with flag 1 the final message),
//   a proxy for this call sequence, and the connection closed however the call leaves.
//
//   session::withServer(*ctx.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
//       n = proxy.SepetEkle2(session::sessionCopy(ctx.sbilgi), ...);
//   });
//
// Windows that open their connection without the retry helper use withServerDirect: a
// connection that cannot be opened is an exception like any other failure of the call.

#include <memory>
#include <utility>

#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"

namespace session {

// A fresh copy of the session record (an empty record when there is none).
std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi* sbilgi);
inline std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi& sbilgi) { return sessionCopy(&sbilgi); }

// Closes a connection when the scope is left, also through an exception.
struct ClosesConnection {
    remote::Connection& connection;
    explicit ClosesConnection(remote::Connection& c) : connection(c) {}
    ClosesConnection(const ClosesConnection&) = delete;
    ClosesConnection& operator=(const ClosesConnection&) = delete;
    ~ClosesConnection() { connection.close(); }
};

// Opens the connection with BaglantiKur(flag) and runs call(proxy). Returns false, without
// calling, when the connection could not be opened (BaglantiKur has shown its boxes). An
// exception of the call propagates after the connection is closed.
template <class Call>
bool withServer(remote::Connection& connection, int flag, Call&& call) {
    if (!remote::BaglantiKur(connection, flag)) return false;
    ClosesConnection closes{connection};
    remote::TServerMethods1Client proxy(connection);
    std::forward<Call>(call)(proxy);
    return true;
}

// Opens the connection once, without retry boxes, and runs call(proxy); every failure,
// the open included, is an exception. The connection is closed however the call leaves.
template <class Call>
void withServerDirect(remote::Connection& connection, Call&& call) {
    ClosesConnection closes{connection};
    connection.open();
    remote::TServerMethods1Client proxy(connection);
    std::forward<Call>(call)(proxy);
}

}  // namespace session
