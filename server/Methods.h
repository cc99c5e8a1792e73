#pragma once
// The remote methods of TServerMethods1: argument checking, business rules over Storage, and
// answers in the column names, kinds and positions the client reads. Each subsystem registers
// its own methods (server/methods/); the shared checks live in server/methods/Support.h.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/Auth.h"
#include "server/Storage.h"
#include "server/methods/Support.h"
#include "wire/Value.h"

namespace server {

// Rows returned by a catalogue search at most.
inline constexpr int kSearchRowCap = 500;
// The client version the server announces.
inline constexpr int kClientVersion = 3;

class ServerMethods final : public wire::Dispatcher {
public:
    explicit ServerMethods(Storage& storage, bool logCalls = true, AuthOptions auth = {});
    ~ServerMethods() override;

    // Verifies the credentials of a connection's handshake (user, password, computer ID).
    void authenticate(wire::Peer& peer) override;
    // Checks the command and its argument kinds, who may call it, runs the method and logs one
    // line to stderr. Error texts are the methods' own Turkish texts; anything unexpected goes
    // to the log and the caller gets a general Turkish error.
    wire::Answer dispatch(const wire::Call& call, const wire::Peer& peer) override;
    // A call from nobody in particular: only what needs no verified user answers.
    wire::Answer dispatch(const wire::Call& call) override;

    Authenticator& authenticator() { return auth_; }

    // Every method as it was declared, in the order of registration.
    std::vector<const methods::Method*> methodTable() const;

private:
    struct Entry;
    class Adder;

    Storage& db_;
    bool log_;
    Authenticator auth_;
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> methods_;
    std::vector<const Entry*> order_;
};

// The refusals the dispatcher itself answers, for any method; positions count from 0 and kinds
// carry the names of the value kinds on the wire.
std::string unknownMethodText(const std::string& command);
std::string parameterCountText(const std::string& method, std::size_t expected, std::size_t got);
std::string parameterKindText(const std::string& method, std::size_t position, const std::string& name,
                              const std::string& expected, const std::string& got);
std::string parameterTooLongText(const std::string& method, std::size_t position, const std::string& name);
std::string parameterNulText(const std::string& method, std::size_t position, const std::string& name);
std::string internalErrorText(const std::string& method);
// What a parameter position accepts, as the refusal names it ("Int32", "Object or Null", ...).
std::string acceptedKinds(const methods::Param& p);

}  // namespace server
