#pragma once
// The promotional areas of the main window, filled once after the login by the start loaders
// (scrolling text, the three banners, the advertisement count, the balloons), and the opening
// advertisement shown when they have finished.
//
// Each loader runs on the start content's worker over its own copy of the main connection
// (opened with BaglantiKur, flag 1) and changes controls only on the user-interface thread.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include "session/ModalRunner.h"

class QDialog;
class QLabel;
class QWidget;

namespace remote {
class Connection;
}
namespace session {
struct MainContext;
}

namespace notices {

class Marquee;

// Loads a GIF into an animated-picture label (replacing what it showed); false, leaving the
// label as it was, when the bytes are not a picture. With takeHeight the label takes the
// picture's height.
bool showGif(QLabel* label, const QByteArray& bytes, bool takeHeight);
// Empties an animated-picture label; with takeHeight its height becomes 0.
void clearGif(QLabel* label, bool takeHeight);

class StartContent final : public QObject {
    Q_OBJECT
public:
    // Runs a dialog modally and returns its result (tests drive it without a modal loop).
    using ModalRunner = session::ModalRunner;

    // The controls are found by name in the main window.
    explicit StartContent(session::MainContext& ctx);
    ~StartContent() override;

    // Start loaders (worker thread).
    void KayanYaziAl();
    void BannerREsimAl();
    void BannerREsimAlUst();
    void BannerREsimAlAlt();
    void AcilisReklamAdetAl();
    void BalonYaz();
    // The start content's continuation (user-interface thread).
    void AcilisReklamGoster();

    // What BannerREsimAlAlt does with the bytes it received (user-interface thread).
    void altBannerGoster(std::int64_t announced, const QByteArray& bytes);
    // The bottom band's owner-draw: a copy of Image3's bitmap.
    QPixmap RealTimeMarquee1DrawItem() const;

    ModalRunner runModal;

    QPointer<QLabel> RxGIFAnimator1;
    QPointer<QLabel> RxGIFAnimator2;
    QPointer<QWidget> Panel5;
    QPointer<QLabel> Image3;
    QPointer<Marquee> kayanyazi;
    QPointer<Marquee> RealTimeMarquee1;

private:
    // A closed copy of the main connection, made on the user-interface thread.
    std::unique_ptr<remote::Connection> connectionCopy();
    // Downloads one banner; false when nothing usable arrived (failures are swallowed).
    bool bannerBytes(int which, std::int64_t& announced, QByteArray& bytes);
    void setAcilisadet(int n);

    session::MainContext& ctx_;
};

// Builds the start content into the main window and joins its loaders and its continuation
// to the start content of the context.
StartContent* installStartContent(session::MainContext& ctx);

}  // namespace notices
