#pragma once
// Marks the work of one received request on this thread: the handshake's user lookup and the
// method's reads. A store may then keep one read snapshot open across all of them instead of
// starting a read transaction per statement (each costs lock system calls), and ends it when
// the outermost scope closes. Without an open scope every statement stands alone.

#include <algorithm>
#include <vector>

namespace server {

class CallScope {
public:
    // Something holding a resource for the rest of the scope (a store's read snapshot).
    class Participant {
    public:
        virtual void endOfCall() noexcept = 0;

    protected:
        ~Participant() = default;
    };

    CallScope() { ++state().depth; }
    ~CallScope() {
        State& s = state();
        if (--s.depth > 0) return;
        while (!s.participants.empty()) {
            Participant* p = s.participants.back();
            s.participants.pop_back();
            p->endOfCall();
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    static bool active() { return state().depth > 0; }
    // Calls p->endOfCall() when the outermost scope of this thread closes. Only while active().
    static void join(Participant* p) {
        auto& list = state().participants;
        if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
    }
    // For a participant that ended on its own (or goes away) before the scope closes.
    static void leave(Participant* p) {
        auto& list = state().participants;
        list.erase(std::remove(list.begin(), list.end(), p), list.end());
    }

private:
    struct State {
        int depth = 0;
        std::vector<Participant*> participants;
    };
    static State& state() {
        thread_local State s;
        return s;
    }
};

}  // namespace server
