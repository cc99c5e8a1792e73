#pragma once
// Runs the event loop until a condition holds or the time is up; whether it holds.

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testing_support {

template <class Cond>
bool waitFor(Cond cond, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

}  // namespace testing_support
