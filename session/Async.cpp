/*
 * Runs work on Qt's global thread pool and reports failures through one replaceable error display.
 * TAwait::Await moves the stored work into a pool task, runs it there, then queues the
 * continuation onto the application object's thread with a queued invocation. Errors from the
 * continuation, and afterwards from the work, each go to showError, which calls the installed
 * display and swallows anything that display throws.
 */
#include "session/Async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "platform/Services.h"
#include "session/Utilities.h"

namespace session {

namespace {
ErrorDisplay& installedDisplay() {
    static ErrorDisplay display = showErrorDefault;
    return display;
}
} // namespace

void showErrorDefault(std::exception_ptr error) {
    if (!error) return;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const platform::ProcessExit&) {
        // A process-exit request is not an error, so it shows nothing.
        return;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Beklenmeyen bir hata oluştu.");
    }
    MesajGoster(text, MsgKind::Error, platform::kOk, MsgButton::OK);
}

void showError(std::exception_ptr error) {
    if (!error) return;
    const ErrorDisplay display = installedDisplay(); // a copy: the display may replace itself
    try {
        display(error);
    } catch (...) {
        // An error display that fails has nowhere left to report to.
    }
}

ErrorDisplay setErrorDisplay(ErrorDisplay display) {
    ErrorDisplay previous = std::move(installedDisplay());
    // An empty display brings back the default, so showError is not left without something to
    // call.
    installedDisplay() = display ? std::move(display) : ErrorDisplay(showErrorDefault);
    return previous;
}

} // namespace session

void TAwait::Await(std::function<void()> proc) {
    // The work is moved out so the pool task owns it.
    auto work = std::move(FAsync);
    QThreadPool::globalInstance()->start([work = std::move(work), proc = std::move(proc)]() mutable {
        std::exception_ptr workError;
        try {
            if (work) work();
        } catch (...) {
            workError = std::current_exception();
        }
        work = nullptr; // release what the work captured before handing over
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [proc = std::move(proc), workError] {
                if (proc) {
                    try {
                        proc();
                    } catch (...) {
                        session::showError(std::current_exception());
                    }
                }
                // The work's error is shown after the continuation has run; when the work
                // succeeded the pointer is null and showError returns at once.
                session::showError(workError);
            },
            Qt::QueuedConnection);
    });
}

TAwait Async(std::function<void()> work) {
    return TAwait(std::move(work));
}
