/*
 * Runs a handler and passes any exception it raises to showError instead of letting it propagate.
 */
#include "session/Guarded.h"

#include "session/Async.h"

namespace session {

void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        showError(std::current_exception());
    }
}

}  // namespace session
