#pragma once
// The program's application object. Its event delivery is the last line of defence behind
// session::guarded: an exception that escapes any handler the event loop calls is shown with
// the error display (MesajGoster) and the program keeps running.

#include <QApplication>

namespace session {

class Application final : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace session
