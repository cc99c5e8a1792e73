#include "server/Methods.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "server/methods/Support.h"

namespace server {

using methods::CallError;
using methods::refuse;
using wire::Value;

namespace {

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

class ServerMethods::Adder final : public methods::Registry {
public:
    explicit Adder(ServerMethods& m) : m_(m) {}
    void add(const char* name, const char* signature, methods::Handler h) override {
        m_.methods_.emplace(std::string("TServerMethods1.") + name, Entry{signature, std::move(h)});
    }
    Storage& storage() override { return m_.db_; }

private:
    ServerMethods& m_;
};

ServerMethods::ServerMethods(Storage& storage, bool logCalls) : db_(storage), log_(logCalls) {
    Adder r(*this);
    methods::registerLoginMethods(r);
    methods::registerCatalogueMethods(r);
    methods::registerCartAndOrderMethods(r);
    methods::registerBalanceMethods(r);
    methods::registerAccountMethods(r);
    methods::registerStaffMethods(r);
    methods::registerNoticeMethods(r);
}

wire::Answer ServerMethods::dispatch(const wire::Call& call) {
    auto started = std::chrono::steady_clock::now();
    wire::Answer answer;
    auto it = methods_.find(call.command);
    if (it == methods_.end()) {
        answer = wire::Answer::failure("Bilinmeyen metot: " + call.command.substr(0, 200));
    } else {
        const std::string& sig = it->second.signature;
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
            }
            Value result = it->second.handler(call);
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
        } catch (const wire::Error& e) {
            answer = wire::Answer::failure(shortName + ": " + e.what());
        } catch (const std::exception& e) {
            answer = wire::Answer::failure(shortName + ": sunucu hatası: " + e.what());
        }
    }
    if (log_) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.2f ms ", ms);
        // One write per line, so that lines of concurrent calls never interleave.
        std::string line = "call " + call.command.substr(0, 80) + buf + (answer.ok ? "ok" : "error: " + answer.error) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return answer;
}

}  // namespace server
