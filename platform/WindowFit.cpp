/*
 * Keeps windows within their screen's available area. fitToArea moves a window that fits back
 * inside, or shrinks and centres one that does not; fitToScreen picks the screen and keepOnScreen
 * repeats it on each Show event.
 */
#include "platform/WindowFit.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {

class FitsOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only top-level windows are fitted; the event is passed on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) fitToScreen(w);
        return QObject::eventFilter(watched, event);
    }
};

QScreen* screenOf(QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        if (QScreen* s = parent->window()->screen()) return s;
    if (QScreen* s = window->screen()) return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

void fitToArea(QWidget* window, const QRect& available) {
    if (!window || available.isEmpty()) return;
    // The frame the window system adds (nothing before the first show).
    const QRect frame = window->frameGeometry();
    // Frame size minus client size; room is the client space left, at least 1x1. Example: area
    // 1920x1040 with a 0x30 frame gives room 1920x1010.
    const QSize extra(frame.width() - window->width(), frame.height() - window->height());
    const QSize room = (available.size() - extra).expandedTo(QSize(1, 1));
    const QSize wanted = window->size();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
        // It fits; bring it back inside the area when it was placed partly outside.
        if (!available.contains(window->frameGeometry()) && window->isVisible()) {
            QRect r = window->frameGeometry();
            // Left edge is clamped between the area's left and the last position where the frame's
            // right edge still fits; top likewise.
            r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
            r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
            window->move(r.topLeft());
        }
        return;
    }
    const QSize fitted = wanted.boundedTo(room);
    // Widening these limits keeps resize from being held back by them.
    window->setMinimumSize(window->minimumSize().boundedTo(fitted));
    window->setMaximumSize(window->maximumSize().expandedTo(fitted));
    window->resize(fitted);
    // Example: 1200x1200 in that area becomes 1200x1010, outer 1200x1040, moved 360 right of the
    // area's left at its top.
    const QSize outer = fitted + extra;
    window->move(available.left() + (available.width() - outer.width()) / 2,
                 available.top() + (available.height() - outer.height()) / 2);
}

void fitToScreen(QWidget* window) {
    if (!window) return;
    if (QScreen* s = screenOf(window)) fitToArea(window, s->availableGeometry());
}

void keepOnScreen(QWidget* window) {
    if (!window) return;
    // The filter is a child of the window and is deleted with it.
    window->installEventFilter(new FitsOnShow(window));
}

void maximizeOnScreen(QWidget* window) {
    if (!window) return;
    if (const QScreen* screen = screenOf(window)) window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

}  // namespace platform
