/*
 * Frameless dialog that pages through the opening advertisements one at a time. Each page is
 * fetched by the static ReklamYukle on a background task over the dialog's own connection clone;
 * showResult then stores the count, target and unscaled picture, and applyZoom scales that picture
 * into the scroll area. sirasi is the 1-based position and adet the count from the server;
 * loading_ allows one fetch at a time and blocks paging meanwhile. Left and right keys page, other
 * keys close, and a click on the picture accepts when the target is not blank.
 */
#include "notices/Tacilisreklam.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "notices/NoticeRules.h"
#include "records/TransferObjects.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Async.h"
#include "session/Guarded.h"
#include "platform/Text.h"

namespace notices {

namespace {

using platform::u;

// The label's text, also as its accessible description: the name says what it is, the
// description what it reads now.
void setValue(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleDescription(text);
}

bool isModifierOnly(int key) {
    // Key 0 and Key_unknown count as modifiers too, so unidentified keys never close the dialog.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_unknown ||
           key == 0;
}

}  // namespace

Tacilisreklam::Tacilisreklam(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), con(connection.clone()) {
    Bilgim.Kopyala(bilgi);
    build();
    // Set after build, so the first load starts at position 1.
    sirasi = 1;
    REsimGoster(1);
}

// The pending load's callback holds only a weak reference to alive_, which expires when the
// dialog's members are destroyed, so a load finishing later touches nothing.
Tacilisreklam::~Tacilisreklam() { *alive_ = false; }

void Tacilisreklam::build() {
    setObjectName(QStringLiteral("acilisreklam"));
    setAccessibleName(u("Açılış Reklamı"));
    // 606 = the 600 pixel picture area plus the 3 pixel margin on each side.
    setFixedSize(606, 480);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(3, 3, 3, 3);
    root->setSpacing(2);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAccessibleName(u("Başlık"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    Label1->setFont(bold);
    root->addWidget(Label1);

    pictureArea = new QScrollArea(this);
    pictureArea->setObjectName(QStringLiteral("pictureArea"));
    pictureArea->setFixedSize(600, 400);
    pictureArea->setAlignment(Qt::AlignCenter);
    pictureArea->setFrameShape(QFrame::NoFrame);
    pictureArea->setFocusPolicy(Qt::NoFocus);
    pictureArea->setAccessibleName(u("Reklam Resmi"));
    cxImage1 = new QLabel;
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setAlignment(Qt::AlignCenter);
    cxImage1->setCursor(Qt::PointingHandCursor);
    cxImage1->setAccessibleName(u("Reklam"));
    pictureArea->setWidget(cxImage1);
    // Not resizable: the label's own size, set by applyZoom, decides when the area scrolls.
    pictureArea->setWidgetResizable(false);
    root->addWidget(pictureArea, 1);

    // The zoom sits in the bottom row, labelled with what it does and how far it is.
    zoom = new QSlider(Qt::Horizontal, this);
    zoom->setObjectName(QStringLiteral("zoom"));
    // Percent: 100 fits the picture into the area, 300 triples that size.
    zoom->setRange(100, 300);
    zoom->setValue(100);
    zoom->setFixedWidth(110);
    zoom->setFocusPolicy(Qt::NoFocus);
    zoom->setAccessibleName(u("Yakınlaştırma"));
    zoom->setToolTip(u("Yakınlaştırma"));
    zoomLabel = new QLabel(this);
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setTextFormat(Qt::PlainText);
    zoomLabel->setBuddy(zoom);
    // Sized for the widest text the label can read, so the row does not shift as the value
    // changes.
    zoomLabel->setMinimumWidth(zoomLabel->fontMetrics().horizontalAdvance(u("Yakınlaştırma %300")) + 4);
    zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* bottom = new QHBoxLayout;
    auto makeButton = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setAccessibleName(text);
        b->setToolTip(text);
        b->setAutoDefault(false);
        // Buttons, slider and area take no focus, so arrow keys are not consumed by them.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    Button1 = makeButton("Button1", u("Önceki"), QStyle::SP_ArrowLeft);
    Button2 = makeButton("Button2", u("Sonraki"), QStyle::SP_ArrowRight);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    gifstokara = new QProgressBar(this);
    gifstokara->setObjectName(QStringLiteral("gifstokara"));
    // A 0..0 range makes the bar a busy indicator; it is only shown while a load runs.
    gifstokara->setRange(0, 0);
    gifstokara->setFixedSize(28, 16);
    gifstokara->setTextVisible(false);
    gifstokara->setAccessibleName(u("Yükleniyor"));
    gifstokara->hide();
    bottom->addWidget(gifstokara);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAccessibleName(u("Sıra"));
    Label2->setFont(bold);
    bottom->addWidget(Label2);
    bottom->addStretch(1);
    bottom->addWidget(zoomLabel);
    bottom->addWidget(zoom);
    Button1xxx = new QPushButton(u("Kapat"), this);
    Button1xxx->setObjectName(QStringLiteral("Button1xxx"));
    Button1xxx->setAccessibleName(u("Kapat"));
    Button1xxx->setAutoDefault(false);
    bottom->addWidget(Button1xxx);
    root->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { session::guarded([this] { Button2Click(); }); });
    connect(Button1xxx, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1xxxClick(); }); });
    connect(zoom, &QSlider::valueChanged, this, [this] { applyZoom(); });
    cxImage1->installEventFilter(this);
    // Keyboard preview: the window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    applyZoom();

    // Centres the dialog over its owner.
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
}

Tacilisreklam::Reklam Tacilisreklam::ReklamYukle(remote::Connection& con, int i) {
    Reklam r;
    // An unopened connection returns opened false, and showResult then changes nothing.
    if (!remote::BaglantiKur(con, 1)) return r;
    r.opened = true;
    try {
        remote::TServerMethods1Client proxy(con);
        r.adet = proxy.AcilisReklamAdet();
        // The server numbers advertisements from 0, the dialog from 1.
        const TAcilisEkran* ekran = proxy.last().AcilisREklamVer(i - 1);
        if (ekran) {
            r.arama = QString::fromStdString(ekran->Arama());
            r.baslik = QString::fromStdString(ekran->Baslik());
            const QByteArray bytes =
                HexCoz(QString::fromLatin1(ekran->Resim().data(), qsizetype(ekran->Resim().size())));
            r.resim = QImage::fromData(bytes, "JPEG");
        }
    } catch (...) {
        // A failed load leaves the window as it was.
    }
    // Closed after every attempt, failed or not, so the next load opens it again.
    con.close();
    return r;
}

void Tacilisreklam::REsimGoster(int i) {
    // A second request while one runs is dropped; the paging handlers also refuse while loading_
    // is set.
    if (loading_) return;  // one load at a time on con
    loading_ = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    gifstokara->show();
    // The result lives in shared storage so the task and the callback see the same object; the
    // connection is held the same way.
    auto result = std::make_shared<Reklam>();
    std::shared_ptr<remote::Connection> connection = con;
    std::weak_ptr<bool> alive = alive_;
    Async([result, connection, i] { *result = ReklamYukle(*connection, i); }).Await([this, result, alive] {
        if (alive.expired()) return;
        loading_ = false;
        showResult(*result);
        Button1->setEnabled(true);
        Button2->setEnabled(true);
        gifstokara->hide();
    });
}

void Tacilisreklam::showResult(const Reklam& r) {
    // Each part is taken only when present; a missing title stops before the title, picture and
    // position are replaced.
    if (!r.opened) return;
    if (r.adet) adet = *r.adet;
    if (r.arama) arama = *r.arama;
    if (!r.baslik) return;
    setValue(Label1, *r.baslik);
    // The picture shown always belongs to the target a click acts on: none when it is missing.
    picture_ = r.resim;
    applyZoom();
    setValue(Label2, konumMetni(sirasi, adet));
}

void Tacilisreklam::applyZoom() {
    zoomLabel->setText(u("Yakınlaştırma %") + QString::number(zoom->value()));
    // No picture: the label is emptied and sized to the viewport, so nothing scrolls.
    if (picture_.isNull()) {
        cxImage1->clear();
        cxImage1->resize(pictureArea->viewport()->size());
        return;
    }
    // 100 %: the picture fitted into the area; more enlarges it and the area scrolls.
    const QSize fitted = picture_.size().scaled(pictureArea->viewport()->size(), Qt::KeepAspectRatio);
    // A 1200×800 picture in a 600×400 viewport fits as 600×400; at 150 it is shown at 900×600 and
    // the area scrolls. A smaller picture is enlarged to fit too.
    const QSize shown = fitted * (zoom->value() / 100.0);
    cxImage1->setPixmap(QPixmap::fromImage(picture_.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The label never shrinks below the viewport, so a small picture stays centred.
    cxImage1->resize(shown.expandedTo(pictureArea->viewport()->size()));
}

void Tacilisreklam::Button1Click() {
    // Position 1 is the first page; nothing happens before it.
    if (loading_ || sirasi == 1) return;
    --sirasi;
    REsimGoster(sirasi);
    // The position text changes at once, before the new page has arrived.
    setValue(Label2, konumMetni(sirasi, adet));
}

void Tacilisreklam::Button2Click() {
    // Until a load has set adet, a count of 0 blocks paging forward.
    if (loading_ || sirasi >= adet) return;
    ++sirasi;
    REsimGoster(sirasi);
    setValue(Label2, konumMetni(sirasi, adet));
}

void Tacilisreklam::Button1xxxClick() { reject(); }

void Tacilisreklam::cxImage1Click() {
    // A blank target rejects, so the caller runs no search.
    if (arama.trimmed().isEmpty()) reject();
    else accept();
}

bool Tacilisreklam::FormKeyDown(int key) {
    if (key == Qt::Key_Left) {
        Button1Click();
        return true;
    }
    if (key == Qt::Key_Right) {
        Button2Click();
        return true;
    }
    // A modifier on its own is not a key press of its own.
    if (isModifierOnly(key)) return false;
    // Any other key, Escape and Enter included, closes the dialog rejected.
    reject();
    return true;
}

void Tacilisreklam::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    session::guarded([&] { taken = FormKeyDown(event->key()); });
    // Only keys the form did not take fall back to the dialog's default handling.
    if (!taken) QDialog::keyPressEvent(event);
}

bool Tacilisreklam::eventFilter(QObject* watched, QEvent* event) {
    // Key presses on any watched child go to the form's own handling and are swallowed, so the
    // child never sees them.
    if (event->type() == QEvent::KeyPress && watched != this) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (watched == cxImage1 && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only a left release inside the picture counts; dragging off it before releasing does not
        // click.
        if (m->button() == Qt::LeftButton && cxImage1->rect().contains(m->position().toPoint())) {
            session::guarded([this] { cxImage1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace notices
