/*
 * Tests picture loading along two paths. In the first, TAsyncResim fetches over HTTP from
 * PictureServer, a local socket server whose status, Content-Type and body each test scripts, or
 * whose answer it holds back so the widget can be destroyed mid-transfer. In the second,
 * ResimYukle fetches through the remote ResimVer5 call, answered by a ScriptedDispatcher with an
 * announced length and a byte stream. resimBicimi's mapping from Content-Type to image format is
 * checked on its own. encoded makes the image bodies.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTest>

#include "FakeServices.h"
#include "ServerLogin.h"
#include "catalogue/PictureView.h"
#include "catalogue/ResimYukle.h"
#include "catalogue/TAsyncResim.h"
#include "catalogue/Tstokayarinti.h"
#include "remote/Connection.h"
#include "tests/remote/ScriptedDispatcher.h"
#include "wire/TestServer.h"

using namespace catalogue;
using testing_support::ScriptedDispatcher;

namespace {

// Builds a w x h blue image and saves it into a byte array in the given Qt format. The default 12
// x 8 keeps the JPG well under the 1024 bytes that the length cases rely on.
QByteArray encoded(const char* format, int w = 12, int h = 8) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, format);
    return bytes;
}

// A tiny web server: answers every GET with the scripted status, Content-Type and body, or
// holds the answer until release() when asked to.
class PictureServer : public QObject {
public:
    PictureServer() {
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // readAll consumes what has arrived; a request counts only when one read
                    // contains the blank line that ends the headers.
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    // With hold set, the socket is kept unanswered until release().
                    if (hold) held.push_back(s);
                    else answer(s);
                });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(path);
    }
    void answer(QTcpSocket* s) {
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n";
        // No Content-Type header is sent at all when contentType is empty.
        if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
        s->write(head + "\r\n" + body);
        s->flush();
        s->disconnectFromHost();
    }
    void release() {
        for (auto& s : held)
            if (s) answer(s);
        held.clear();
    }

    QTcpServer server;
    QByteArray status = "200 OK";
    QByteArray contentType;
    QByteArray body;
    bool hold = false;
    int requests = 0;
    std::vector<QPointer<QTcpSocket>> held;
};

// resimBicimi returns a Qt format name or null. The table accepts png, bmp, jpeg and jpg in any
// letter case, with jpeg and jpg both giving JPG. It refuses other subtypes, any parameter, a bare
// image/ and empty text.
TEST(ContentTypeRule, OnlyPngBmpAndJpegWithoutParameters) {
    struct Case {
        const char* type;
        const char* format;
    };
    const Case cases[] = {
        {"image/png", "PNG"}, {"image/PNG", "PNG"}, {"image/bmp", "BMP"}, {"image/jpeg", "JPG"},
        {"image/JPG", "JPG"}, {"IMAGE/jpg", "JPG"}, {"image/gif", nullptr}, {"image/png; charset=utf-8", nullptr},
        {"text/html", nullptr}, {"", nullptr},     {"image/", nullptr},     {"image/svg+xml", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = resimBicimi(QString::fromLatin1(c.type));
        // A null result and a null expectation both become the empty string, so one comparison
        // covers both.
        EXPECT_EQ(got ? std::string(got) : std::string(), c.format ? std::string(c.format) : std::string()) << c.type;
    }
}

TEST(AsyncPicture, ShowsWhatTheContentTypeNamesAndDecodes) {
    struct Case {
        const char* name;
        QByteArray status;
        QByteArray type;
        QByteArray body;
        bool shown;
    };
    const QByteArray png = encoded("PNG"), jpg = encoded("JPG"), bmp = encoded("BMP");
    // Only the Content-Type and decoding decide. A PNG body labelled image/gif is refused, while a
    // PNG sent under 404 Not Found is still shown.
    const Case cases[] = {
        {"png", "200 OK", "image/png", png, true},
        {"jpg in capitals", "200 OK", "image/JPG", jpg, true},
        {"bmp", "200 OK", "image/bmp", bmp, true},
        {"gif type", "200 OK", "image/gif", png, false},
        {"parameter after the type", "200 OK", "image/png; charset=binary", png, false},
        {"error page", "200 OK", "text/html", "<html>yok</html>", false},
        {"undecodable", "200 OK", "image/png", "not a picture", false},
        {"empty body", "200 OK", "image/png", "", false},
        {"picture with an error status", "404 Not Found", "image/png", png, true},
    };
    for (const Case& c : cases) {
        // A fresh server and widget per case, so the request count belongs to that case alone.
        PictureServer web;
        web.status = c.status;
        web.contentType = c.type;
        web.body = c.body;
        TAsyncResim pic;
        QSignalSpy done(&pic, &TAsyncResim::transferFinished);
        pic.SetUrl(web.url("resimgoster.ashx?id=5"));
        // loading() turns false on success and on refusal alike. Every case, refused or not, makes
        // exactly one request.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pic.loading(); }, 5000)) << c.name;
        EXPECT_EQ(pic.hasPicture(), c.shown) << c.name;
        EXPECT_EQ(web.requests, 1) << c.name;
    }
}

TEST(AsyncPicture, TheSameAddressTwiceStartsOneTransfer) {
    PictureServer web;
    web.contentType = "image/png";
    web.body = encoded("PNG");
    TAsyncResim pic;
    pic.SetUrl(web.url("resimgoster.ashx?id=7"));
    pic.SetUrl(web.url("resimgoster.ashx?id=7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pic.loading(); }, 5000));
    EXPECT_EQ(pic.transfersStarted(), 1);
    EXPECT_EQ(web.requests, 1);
    EXPECT_TRUE(pic.hasPicture());
    pic.SetUrl(QString());  // an empty address starts nothing
    EXPECT_EQ(pic.transfersStarted(), 1);
}

TEST(AsyncPicture, DestroyedWhileLoadingNeitherCrashesNorShowsLater) {
    PictureServer web;
    // Held so the widget can be deleted while its request is still outstanding.
    web.hold = true;
    web.contentType = "image/png";
    web.body = encoded("PNG", 400, 300);
    QWidget parent;
    QPointer<TAsyncResim> pic = new TAsyncResim(&parent);
    bool changed = false;
    QObject::connect(pic, &PictureView::pictureChanged, [&] { changed = true; });
    pic->SetUrl(web.url("resimgoster.ashx?id=9"));
    // Deletion waits until the server has the request, so it really happens mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.requests == 1; }, 5000));
    delete pic;
    web.release();
    // Gives the late answer time to be delivered; neither a pictureChanged signal nor a crash may
    // follow.
    QTest::qWait(200);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(pic.isNull());
}

TEST(AsyncPicture, ClosingTheDetailDialogWhileThePictureLoads) {
    PictureServer web;
    web.hold = true;
    web.contentType = "image/jpeg";
    web.body = encoded("JPG", 300, 200);
    auto d = Tstokayarinti::Ac(nullptr, 31);
    d->resimAdresi = web.url("resimgoster.ashx?id=");
    d->show();  // the web picture's address is set when the dialog is shown
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.requests == 1; }, 5000));
    EXPECT_EQ(d->AsyncResim1->Url(), web.url("resimgoster.ashx?id=31"));
    QPointer<TAsyncResim> pic = d->AsyncResim1;
    // The button is clicked and the dialog destroyed. The QPointer going null shows the picture
    // widget went with the dialog while its answer was still held.
    d->ParcaliTus2->click();
    d.reset();
    EXPECT_TRUE(pic.isNull());
    web.release();
    QTest::qWait(200);  // the answer arrives after the dialog is gone: nothing happens
}

// Loads through ResimYukle over a real Connection to a local TestServer, whose ResimVer5 answer
// each test scripts; view receives the picture.
class ServerPicture : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::pointAt(bagc, server.port());
    }
    void answerWith(std::int64_t boy, QByteArray bytes) {
        dispatcher.on("TServerMethods1.ResimVer5", [boy, bytes](const wire::Call& c) {
            wire::Answer a;
            // Three values: an empty one, the announced length boy, and the bytes as a stream.
            a.values = {wire::Value(), wire::Value::int64(boy), wire::Value::stream(bytes.toStdString())};
            return a;
        });
    }
    testing_support::ScopedFakeServices fake;
    ScriptedDispatcher dispatcher;
    wire::TestServer server{dispatcher};
    remote::Connection bagc;
    PictureView view;
};

TEST_F(ServerPicture, ShownOnlyWhenTheAnnouncedLengthArrives) {
    QByteArray jpg = encoded("JPG");
    ASSERT_LT(jpg.size(), 1024);
    // Zeros pad the JPG to exactly 1024 bytes after the picture's end. That case announces 1024
    // and still expects the picture shown.
    QByteArray exact = jpg + QByteArray(1024 - jpg.size(), '\0');  // trailing bytes after the picture's end
    struct Case {
        const char* name;
        std::int64_t boy;
        QByteArray bytes;
        bool shown;
    };
    // A picture is shown only when the announced length matches the bytes received and is not 0. A
    // mismatch either way is dropped silently, with no box or message.
    const Case cases[] = {
        {"exact", jpg.size(), jpg, true},
        {"1024 bytes exactly", 1024, exact, true},
        {"no picture", 0, QByteArray(), false},
        {"shorter than announced", jpg.size() + 10, jpg, false},
        {"longer than announced", jpg.size() - 10, jpg, false},
    };
    for (const Case& c : cases) {
        view.clearPicture();
        answerWith(c.boy, c.bytes);
        ResimYukle(bagc, 42, &view);
        EXPECT_EQ(view.hasPicture(), c.shown) << c.name;
        EXPECT_TRUE(fake->plainBoxes.isEmpty()) << c.name;
        EXPECT_TRUE(fake->messages.empty()) << c.name;
        EXPECT_FALSE(bagc.isOpen());
    }
    // The picture number passed to ResimYukle travels as the call's first parameter.
    EXPECT_EQ(dispatcher.lastCall().params.at(0).asInt32(), 42);
}

// Each failure shows a plain box prefixed with its kind: a decode failure gives
// PictureDecodeError, a remote failure gives RemoteError followed by the server's text.
TEST_F(ServerPicture, FailuresAreReportedWithTheirKind) {
    QByteArray junk("this is not a jpeg");
    answerWith(junk.size(), junk);
    ResimYukle(bagc, 1, &view);
    EXPECT_FALSE(view.hasPicture());
    ASSERT_EQ(fake->plainBoxes.size(), 1);
    EXPECT_TRUE(fake->plainBoxes[0].startsWith("PictureDecodeError: ")) << fake->plainBoxes[0].toStdString();

    dispatcher.on("TServerMethods1.ResimVer5", [](const wire::Call&) { return wire::Answer::failure("resim yok"); });
    ResimYukle(bagc, 1, &view);
    ASSERT_EQ(fake->plainBoxes.size(), 2);
    EXPECT_EQ(fake->plainBoxes[1], "RemoteError: resim yok");
    EXPECT_FALSE(bagc.isOpen());
}

}  // namespace
