/*
 * Keeps one process-wide modal runner; execModal uses it when one is set and otherwise falls back
 * to QDialog::exec().
 */
#include "session/ModalRunner.h"

#include <QDialog>

namespace session {

namespace {
ModalRunner& runnerSlot() {
    static ModalRunner runner;
    return runner;
}
}  // namespace

int execModal(QDialog& dialog) {
    // An empty function tests false, so a cleared runner means exec().
    if (const ModalRunner& r = runnerSlot()) return r(dialog);
    return dialog.exec();
}

ModalRunner setModalRunner(ModalRunner runner) {
    ModalRunner previous = std::move(runnerSlot());
    runnerSlot() = std::move(runner);
    return previous;
}

}  // namespace session
