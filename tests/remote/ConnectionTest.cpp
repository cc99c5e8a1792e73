/*
 * Tests remote::Connection for its design settings, clone and open errors, as well as the
 * BaglantiKur retry loop and runOnUiThread. ClosedPort gives a bound loopback port that refuses
 * connections until it listens, so a test can choose which attempt succeeds.
 * ThreadRecordingServices stands in for the platform services and records each plain box and
 * message with whether it was shown on the UI thread. BaglantiKurTest installs it in SetUp and
 * restores the previous services in TearDown. Its retry pause records how many boxes had been
 * shown, which pins the order of box and pause in each attempt.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/Services.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "remote/UiThread.h"
#include "wire/Tls.h"

using remote::BaglantiKur;
using remote::Connection;

namespace {

// A loopback port that refuses connections until startListening().
class ClosedPort {
public:
    // Binding port 0 lets the kernel pick a free port. The socket stays bound without listening,
    // so connections are refused until startListening.
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // Closing the descriptor frees the port when the test ends.
    ~ClosedPort() { ::close(fd_); }
    int port() const { return port_; }
    int fd() const { return fd_; }
    // After listen, connection attempts queue in a backlog of up to 16 and succeed.
    void startListening() { ::listen(fd_, 16); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Records the boxes and messages with the thread that showed them.
class ThreadRecordingServices final : public platform::Services {
public:
    struct Shown {
        QString text;
        bool onUiThread = false;
        platform::MessageRequest request;
    };

    std::size_t boxCount() const {
        std::lock_guard lock(mutex_);
        return boxes_.size();
    }
    std::vector<Shown> boxes() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<Shown> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    // The mutex is needed because calls may come from a worker thread as well as the UI thread.
    // The thread is noted at call time, and the answer is always mrOk.
    int showMessage(const platform::MessageRequest& r) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({r.text, onUiThread(), r});
        return platform::mrOk;
    }
    void showPlainBox(const QString& text) override {
        std::lock_guard lock(mutex_);
        // Plain boxes carry no message request, so that part stays empty.
        boxes_.push_back({text, onUiThread(), {}});
    }
    void showPlainWarning(const QString&) override {}
    QString getSaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    bool startProgram(const QString&, const QStringList&) override { return false; }
    // Throwing ProcessExit with the code lets a test see an exit request as an exception instead
    // of the process ending.
    void exitProcess(int code) override { throw platform::ProcessExit{code}; }
    void playSound(platform::SystemSound) override {}
    QDateTime now() override { return QDateTime::currentDateTime(); }

private:
    static bool onUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
    mutable std::mutex mutex_;
    std::vector<Shown> boxes_;
    std::vector<Shown> messages_;
};

class BaglantiKurTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is kept for the checks while ownership passes to installServices. The
        // services that were installed before come back as previous and are put back in TearDown.
        auto s = std::make_unique<ThreadRecordingServices>();
        services = s.get();
        previous = platform::installServices(std::move(s));
        connection.setHostName("127.0.0.1");
        connection.setTls(true, {}, {});
        connection.setPort(port.port());
        connection.setConnectTimeoutMs(2000);
        // Each pause records the number of boxes shown so far, which places the pause relative to
        // its attempt's box.
        connection.setRetryPause([this] { pausesSeen.push_back(services->boxCount()); });
    }
    void TearDown() override { platform::installServices(std::move(previous)); }

    ThreadRecordingServices* services = nullptr;
    std::unique_ptr<platform::Services> previous;
    ClosedPort port;
    Connection connection;
    std::vector<std::size_t> pausesSeen;  // boxes shown when each pause began
};

void expectConnectionFailedMessage(const ThreadRecordingServices::Shown& m) {
    EXPECT_EQ(m.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    EXPECT_EQ(m.request.kind, platform::MsgKind::Error);
    EXPECT_EQ(m.request.buttons, platform::kOk);
}

}  // namespace

TEST(Connection, HasTheDesignSettings) {
    Connection c;
    // A new connection has the design defaults: the fixed name, no login prompt, closed, and the
    // parameter table below.
    EXPECT_EQ(c.connectionName(), "DataSnapCONNECTION");
    EXPECT_FALSE(c.loginPrompt());
    EXPECT_FALSE(c.isOpen());
    const std::pair<const char*, const char*> expected[] = {
        {"Port", "9090"}, {"HostName", "localhost"}, {"CommunicationProtocol", "tcp/ip"},
        {"DatasnapContext", "datasnap/"}, {"DSProxyPort", "8090"}, {"Filters", "{}"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(c.param(key), value) << key;
    EXPECT_FALSE(c.param("DriverUnit").isEmpty());
    // The DriverName parameter mirrors driverName().
    EXPECT_EQ(c.param("DriverName"), c.driverName());
}

TEST(Connection, CloneCopiesDriverParametersAndTimeoutsButIsClosed) {
    ClosedPort port;
    // The port listens so that the original can open.
    port.startListening();
    Connection c;
    c.setDriverName("Other");
    c.setHostName("127.0.0.1");
    c.setTls(true, {}, {});
    c.setPort(port.port());
    c.setReadTimeoutMs(1234);
    c.setConnectTimeoutMs(999);
    int pauses = 0;
    c.setRetryPause([&] { ++pauses; });
    c.open();
    ASSERT_TRUE(c.isOpen());

    // The clone starts closed but keeps the driver, parameters and timeouts. Its retry pause
    // reaches the same counter as the original's.
    auto copy = c.clone();
    EXPECT_FALSE(copy->isOpen());
    EXPECT_EQ(copy->driverName(), "Other");
    EXPECT_EQ(copy->params(), c.params());
    EXPECT_EQ(copy->readTimeoutMs(), 1234);
    EXPECT_EQ(copy->connectTimeoutMs(), 999);
    copy->retryPause()();
    EXPECT_EQ(pauses, 1);
    // The copy is independent: changing it leaves the original alone.
    copy->setParam("DSProxyPort", "8091");
    EXPECT_EQ(c.param("DSProxyPort"), "8090");
    copy->open();
    EXPECT_TRUE(copy->isOpen());
    copy->close();
    EXPECT_FALSE(copy->isOpen());
    EXPECT_TRUE(c.isOpen());
}

TEST(Connection, BadPortParameterFailsToOpenWithAText) {
    // Empty, non-numeric, zero, above 65535 and negative port texts must each fail with a
    // non-empty message and leave the connection closed.
    for (const char* portText : {"", "abc", "0", "70000", "-1"}) {
        Connection c;
        c.setParam("Port", portText);
        try {
            c.open();
            ADD_FAILURE() << "opened with port " << portText;
        } catch (const std::exception& e) {
            EXPECT_STRNE(e.what(), "") << portText;
        }
        EXPECT_FALSE(c.isOpen());
    }
}

TEST(Connection, ProxyNeedsAnOpenConnection) {
    Connection c;
    // Building the proxy on a connection that is not open throws.
    EXPECT_THROW(remote::TServerMethods1Client proxy(c), std::exception);
}

TEST_F(BaglantiKurTest, RefusedEveryTimeGivesElevenBoxesThenFalse) {
    struct Case {
        int flag;
        bool finalMessage;
    };
    // Every flag gives 11 boxes and false, but only flag 1 adds the final failure message.
    for (const Case& tc : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(tc.flag);
        const std::size_t boxesBefore = services->boxCount();
        const std::size_t messagesBefore = services->messages().size();
        pausesSeen.clear();
        EXPECT_FALSE(BaglantiKur(connection, tc.flag));
        EXPECT_FALSE(connection.isOpen());
        const auto boxes = services->boxes();
        ASSERT_EQ(boxes.size() - boxesBefore, 11u);
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i) {
            EXPECT_FALSE(boxes[i].text.isEmpty());
            EXPECT_EQ(boxes[i].text, boxes[boxesBefore].text);  // the failure's own text each time
        }
        // Each pause comes after its attempt's box has been shown.
        ASSERT_EQ(pausesSeen.size(), 11u);
        // The first pause sees one new box and the eleventh sees eleven, so each pause starts
        // after its attempt's box. A pause also follows the last attempt.
        for (std::size_t i = 0; i < pausesSeen.size(); ++i) EXPECT_EQ(pausesSeen[i] - boxesBefore, i + 1);
        const auto messages = services->messages();
        ASSERT_EQ(messages.size() - messagesBefore, tc.finalMessage ? 1u : 0u);
        if (tc.finalMessage) expectConnectionFailedMessage(messages.back());
    }
}

TEST_F(BaglantiKurTest, AServerWhoseIdentityIsRefusedIsNotTriedAgain) {
    // A TLS server with a certificate whose key is not the pinned one.
    char folder[] = "/tmp/korvel-conn-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    wire::tls::CertificateRequest request;
    request.hostName = "127.0.0.1";
    const wire::tls::Certificate served = wire::tls::makeCertificate(request), other = wire::tls::makeCertificate(request);
    const std::string crt = std::string(folder) + "/s.crt", key = std::string(folder) + "/s.key";
    std::FILE* f = std::fopen(crt.c_str(), "w");
    std::fputs(served.certPem.c_str(), f);
    std::fclose(f);
    f = std::fopen(key.c_str(), "w");
    std::fputs(served.keyPem.c_str(), f);
    std::fclose(f);
    wire::tls::ServerContext context(crt, key);
    // The folder is removed once the context has been built from its files.
    std::filesystem::remove_all(folder);
    port.startListening();
    // Accepts up to kConnectAttempts connections and feeds each received chunk into a TLS channel,
    // sending back whatever handshake output it produces. A failed handshake throws, and that ends
    // only the current connection.
    std::thread server([&] {
        for (int accepted = 0; accepted < remote::kConnectAttempts; ++accepted) {
            int c = ::accept(port.fd(), nullptr, nullptr);
            if (c < 0) return;
            wire::tls::Channel ch(context);
            char buf[4096];
            ssize_t n;
            try {
                while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) {
                    ch.feed(buf, static_cast<std::size_t>(n));
                    ch.handshake();
                    const std::string out = ch.takeOutput();
                    (void)!::send(c, out.data(), out.size(), MSG_NOSIGNAL);
                }
            } catch (const std::exception&) {
            }
            ::close(c);
        }
    });
    connection.setTls(false, QString::fromStdString(other.pin), {});
    EXPECT_FALSE(BaglantiKur(connection, 1));
    ::shutdown(port.fd(), SHUT_RDWR);
    server.join();
    const auto boxes = services->boxes();
    // A refused identity stops the retries at once: one box starting with host and port, no
    // pauses, and still the final message, because the flag is 1.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Sunucunun kimliği doğrulanamadı (127.0.0.1:%1): ").arg(port.port())))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(pausesSeen.empty());
    ASSERT_EQ(services->messages().size(), 1u);
    expectConnectionFailedMessage(services->messages()[0]);
}

TEST_F(BaglantiKurTest, ServerAcceptingOnTheThirdAttemptGivesTwoBoxesAndTrue) {
    connection.setRetryPause([this] {
        pausesSeen.push_back(services->boxCount());
        // Listening starts during the second pause, so the third attempt connects after two failed
        // attempts, two boxes and two pauses.
        if (pausesSeen.size() == 2) port.startListening();
    });
    EXPECT_TRUE(BaglantiKur(connection, 1));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(services->boxes().size(), 2u);
    EXPECT_EQ(pausesSeen.size(), 2u);
    EXPECT_TRUE(services->messages().empty());
}

TEST_F(BaglantiKurTest, AnOpenConnectionIsClosedAndOpenedAgain) {
    port.startListening();
    // The connection is already open, and BaglantiKur is expected to reopen it with no box and no
    // pause.
    connection.open();
    ASSERT_TRUE(connection.isOpen());
    EXPECT_TRUE(BaglantiKur(connection, 1));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(services->boxes().empty());
    EXPECT_TRUE(pausesSeen.empty());
}

TEST_F(BaglantiKurTest, FromAWorkerThreadTheBoxesAreShownOnTheUiThreadAndWaitedFor) {
    std::atomic<bool> done{false};
    bool result = true;
    // BaglantiKur runs on a worker thread while this thread pumps events, so the boxes sent to the
    // UI thread can be shown. The 60-second deadline leaves room for all eleven attempts.
    std::thread worker([&] {
        result = BaglantiKur(connection, 1);
        done = true;
    });
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_FALSE(result);
    const auto boxes = services->boxes();
    ASSERT_EQ(boxes.size(), 11u);
    for (const auto& b : boxes) EXPECT_TRUE(b.onUiThread);
    // The worker waited for each box before its pause.
    ASSERT_EQ(pausesSeen.size(), 11u);
    // Each pause sees exactly i + 1 boxes, so the worker waited for each box to be shown before
    // pausing.
    for (std::size_t i = 0; i < pausesSeen.size(); ++i) EXPECT_EQ(pausesSeen[i], i + 1);
    const auto messages = services->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].onUiThread);
    expectConnectionFailedMessage(messages[0]);
}

TEST(RunOnUiThread, RunsOnTheUiThreadWaitsAndPassesExceptionsBack) {
    std::atomic<bool> done{false};
    bool ranOnUi = false;
    bool sawValue = false;
    std::string error;
    std::thread worker([&] {
        int value = 0;
        // From a worker thread the function runs on the UI thread, runOnUiThread waits for it to
        // end, and an exception it throws comes back to the worker.
        remote::runOnUiThread([&] {
            ranOnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
            value = 42;
        });
        sawValue = value == 42;  // set before runOnUiThread returned
        try {
            remote::runOnUiThread([] { throw std::runtime_error("kutu açılamadı"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    // The events must be pumped here, or the calls the worker sends to the UI thread would never
    // run.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    EXPECT_TRUE(ranOnUi);
    EXPECT_TRUE(sawValue);
    EXPECT_EQ(error, "kutu açılamadı");

    // On the user-interface thread it runs at once.
    bool direct = false;
    // Called on the UI thread, the function runs at once with no event loop pass.
    remote::runOnUiThread([&] { direct = true; });
    EXPECT_TRUE(direct);
}
