#pragma once
// The opening advertisement window: pages through the company's advertisements with the
// buttons or the arrow keys; a click on a picture with a target closes it with OK (the opener
// then acts on `arama`), any other key or "Kapat" closes it with Cancel.

#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "records/Records.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QScrollArea;

namespace remote {
class Connection;
}

namespace notices {

class Tacilisreklam final : public QDialog {
    Q_OBJECT
public:
    // Ac: the window's own copies of the connection and the session record; shows number 1.
    Tacilisreklam(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi);
    ~Tacilisreklam() override;

    // What one load brings back.
    struct Reklam {
        bool opened = false;                // the connection could be opened
        std::optional<int> adet;            // AcilisReklamAdet's answer
        std::optional<QString> baslik;      // set when the advertisement arrived
        std::optional<QString> arama;
        QImage resim;                       // null when missing or not a JPEG
    };
    // The background part: AcilisReklamAdet, then AcilisREklamVer with i - 1. Failures after
    // the connection is open are swallowed (what arrived so far is kept).
    static Reklam ReklamYukle(remote::Connection& con, int i);

    void REsimGoster(int i);
    void Button1Click();     // previous
    void Button2Click();     // next
    void Button1xxxClick();  // "Kapat"
    void cxImage1Click();
    // True when the key was taken by the window (all keys are).
    bool FormKeyDown(int key);

    bool loading() const { return loading_; }
    int sirasi = 1;
    int adet = 0;
    QString arama;

    QLabel* Label1 = nullptr;
    QScrollArea* pictureArea = nullptr;
    QLabel* cxImage1 = nullptr;
    QSlider* zoom = nullptr;
    QLabel* zoomLabel = nullptr;  // "Yakınlaştırma %150": what the slider does and where it stands
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QProgressBar* gifstokara = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1xxx = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void showResult(const Reklam& r);
    void applyZoom();

    std::shared_ptr<remote::Connection> con;
    TSonucBilgisi Bilgim;
    bool loading_ = false;
    QImage picture_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace notices
