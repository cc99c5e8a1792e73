/*
 * Builds the table of remote methods and runs each incoming call through it. The constructor lets
 * each subsystem register handlers through an Adder, which keys them by "TServerMethods1." plus
 * the method name and keeps registration order. authenticate verifies a connection's credentials
 * and, inside an active CallScope, parks the user row it read in a thread-local slot, so the
 * dispatch of the same scope can take it instead of reading storage again. dispatch checks the
 * argument count, kinds, text length and NUL bytes, resolves the caller and the access rule, runs
 * the handler, lays out outputs and result, turns exceptions into refusal texts and logs one line.
 */
#include "server/Methods.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "server/CallScope.h"
#include "server/LogText.h"
#include "server/methods/Support.h"

namespace server {

using methods::CallError;
using methods::refuse;
using wire::Value;

namespace {

// The general text a caller gets when an unexpected exception escapes a handler; the exception's
// own text goes only to the log.
const char* const kInternalErrorText = "sunucuda bir hata oluştu, lütfen daha sonra tekrar deneyiniz";

// Out parameters take Null or their declared kind, In Object parameters also take Null, and every
// other parameter must match exactly: an Out Int64 given Null passes, an In Int32 given Null is
// refused.
bool kindAccepted(const methods::Param& p, const Value& v) {
    if (p.direction == methods::Direction::Out) return v.kind() == wire::Kind::Null || v.kind() == p.kind;
    if (p.kind == wire::Kind::Object) return v.kind() == wire::Kind::Object || v.kind() == wire::Kind::Null;
    return v.kind() == p.kind;
}

// The position is the 0-based index into the call's parameters.
std::string position(std::size_t i, const std::string& name) {
    return "parametre " + std::to_string(i) + " (" + name + ")";
}

}  // namespace

// Names the same sets that kindAccepted admits, so a refusal lists exactly what would have passed.
std::string acceptedKinds(const methods::Param& p) {
    if (p.direction == methods::Direction::Out) return std::string("Null ya da ") + methods::valueKindName(p.kind);
    if (p.kind == wire::Kind::Object) return "Object ya da Null";
    return methods::valueKindName(p.kind);
}

// The command is cut to 200 bytes, so an unknown command from the peer cannot make the refusal
// arbitrarily long.
std::string unknownMethodText(const std::string& command) { return "Bilinmeyen metot: " + command.substr(0, 200); }

std::string parameterCountText(const std::string& method, std::size_t expected, std::size_t got) {
    return method + ": parametre sayısı hatalı (beklenen " + std::to_string(expected) + ", gelen " +
           std::to_string(got) + ")";
}

std::string parameterKindText(const std::string& method, std::size_t i, const std::string& name,
                              const std::string& expected, const std::string& got) {
    return method + ": " + position(i, name) + " tipi hatalı (beklenen " + expected + ", gelen " + got + ")";
}

std::string parameterTooLongText(const std::string& method, std::size_t i, const std::string& name) {
    return method + ": " + position(i, name) + " çok uzun (en fazla " + std::to_string(methods::kMaxText) + " bayt)";
}

std::string parameterNulText(const std::string& method, std::size_t i, const std::string& name) {
    return method + ": " + position(i, name) + " geçersiz bir karakter içeriyor";
}

std::string internalErrorText(const std::string& method) { return method + ": " + kInternalErrorText; }

struct ServerMethods::Entry {
    methods::Method method;
    methods::HandlerWithOutputs handler;
};

class ServerMethods::Adder final : public methods::Registry {
public:
    explicit Adder(ServerMethods& m) : m_(m) {}
    // A handler without outputs is wrapped to ignore the Outputs argument, so every Entry is
    // called the same way.
    void add(methods::Method method, methods::Handler h) override {
        addWithOutputs(std::move(method), [h = std::move(h)](const wire::Call& c, const methods::Caller& who,
                                                             methods::Outputs&) { return h(c, who); });
    }
    // The map owns each Entry through a unique_ptr, so the pointer kept in order_ stays valid as
    // more methods are added; a name registered twice throws and nothing is appended to order_.
    void addWithOutputs(methods::Method method, methods::HandlerWithOutputs h) override {
        std::string command = "TServerMethods1." + method.name;
        auto entry = std::make_unique<Entry>(Entry{std::move(method), std::move(h)});
        const Entry* e = entry.get();
        if (!m_.methods_.emplace(std::move(command), std::move(entry)).second)
            throw std::logic_error("method registered twice: " + e->method.name);
        m_.order_.push_back(e);
    }
    // Subsystems reach the server's storage while they register.
    Storage& storage() override { return m_.db_; }

private:
    ServerMethods& m_;
};

// The pointers point into entries owned by methods_ and stay valid as long as this object lives.
std::vector<const methods::Method*> ServerMethods::methodTable() const {
    std::vector<const methods::Method*> out;
    for (const Entry* e : order_) out.push_back(&e->method);
    return out;
}

ServerMethods::ServerMethods(Storage& storage, bool logCalls, AuthOptions auth)
    : db_(storage), log_(logCalls), auth_(storage, [&] {
          // Turning call logging off also turns off the authenticator's logging; the lambda edits
          // the by-value copy before auth_ is built from it.
          auth.log = auth.log && logCalls;
          return auth;
      }()) {
    // The order of these calls fixes the order of methodTable; a name registered by two subsystems
    // makes the constructor throw.
    Adder r(*this);
    methods::registerLoginMethods(r);
    methods::registerCatalogueMethods(r);
    methods::registerCartAndOrderMethods(r);
    methods::registerBalanceMethods(r);
    methods::registerAccountMethods(r);
    methods::registerStaffMethods(r);
    methods::registerNoticeMethods(r);
}

ServerMethods::~ServerMethods() = default;

namespace {
// The user row a handshake verified, for the call that comes with it in the same scope: both read
// one snapshot of the store, so that call need not read the row again. A later call on the same
// connection comes in a scope of its own and reads it afresh.
struct UserOfTheHandshake final : CallScope::Participant {
    const ServerMethods* owner = nullptr;
    std::optional<User> user;
    // Cleared at the end of each scope, so a parked row is never seen by a call of a later scope.
    void endOfCall() noexcept override {
        owner = nullptr;
        user.reset();
    }
};
// One slot per thread, so concurrent workers never share or lock it.
thread_local UserOfTheHandshake handshakeUser;
}  // namespace

void ServerMethods::authenticate(wire::Peer& peer) {
    try {
        User read;
        // verify fills read; a userId above 0 means verified. The row is parked only when a scope
        // is active, because only a scope's end clears it again.
        peer.userId = auth_.verify(peer.credentials, peer.address, &read);
        if (peer.userId > 0 && CallScope::active()) {
            handshakeUser.owner = this;
            handshakeUser.user = std::move(read);
            CallScope::join(&handshakeUser);
        }
    } catch (const std::exception& e) {
        // Any failure leaves the peer unverified; the reason goes to stderr only.
        peer.userId = 0;
        std::string line = std::string("auth error: ") + e.what() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

// Forwards with a default-constructed Peer.
wire::Answer ServerMethods::dispatch(const wire::Call& call) { return dispatch(call, wire::Peer{}); }

wire::Answer ServerMethods::dispatch(const wire::Call& call, const wire::Peer& peer) {
    auto started = std::chrono::steady_clock::now();
    wire::Answer answer;
    std::string internal;
    auto it = methods_.find(call.command);
    if (it == methods_.end()) {
        answer = wire::Answer::failure(unknownMethodText(call.command));
    } else {
        const Entry& entry = *it->second;
        const std::vector<methods::Param>& params = entry.method.params;
        const std::string& shortName = entry.method.name;
        try {
            // Counts must match exactly, Out positions included.
            if (call.params.size() != params.size())
                refuse(parameterCountText(shortName, params.size(), call.params.size()));
            for (std::size_t i = 0; i < params.size(); ++i) {
                const methods::Param& p = params[i];
                const Value& v = call.params[i];
                if (!kindAccepted(p, v))
                    refuse(parameterKindText(shortName, i, p.name, acceptedKinds(p), methods::valueKindName(v.kind())));
                // Text length is measured in bytes against kMaxText.
                if (v.kind() == wire::Kind::Text && v.asText().size() > methods::kMaxText)
                    refuse(parameterTooLongText(shortName, i, p.name));
                // No text of this system holds a NUL character; storage would cut it short.
                if (v.kind() == wire::Kind::Text && v.asText().find('\0') != std::string::npos)
                    refuse(parameterNulText(shortName, i, p.name));
            }
            // The user is read again on every call (or taken as the handshake of this same call
            // read it): a user made inactive is refused at once.
            methods::Caller who;
            if (peer.userId > 0) {
                std::optional<User> u;
                // The owner and id checks keep a row parked by another instance or for another
                // user from being used; exchange empties the slot, so the row serves one call.
                if (handshakeUser.owner == this && handshakeUser.user && handshakeUser.user->id == peer.userId)
                    u = std::exchange(handshakeUser.user, std::nullopt);
                else
                    u = db_.user(peer.userId);
                // When the row is gone, who stays unverified and any method not open to Anyone is
                // refused with kInvalidSession.
                if (u) {
                    who.verified = true;
                    who.user = std::move(*u);
                    who.computerId = peer.credentials.computerId;
                    who.password = peer.credentials.password;
                }
            }
            const methods::Access access = entry.method.access;
            // The session check runs first, so the staff and manager checks below always see a
            // verified, active user; a manager is type 2 only.
            if (access != methods::Access::Anyone && (!who.verified || who.user.active != 1))
                refuse(methods::kInvalidSession);
            if (access == methods::Access::Staff && !methods::isStaff(who.user)) refuse(methods::kStaffOnly);
            if (access == methods::Access::Manager && who.user.type != 2) refuse(methods::kManagerOnly);
            methods::Outputs outputs;
            Value result = entry.handler(call, who, outputs);
            // A handler returning another kind than declared is treated as an internal error, not
            // as the peer's fault.
            if (result.kind() != entry.method.result.kind)
                throw std::logic_error(std::string("the result is ") + methods::valueKindName(result.kind()) +
                                       ", declared " + methods::valueKindName(entry.method.result.kind));
            answer.ok = true;
            // One slot per declared parameter plus the result last: with 2 parameters, values has
            // 3 entries and the result sits at index 2.
            answer.values.assign(params.size() + 1, Value());
            // Out Int64 slots default to the result stream's byte count (a 1500-byte stream gives
            // 1500), or 0 when the result is not a stream; explicit outputs below overwrite them.
            for (std::size_t i = 0; i < params.size(); ++i)
                if (params[i].direction == methods::Direction::Out && params[i].kind == wire::Kind::Int64)
                    answer.values[i] = Value::int64(result.kind() == wire::Kind::Stream
                                                        ? static_cast<std::int64_t>(result.asStream().size())
                                                        : 0);
            for (auto& [pos, value] : outputs.values) {
                // An output must land on an existing non-In position with the declared kind.
                if (pos >= params.size() || params[pos].direction == methods::Direction::In ||
                    value.kind() != params[pos].kind)
                    throw std::logic_error("output at position " + std::to_string(pos) + " does not match the declaration");
                answer.values[pos] = std::move(value);
            }
            answer.values[params.size()] = std::move(result);
        } catch (const CallError& e) {
            answer = wire::Answer::failure(e.what());
        } catch (const std::invalid_argument& e) {
            // The rules' and documents' own refusals (Turkish texts).
            answer = wire::Answer::failure(e.what());
        } catch (const std::exception& e) {
            // Storage and other internal failures: the detail is for the log only.
            internal = e.what();
            // shortName is still in scope here because the whole try sits in the branch where the
            // method was found.
            answer = wire::Answer::failure(internalErrorText(shortName));
        } catch (...) {
            internal = "unknown exception";
            answer = wire::Answer::failure(internalErrorText(shortName));
        }
    }
    if (log_) {
        // The time covers lookup, checks and handler, not the logging itself.
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.2f ms ", ms);
        // One write per line, so that lines of concurrent calls never interleave.
        // The command and the error text (which may quote it) are the peer's: escaped.
        std::string line = "call " + logText(call.command, 80) + buf +
                           (answer.ok ? "ok" : "error: " + logText(answer.error, 400)) +
                           (internal.empty() ? "" : " (" + logText(internal) + ")") + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    } else if (!internal.empty()) {
        std::string line = "call " + logText(call.command, 80) + " internal error: " + logText(internal) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return answer;
}

}  // namespace server
