/*
 * Fills the main window's promotional controls after login and shows the opening advertisement.
 * Each loader clones the main connection on the user-interface thread, talks to the server on the
 * calling thread through withServer, then hands the result back to the user-interface thread to
 * change controls, which are held as QPointers so a destroyed control is skipped.
 * installStartContent queues six loaders and one finisher in the context, each reaching the object
 * through a QPointer guard; BalonYaz is also reused as the badge refresh. The advertisement count
 * stored by AcilisReklamAdetAl decides whether AcilisReklamGoster opens the dialog.
 */
#include "notices/StartContent.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

#include "notices/AramaUygula.h"
#include "notices/Marquee.h"
#include "notices/NoticeRules.h"
#include "notices/Tacilisreklam.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "remote/UiThread.h"
#include "session/MainContext.h"
#include "session/RemoteCall.h"
#include "platform/Text.h"
#include "session/ModalRunner.h"

namespace notices {

namespace {

using platform::u;

}  // namespace

bool showGif(QLabel* label, const QByteArray& bytes, bool takeHeight) {
    if (!label) return false;
    // The movie is owned by the label and the buffer by the movie, so deleting the movie also
    // frees the buffer.
    auto* movie = new QMovie(label);
    auto* buffer = new QBuffer(movie);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    movie->setCacheMode(QMovie::CacheAll);
    // Decoding the first frame is the validity test; on failure the new movie is deleted and the
    // label keeps its old picture.
    if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) {
        delete movie;
        return false;
    }
    const QSize size = movie->currentImage().size();
    QMovie* previous = label->movie();
    label->setMovie(movie);
    // Only a movie the label owns is freed, and later, since it may still be delivering a signal.
    if (previous && previous->parent() == label) previous->deleteLater();
    if (takeHeight) label->setFixedHeight(size.height());
    movie->start();
    return true;
}

void clearGif(QLabel* label, bool takeHeight) {
    if (!label) return;
    QMovie* previous = label->movie();
    // The label is cleared before its old movie is released, so it never points at a deleted
    // movie.
    label->clear();
    if (previous && previous->parent() == label) previous->deleteLater();
    if (takeHeight) label->setFixedHeight(0);
}

// Parented to the main window, so it is destroyed with it; a control not found by name stays null
// and the code using it skips it.
StartContent::StartContent(session::MainContext& ctx) : QObject(ctx.window), ctx_(ctx) {
    QWidget* w = ctx.window;
    RxGIFAnimator1 = w->findChild<QLabel*>(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator2 = w->findChild<QLabel*>(QStringLiteral("RxGIFAnimator2"));
    Panel5 = w->findChild<QWidget*>(QStringLiteral("Panel5"));
    Image3 = w->findChild<QLabel*>(QStringLiteral("Image3"));
    kayanyazi = w->findChild<Marquee*>(QStringLiteral("kayanyazi"));
    RealTimeMarquee1 = w->findChild<Marquee*>(QStringLiteral("RealTimeMarquee1"));
    runModal = [](QDialog& d) { return session::execModal(d); };
}

StartContent::~StartContent() = default;

std::unique_ptr<remote::Connection> StartContent::connectionCopy() {
    std::unique_ptr<remote::Connection> copy;
    // The main connection is only touched on the user-interface thread; the clone is written into
    // the local `copy`, which the caller then uses on its own thread.
    remote::runOnUiThread([&] { copy = ctx_.bagc->clone(); });
    return copy;
}

void StartContent::KayanYaziAl() {
    auto con = connectionCopy();
    // A failure after the connection is open ends the start content.
    session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        const QString text = proxy.last().KayanYaziGetir();
        QPointer<Marquee> band = kayanyazi;
        remote::runOnUiThread([&] {
            if (!band) return;
            // Stopping and clearing first means a blank answer leaves the band empty but running,
            // and old text never stays.
            band->stop();
            band->clear();
            if (!text.trimmed().isEmpty()) band->addText(text, true);
            band->start();
        });
    });
}

bool StartContent::bannerBytes(int which, std::int64_t& announced, QByteArray& bytes) {
    auto con = connectionCopy();
    bool usable = false;
    session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        try {
            remote::TServerMethods1Client& one = proxy.last();
            // which picks the banner: 1, 2, and any other value the third; announced receives the
            // byte count the server reports.
            const std::string* stream = which == 1   ? one.BannerResimVer(announced)
                                        : which == 2 ? one.BannerResimVer2(announced)
                                                     : one.BannerResimVer3(announced);
            // Zero is treated as a valid answer with no bytes; each banner decides itself what
            // that means.
            if (announced == 0) {
                usable = true;  // nothing sent: the caller knows what an empty banner means
                return;
            }
            // Only a stream that readStream could read makes the download usable.
            if (auto read = remote::readStream(stream, announced)) {
                bytes = *read;
                usable = true;
            }
        } catch (...) {
            // A failed download leaves the area as it was.
        }
    });
    return usable;
}

void StartContent::BannerREsimAl() {
    std::int64_t announced = 0;
    QByteArray bytes;
    // A zero count leaves the first banner untouched.
    if (!bannerBytes(1, announced, bytes) || announced == 0) return;
    QPointer<QLabel> label = RxGIFAnimator1;
    remote::runOnUiThread([&] { showGif(label, bytes, false); });
}

void StartContent::BannerREsimAlUst() {
    std::int64_t announced = 0;
    QByteArray bytes;
    if (!bannerBytes(2, announced, bytes)) return;
    QPointer<QLabel> label = RxGIFAnimator2;
    remote::runOnUiThread([&] {
        // For the top banner a zero count empties it and collapses it to height 0; otherwise it
        // takes the GIF's height.
        if (announced == 0) clearGif(label, true);
        else showGif(label, bytes, true);
    });
}

void StartContent::BannerREsimAlAlt() {
    std::int64_t announced = 0;
    QByteArray bytes;
    if (!bannerBytes(3, announced, bytes)) return;
    remote::runOnUiThread([&] { altBannerGoster(announced, bytes); });
}

void StartContent::altBannerGoster(std::int64_t announced, const QByteArray& bytes) {
    // With no bottom banner the panel keeps only its 40 pixel row.
    if (announced == 0) {
        if (Panel5) Panel5->setFixedHeight(40);
        return;
    }
    // Fewer than 11 bytes, or a missing control, changes nothing.
    if (bytes.size() < 11 || !Image3 || !RealTimeMarquee1 || !Panel5) return;
    QPixmap bitmap;
    if (!bitmap.loadFromData(bytes, "BMP") || bitmap.isNull()) return;  // not a bitmap: nothing changes
    Image3->setPixmap(bitmap);
    // The drawn item is added once; it reads Image3 on every paint, so a later bitmap appears
    // without adding another item.
    if (RealTimeMarquee1->itemCount() == 0)
        RealTimeMarquee1->addDrawnItem([this] { return RealTimeMarquee1DrawItem(); });
    RealTimeMarquee1->setFixedHeight(bitmap.height());
    RealTimeMarquee1->setVisible(true);
    RealTimeMarquee1->start();
    // A 60 pixel bitmap gives a 60 pixel band and a 100 pixel panel.
    Panel5->setFixedHeight(bitmap.height() + 40);
}

// A null pixmap when Image3 is gone.
QPixmap StartContent::RealTimeMarquee1DrawItem() const { return Image3 ? Image3->pixmap() : QPixmap(); }

void StartContent::setAcilisadet(int n) {
    remote::runOnUiThread([&] {
        if (ctx_.acilisadet) *ctx_.acilisadet = n;
    });
}

void StartContent::AcilisReklamAdetAl() {
    // Reset first, so a failed or unopened call leaves the count at 0 and the opening
    // advertisement stays closed.
    setAcilisadet(0);
    auto con = connectionCopy();
    session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        try {
            const int adet = proxy.last().AcilisReklamAdet();
            remote::runOnUiThread([&] {
                if (ctx_.acilisadet) *ctx_.acilisadet = adet;
                if (ctx_.setPageCaption)
                    ctx_.setPageCaption(QStringLiteral("sTabSheetduyuru"), QString::number(adet) + u("=Duyurular"));
            });
        } catch (...) {
            setAcilisadet(0);
        }
    });
}

void StartContent::BalonYaz() {
    std::unique_ptr<TSonucBilgisi> bilgi;
    // The session record is copied on the user-interface thread and the copy is handed over to
    // BalonGetir.
    remote::runOnUiThread([&] { bilgi = session::sessionCopy(ctx_.sbilgi); });
    auto con = connectionCopy();
    session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* r = proxy.last().BalonGetir(std::move(bilgi));
        if (!r) return;
        // Every row rewrites the same four captions, so the last row wins; an empty table changes
        // nothing, and a short row throws out of the loop.
        for (std::size_t row = 0; row < r->rowCount(); ++row) {
            const BalonBasliklari b = balonBasliklari(*r, row);
            remote::runOnUiThread([&] {
                if (!ctx_.setPageCaption) return;
                ctx_.setPageCaption(QStringLiteral("ssepet"), b.sepet);
                ctx_.setPageCaption(QStringLiteral("syeniler"), b.yeniler);
                ctx_.setPageCaption(QStringLiteral("skampanyali"), b.kampanyali);
                ctx_.setPageCaption(QStringLiteral("sTabbakiyeler"), b.bakiyeler);
            });
        }
    });
}

void StartContent::AcilisReklamGoster() {
    // Skipped when no advertisement was announced or the connection or session record is missing.
    if (!ctx_.acilisadet || *ctx_.acilisadet == 0 || !ctx_.bagc || !ctx_.sbilgi) return;
    Tacilisreklam reklam(ctx_.window, *ctx_.bagc, *ctx_.sbilgi);
    // The dialog is accepted only by a click on the picture with a non-blank target; that target
    // is then applied.
    if (runModal(reklam) == QDialog::Accepted) AramaUygula(ctx_, reklam.arama);
}

StartContent* installStartContent(session::MainContext& ctx) {
    // Nothing is installed without a window and a connection; the caller gets null.
    if (!ctx.window || !ctx.bagc) return nullptr;
    auto* content = new StartContent(ctx);
    QPointer<StartContent> guard(content);
    // The loaders run on the start content's worker; the main window outlives it.
    auto step = [guard](void (StartContent::*loader)()) {
        return [guard, loader] {
            StartContent* c = nullptr;
            remote::runOnUiThread([&] { c = guard.data(); });
            if (c) (c->*loader)();
        };
    };
    ctx.startLoaders.push_back(step(&StartContent::KayanYaziAl));
    ctx.startLoaders.push_back(step(&StartContent::BannerREsimAl));
    ctx.startLoaders.push_back(step(&StartContent::BannerREsimAlUst));
    ctx.startLoaders.push_back(step(&StartContent::BannerREsimAlAlt));
    ctx.startLoaders.push_back(step(&StartContent::AcilisReklamAdetAl));
    ctx.startLoaders.push_back(step(&StartContent::BalonYaz));
    ctx.startFinishers.push_back([guard] {
        if (guard) guard->AcilisReklamGoster();
    });
    // Reruns the balloon load, so the badges can be refreshed after the start.
    ctx.refreshBadges = [guard] {
        if (guard) guard->BalonYaz();
    };
    return content;
}

}  // namespace notices
