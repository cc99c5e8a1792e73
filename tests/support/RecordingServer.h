#pragma once
// What the in-memory servers of the page tests share: every call recorded in arrival order under
// one mutex (which also guards the data the tests change between actions), the calls of one
// method, and an answer carrying the result after the parameters.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "wire/Value.h"

namespace testing_support {

class RecordingServer : public wire::Dispatcher {
public:
    std::vector<wire::Call> calls;  // every call in arrival order; guarded by mutex()

    std::mutex& mutex() { return m_; }

    std::vector<wire::Call> callsOf(const std::string& method) {
        std::lock_guard lock(m_);
        std::vector<wire::Call> out;
        for (const auto& c : calls)
            if (c.command == "TServerMethods1." + method) out.push_back(c);
        return out;
    }

protected:
    // The method's name without "TServerMethods1.".
    static std::string methodOf(const wire::Call& call) {
        return call.command.substr(call.command.find('.') + 1);
    }
    // Every parameter position empty, then the result.
    static wire::Answer reply(const wire::Call& call, wire::Value result) {
        wire::Answer a;
        a.values.resize(call.params.size());
        a.values.push_back(std::move(result));
        return a;
    }

    std::mutex m_;
};

}  // namespace testing_support
