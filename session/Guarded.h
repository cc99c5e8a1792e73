#pragma once
// Runs a handler that the event loop calls (a button, a menu entry, a double click, a key); an
// exception it raises goes to the application's error display, so it never crosses the event loop.
// Every window connects its handlers through this.

#include <functional>

namespace session {

void guarded(const std::function<void()>& handler);

}  // namespace session
