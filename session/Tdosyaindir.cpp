/*
 * Implements the update window. Once it is shown or activated, it fetches the installer and its
 * detached signature with blocking GETs that keep the window painting. It verifies the signature
 * with the public key, writes the installer atomically to the target path, starts it with
 * "/silent" and ends the process. Every failing step reports through NetHTTPClient1RequestError,
 * which ends the process too. basladi makes the download run only once however many show and
 * activation events arrive, and finished_ keeps the window from closing until the end.
 */
#include "session/Tdosyaindir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "platform/Services.h"
#include "platform/Signature.h"
#include "session/ContentEncoding.h"
#include "session/LoginRules.h"
#include "session/ServerEndpoints.h"
#include "session/WebAccess.h"
#include "platform/Text.h"
#include "platform/WindowFit.h"

namespace session {

namespace {

// A one-minute transfer timeout per request, applied in setHeaders.
constexpr int kTimeoutMs = 60000;

using platform::u;

void setHeaders(QNetworkRequest& request) {
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    // Set here, the network layer leaves a compressed body to us (decodeContent).
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                       "Gecko) Chrome/60.0.3112.32 Safari/537.36");
    // Cookies are neither sent nor stored, so each request stands on its own.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A transfer that moves no data for this long is aborted and ends as an error reply.
    request.setTransferTimeout(kTimeoutMs);
}

// The result of one fetch: an empty error means success, and body is meaningful only then.
struct Fetched {
    QByteArray body;   // decoded
    QUrl finalUrl;     // after redirects
    QString error;     // empty on success
};

// One blocking GET; with a window, its progress goes to NetHTTPClient1ReceiveData.
Fetched fetch(QNetworkAccessManager& manager, const QUrl& url, Tdosyaindir* progress) {
    QNetworkRequest request = webRequest(url);
    setHeaders(request);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    // A body without a stated length has no total (the network layer reports one at the end).
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, progress,
                         [progress, reply](qint64 received, qint64 total) {
                             const bool stated = reply->header(QNetworkRequest::ContentLengthHeader).isValid();
                             progress->NetHTTPClient1ReceiveData(stated ? total : 0, received);
                         });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The request blocks the program; the window keeps painting meanwhile.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    Fetched out;
    // The signature address is derived from this URL, so both files come from the place the
    // redirects ended at.
    out.finalUrl = reply->url();
    if (reply->error() != QNetworkReply::NoError) {
        out.error = webErrorText(*reply);
    } else if (auto body = decodeContent(reply->readAll(), reply->rawHeader("Content-Encoding"))) {
        out.body = std::move(*body);
    } else {
        out.error = u("İndirilen dosya açılamadı");
    }
    // The reply has finished by now, so it is deleted here and the caller never sees it.
    delete reply;
    return out;
}

}  // namespace

// address and publicKey are taken from the settings in force at construction; a caller can replace
// either before the window is shown.
Tdosyaindir::Tdosyaindir(QWidget* owner, int serverVersion)
    : QDialog(owner), address(endpointSettings().updateUrl), publicKey(endpointSettings().updatePublicKey) {
    setObjectName(QStringLiteral("dosyaindir"));
    setWindowTitle(u("Dosya İndir"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(543, 309);
    platform::keepOnScreen(this);
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(27);
    sLabel1->setFont(big);
    sLabel1->setStyleSheet(QStringLiteral("color: #434C58;"));  // 5786691 as a Windows RGB value
    // The message label takes all the spare height, while the bottom strip keeps its fixed 58
    // pixels.
    root->addWidget(sLabel1, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(58);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(0, 0, 0, 0);
    bilgi = new QLabel(bottom);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(13);
    small.setBold(true);
    bilgi->setFont(small);
    ProgressBar1 = new QProgressBar(bottom);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(u("İndirme"));
    // 0 to 100 only until the first progress report, which resets the maximum to the body size.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    column->addWidget(bilgi);
    column->addWidget(ProgressBar1);
    root->addWidget(bottom);

    // "\r\n" as the message has it; the label breaks lines at "\n".
    sLabel1->setText(updateMessage(serverVersion));
    basladi = false;
}

Tdosyaindir::~Tdosyaindir() = default;

// Falls back to ~/.local/share when Qt reports no writable data location; cleanPath removes
// doubled or trailing separators before the file name is appended.
QString Tdosyaindir::targetPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(folder) + QStringLiteral("/KorvelSetup.exe");
}

void Tdosyaindir::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Becoming active normally follows; without a window manager it may not, so start anyway.
    QTimer::singleShot(0, this, &Tdosyaindir::FormActivate);
}

void Tdosyaindir::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Activation can arrive before or after showEvent's timer fires; both schedule FormActivate,
    // and its basladi check lets only the first one download.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !basladi)
        QTimer::singleShot(0, this, &Tdosyaindir::FormActivate);
}

// Closing is refused until endProgram sets finished_, so the user cannot interrupt the update.
void Tdosyaindir::closeEvent(QCloseEvent* event) {
    if (finished_) event->accept();
    else event->ignore();
}

// Esc goes through reject, which likewise does nothing until finished_ is set.
void Tdosyaindir::reject() {
    if (finished_) QDialog::reject();
}

void Tdosyaindir::endProgram() {
    platform::services().exitProcess(0);
    // finished_ must be set before done, otherwise reject and closeEvent would keep refusing.
    finished_ = true;
    done(QDialog::Rejected);
}

void Tdosyaindir::FormActivate() {
    // basladi is set before any blocking work, so activation events processed during the download
    // re-enter here and return at once.
    if (basladi) return;
    basladi = true;

    const QString target = targetPath();
    // The folder may not exist yet; mkpath also succeeds when it already does.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A leftover installer is removed first; when that fails, no download is attempted.
    if (QFile::exists(target) && !QFile::remove(target)) {
        NetHTTPClient1RequestError(u("Eski kurulum dosyası silinemedi: ") + target);
        return;
    }

    QNetworkAccessManager manager;
    verifyWebServers(manager);
    // The installer with progress, then its detached signature beside it (after any redirect).
    const Fetched installer = fetch(manager, QUrl(address), this);
    if (!installer.error.isEmpty()) {
        NetHTTPClient1RequestError(installer.error);
        return;
    }
    QUrl signatureUrl = installer.finalUrl;
    // Example: a final path ending in "/setup.exe" becomes "/setup.exe.sig", with host and query
    // kept.
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    // No window is passed, so the signature's download does not move the bar.
    const Fetched signature = fetch(manager, signatureUrl, nullptr);
    if (!signature.error.isEmpty()) {
        NetHTTPClient1RequestError(u("Kurulum dosyasının imzası indirilemedi: ") + signature.error);
        return;
    }
    // Nothing unverified is saved or started.
    if (!platform::verifyDetached(std::string_view(installer.body.constData(), std::size_t(installer.body.size())),
                                  std::string_view(signature.body.constData(), std::size_t(signature.body.size())),
                                  std::string_view(publicKey.constData(), std::size_t(publicKey.size())))) {
        NetHTTPClient1RequestError(u("Kurulum dosyasının imzası geçersiz; dosya başlatılmadı"));
        return;
    }
    const QByteArray* body = &installer.body;

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves no partial installer at the target.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*body) != body->size() || !file.commit()) {
        NetHTTPClient1RequestError(file.errorString());
        return;
    }
    // Adds owner execute bits to the file's existing permissions, so the installer can be started
    // where those bits are checked.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // The process ends either way: through endProgram after a successful start, or through the
    // error path after a failed one.
    if (!platform::services().startProgram(target, {QStringLiteral("/silent")})) {
        NetHTTPClient1RequestError(u("Kurulum programı başlatılamadı: ") + target);
        return;
    }
    endProgram();
}

void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 total, qint64 received) {
    // A total of zero or less, for example a body without a stated Content-Length, leaves the text
    // and the bar as they are.
    if (total <= 0) return;
    bilgi->setText(downloadProgressText(received, total, locale));
    // Files over 2 GiB are counted in KiB on the bar, whose range is an int.
    const bool large = total > std::numeric_limits<int>::max();
    // Example: a 3 GiB total gives a maximum of 3,145,728 KiB, and 1 GiB received sets the value
    // to 1,048,576.
    ProgressBar1->setMaximum(static_cast<int>(large ? total / 1024 : total));
    ProgressBar1->setValue(static_cast<int>(large ? received / 1024 : received));
    emit progressShown(received, total);
    // Lets the new text and bar paint during the fetch's loop, while keyboard and mouse input stay
    // excluded.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tdosyaindir::NetHTTPClient1RequestError(const QString& errorText) {
    // There is no retry: the plain error box is shown, and then the process ends.
    platform::services().showPlainError(u("Hata Oluştu !") + QStringLiteral("\r\n") + u("Hata: ") + errorText);
    endProgram();
}

}  // namespace session
