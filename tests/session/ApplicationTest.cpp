// The program's application object is the last line of defence: an exception that escapes a
// handler the event loop calls is shown with the error display and the program keeps running.

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "../support/FakeServices.h"
#include "session/Application.h"

namespace {

class Thrower : public QObject {
public:
    int delivered = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++delivered;
        if (delivered == 1) throw std::runtime_error("Sunucu bağlantısı koptu");
        if (delivered == 2) throw 42;  // not even an exception class
        return true;
    }
};

struct ApplicationGuard : ::testing::Test {
    testing_support::FakeServices* fake = new testing_support::FakeServices;
    std::unique_ptr<platform::Services> previous = platform::installServices(std::unique_ptr<platform::Services>(fake));
    ~ApplicationGuard() override { platform::installServices(std::move(previous)); }
};

TEST_F(ApplicationGuard, AnEscapedExceptionIsShownAndTheEventLoopGoesOn) {
    Thrower target;
    for (int i = 0; i < 3; ++i) QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool loopRanOn = false;
    QTimer::singleShot(0, [&] {
        loopRanOn = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    EXPECT_TRUE(loopRanOn);
    EXPECT_EQ(target.delivered, 3);  // the third event was delivered after two handlers threw
    ASSERT_EQ(fake->messages.size(), 2u);
    EXPECT_EQ(fake->messages[0].text, QString::fromUtf8("Sunucu bağlantısı koptu"));
    EXPECT_EQ(fake->messages[1].text, QString::fromUtf8("Beklenmeyen bir hata oluştu."));
}

TEST_F(ApplicationGuard, AHandlerThatThrowsDuringASentEventReturnsToTheSender) {
    Thrower target;
    QEvent e(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &e));
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, QString::fromUtf8("Sunucu bağlantısı koptu"));
}

}  // namespace

int main(int argc, char** argv) {
    session::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
