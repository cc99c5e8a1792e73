/*
 * Delivers each event through QApplication and passes any exception a handler throws to showError,
 * then reports the event as unhandled.
 */
#include "session/Application.h"

#include "session/Async.h"

namespace session {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
    }
    return handled;
}

}  // namespace session
