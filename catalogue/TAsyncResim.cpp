/*
 * Loads a picture from a web address with one QNetworkAccessManager owned by the control and
 * tracks at most one reply in FHTTPRequest. SetUrl starts a GET and drops any transfer still
 * running; requestFinished deletes every reply, ignores those no longer tracked, decodes the body
 * by its Content-Type and emits transferFinished. The iptal flag is set only by the destructor and
 * stops any later picture update.
 */
#include "catalogue/TAsyncResim.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "session/WebAccess.h"

namespace catalogue {

const char* resimBicimi(const QString& contentType) {
    const QString kind = contentType.mid(6).toLower();
    if (kind == QLatin1String("png")) return "PNG";
    if (kind == QLatin1String("bmp")) return "BMP";
    if (kind == QLatin1String("jpeg") || kind == QLatin1String("jpg")) return "JPG";
    return nullptr;
}

QImage resimCoz(const QString& contentType, const QByteArray& body) {
    const char* format = resimBicimi(contentType);
    if (!format || body.isEmpty()) return {};
    return QImage::fromData(body, format);
}

TAsyncResim::TAsyncResim(QWidget* AOwner) : PictureView(AOwner), FHTTPClient(new QNetworkAccessManager(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    session::verifyWebServers(*FHTTPClient);
}

// The reply is disconnected before abort, because abort emits finished and requestFinished must
// not run while the control is being destroyed; it is deleted at once, since nothing is left to
// receive it later.
TAsyncResim::~TAsyncResim() {
    iptal = true;
    if (FHTTPRequest) {
        QNetworkReply* reply = FHTTPRequest;
        FHTTPRequest = nullptr;
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void TAsyncResim::SetUrl(const QString& Value) {
    if (Value == FUrl) return;
    FUrl = Value;
    if (FUrl.isEmpty()) return;
    if (FHTTPRequest) {
        // The newer address wins; the older transfer is dropped.
        QNetworkReply* old = FHTTPRequest;
        FHTTPRequest = nullptr;
        // Disconnected first, so the dropped reply's finished never reaches requestFinished and
        // cannot overwrite the newer picture or error.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    QNetworkReply* reply = FHTTPClient->get(session::webRequest(QUrl(FUrl)));
    FHTTPRequest = reply;
    ++started_;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Aborts a transfer still delivering data once the control is being destroyed.
        if (iptal) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { requestFinished(reply); });
}

void TAsyncResim::requestFinished(QNetworkReply* reply) {
    // Every reply is deleted later, stale ones included; a reply replaced by a newer SetUrl stops
    // at the next check and leaves FHTTPRequest alone.
    reply->deleteLater();
    if (reply != FHTTPRequest) return;
    FHTTPRequest = nullptr;
    if (iptal) return;
    lastError_ = session::webErrorText(*reply);
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();  // not after an abort
    if (!body.isEmpty()) {
        const QImage image = resimCoz(QString::fromLatin1(reply->rawHeader("Content-Type")), body);
        if (!image.isNull()) setPicture(image);
    }
    emit transferFinished();
}

}  // namespace catalogue
