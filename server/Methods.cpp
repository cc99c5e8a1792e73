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

const char* const kInternalErrorText = "sunucuda bir hata oluştu, lütfen daha sonra tekrar deneyiniz";

std::string typeName(char k) {
    switch (k) {
    case 'i': return "int";
    case 'd': return "double";
    case 't': return "text";
    case 'o': return "TSonucBilgisi";
    case 'L': return "out int64";
    default: return "?";
    }
}

bool kindMatches(char k, const Value& v) {
    switch (k) {
    case 'i': return v.kind() == wire::Kind::Int32;
    case 'd': return v.kind() == wire::Kind::Double;
    case 't': return v.kind() == wire::Kind::Text;
    case 'o': return v.kind() == wire::Kind::Object || v.kind() == wire::Kind::Null;
    case 'L': return v.kind() == wire::Kind::Null || v.kind() == wire::Kind::Int64;
    default: return false;
    }
}

}  // namespace

struct ServerMethods::Entry {
    std::string signature;
    methods::Handler handler;
    methods::Access access;
};

class ServerMethods::Adder final : public methods::Registry {
public:
    explicit Adder(ServerMethods& m) : m_(m) {}
    void add(const char* name, const char* signature, methods::Handler h, methods::Access access) override {
        m_.methods_.emplace(std::string("TServerMethods1.") + name,
                            std::make_unique<Entry>(Entry{signature, std::move(h), access}));
    }
    Storage& storage() override { return m_.db_; }

private:
    ServerMethods& m_;
};

ServerMethods::ServerMethods(Storage& storage, bool logCalls, AuthOptions auth)
    : db_(storage), log_(logCalls), auth_(storage, [&] {
          auth.log = auth.log && logCalls;
          return auth;
      }()) {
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
    void endOfCall() noexcept override {
        owner = nullptr;
        user.reset();
    }
};
thread_local UserOfTheHandshake handshakeUser;
}  // namespace

void ServerMethods::authenticate(wire::Peer& peer) {
    try {
        User read;
        peer.userId = auth_.verify(peer.credentials, peer.address, &read);
        if (peer.userId > 0 && CallScope::active()) {
            handshakeUser.owner = this;
            handshakeUser.user = std::move(read);
            CallScope::join(&handshakeUser);
        }
    } catch (const std::exception& e) {
        peer.userId = 0;
        std::string line = std::string("auth error: ") + e.what() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

wire::Answer ServerMethods::dispatch(const wire::Call& call) { return dispatch(call, wire::Peer{}); }

wire::Answer ServerMethods::dispatch(const wire::Call& call, const wire::Peer& peer) {
    auto started = std::chrono::steady_clock::now();
    wire::Answer answer;
    std::string internal;
    auto it = methods_.find(call.command);
    if (it == methods_.end()) {
        answer = wire::Answer::failure("Bilinmeyen metot: " + call.command.substr(0, 200));
    } else {
        const Entry& entry = *it->second;
        const std::string& sig = entry.signature;
        std::string shortName = call.command.substr(16);
        try {
            if (call.params.size() != sig.size())
                refuse(shortName + ": parametre sayısı hatalı (beklenen " + std::to_string(sig.size()) + ", gelen " +
                       std::to_string(call.params.size()) + ")");
            for (std::size_t i = 0; i < sig.size(); ++i) {
                if (!kindMatches(sig[i], call.params[i]))
                    refuse(shortName + ": " + std::to_string(i + 1) + ". parametrenin tipi hatalı (beklenen " +
                           typeName(sig[i]) + ", gelen " + wire::kindName(call.params[i].kind()) + ")");
                if (sig[i] == 't' && call.params[i].asText().size() > methods::kMaxText)
                    refuse(shortName + ": " + std::to_string(i + 1) + ". parametre çok uzun");
                // No text of this system holds a NUL character; storage would cut it short.
                if (sig[i] == 't' && call.params[i].asText().find('\0') != std::string::npos)
                    refuse(shortName + ": " + std::to_string(i + 1) + ". parametre geçersiz bir karakter içeriyor");
            }
            // The user is read again on every call (or taken as the handshake of this same call
            // read it): a user made inactive is refused at once.
            methods::Caller who;
            if (peer.userId > 0) {
                std::optional<User> u;
                if (handshakeUser.owner == this && handshakeUser.user && handshakeUser.user->id == peer.userId)
                    u = std::exchange(handshakeUser.user, std::nullopt);
                else
                    u = db_.user(peer.userId);
                if (u) {
                    who.verified = true;
                    who.user = std::move(*u);
                    who.computerId = peer.credentials.computerId;
                    who.password = peer.credentials.password;
                }
            }
            if (entry.access == methods::Access::ActiveUser && (!who.verified || who.user.active != 1))
                refuse(methods::kInvalidSession);
            Value result = entry.handler(call, who);
            answer.ok = true;
            answer.values.assign(sig.size() + 1, Value());
            for (std::size_t i = 0; i < sig.size(); ++i)
                if (sig[i] == 'L')
                    answer.values[i] = Value::int64(result.kind() == wire::Kind::Stream
                                                        ? static_cast<std::int64_t>(result.asStream().size())
                                                        : 0);
            answer.values[sig.size()] = std::move(result);
        } catch (const CallError& e) {
            answer = wire::Answer::failure(e.what());
        } catch (const std::invalid_argument& e) {
            // The rules' and documents' own refusals (Turkish texts).
            answer = wire::Answer::failure(e.what());
        } catch (const std::exception& e) {
            // Storage and other internal failures: the detail is for the log only.
            internal = e.what();
            answer = wire::Answer::failure(shortName + ": " + kInternalErrorText);
        } catch (...) {
            internal = "unknown exception";
            answer = wire::Answer::failure(shortName + ": " + kInternalErrorText);
        }
    }
    if (log_) {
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
