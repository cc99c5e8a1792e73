/*
 * Scrolls a row of items from right to left across the widget. Items are text laid out in
 * QTextDocuments, or pictures produced by a draw callback each time they are needed. A timer adds
 * step_ to offset_ every intervalMs_ and repaints. The timer runs only between start and stop
 * while the widget is visible. The accessible description joins the items' plain text, using
 * "Resim" for pictures.
 */
#include "notices/Marquee.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace notices {

Marquee::Marquee(QWidget* parent) : QWidget(parent) {
    // paintEvent draws only the items, so the parent's background has to show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

Marquee::~Marquee() = default;

void Marquee::addText(const QString& text, bool html) {
    Item item;
    item.document = std::make_unique<QTextDocument>();
    item.document->setDocumentMargin(0);
    item.document->setDefaultFont(font());
    if (html) item.document->setHtml(text);
    else item.document->setPlainText(text);
    item.plain = item.document->toPlainText();
    items_.push_back(std::move(item));
    updateDescription();
    update();
}

void Marquee::addDrawnItem(DrawItem draw) {
    Item item;
    item.draw = std::move(draw);
    item.plain = QStringLiteral("Resim");
    items_.push_back(std::move(item));
    updateDescription();
    update();
}

void Marquee::clear() {
    items_.clear();
    offset_ = 0;
    updateDescription();
    update();
}

QString Marquee::plainText() const {
    QStringList parts;
    for (const Item& item : items_) parts << item.plain;
    return parts.join(QLatin1Char(' '));
}

void Marquee::setSpeed(int pixelsPerStep, int intervalMs) {
    // Clamped to at least 1 pixel per step and 5 ms per tick, so zero or negative input still
    // scrolls.
    step_ = std::max(1, pixelsPerStep);
    intervalMs_ = std::max(5, intervalMs);
    updateTimer();
}

void Marquee::start() {
    active_ = true;
    updateTimer();
}

void Marquee::stop() {
    active_ = false;
    updateTimer();
}

QSize Marquee::sizeHint() const { return {200, fontMetrics().height()}; }

int Marquee::itemWidth(const Item& item) const {
    // Rounded up so a fractional ideal width keeps its last pixel column; for example, 120.4 gives
    // 121.
    if (item.document) return static_cast<int>(std::ceil(item.document->idealWidth()));
    if (item.draw) return item.draw().width();
    return 0;
}

int Marquee::contentWidth() const {
    int w = 0;
    for (const Item& item : items_) w += itemWidth(item) + spacing_;
    return w;
}

void Marquee::layoutDocuments() {
    for (Item& item : items_)
        if (item.document) {
            item.document->setDefaultFont(font());
            // A text width of -1 turns wrapping off, so each document stays one line and
            // idealWidth is its full width.
            item.document->setTextWidth(-1);
        }
}

void Marquee::paintEvent(QPaintEvent*) {
    if (items_.empty()) return;
    QPainter p(this);
    p.setClipRect(rect());
    // The first item starts at the right edge minus offset_, so at offset 0 everything is just
    // past the right edge.
    int x = width() - offset_;
    for (const Item& item : items_) {
        if (item.document) {
            const int w = itemWidth(item);
            const int h = static_cast<int>(item.document->size().height());
            // Items wholly outside the widget are skipped but still advance x.
            if (x + w > 0 && x < width()) {
                p.save();
                p.translate(x, (height() - h) / 2);
                QAbstractTextDocumentLayout::PaintContext ctx;
                ctx.palette = palette();
                ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
                item.document->documentLayout()->draw(&p, ctx);
                p.restore();
            }
            x += w + spacing_;
        } else if (item.draw) {
            const QPixmap picture = item.draw();
            if (x + picture.width() > 0 && x < width())
                p.drawPixmap(x, (height() - picture.height()) / 2, picture);
            x += picture.width() + spacing_;
        }
    }
}

void Marquee::timerEvent(QTimerEvent* event) {
    // Ticks from other timers go to QWidget.
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    offset_ += step_;
    // Everything has left at the left edge: come in from the right again.
    if (offset_ > width() + contentWidth()) offset_ = 0;
    update();
}

void Marquee::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void Marquee::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void Marquee::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) layoutDocuments();
}

void Marquee::updateTimer() {
    // Scrolls only while running and visible; nothing to do for a hidden band.
    if (active_ && isVisible()) timer_.start(intervalMs_, this);
    else timer_.stop();
}

void Marquee::updateDescription() { setAccessibleDescription(plainText()); }

}  // namespace notices
