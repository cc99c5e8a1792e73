#pragma once
// A scrolling band: its items move from right to left, one after the other with a spacing,
// and start again once the last has left. An item is a text (plain or simple HTML markup) or
// owner-drawn: the band asks the owner for the item's picture whenever it paints it.

#include <QBasicTimer>
#include <QPixmap>
#include <QStringList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

namespace notices {

class Marquee final : public QWidget {
    Q_OBJECT
public:
    using DrawItem = std::function<QPixmap()>;

    explicit Marquee(QWidget* parent = nullptr);
    ~Marquee() override;

    void addText(const QString& text, bool html);
    void addDrawnItem(DrawItem draw);
    void clear();
    int itemCount() const { return static_cast<int>(items_.size()); }
    // The items as plain text (drawn items read "Resim"); also the accessible description.
    QString plainText() const;

    void setItemSpacing(int px) { spacing_ = px; }
    int itemSpacing() const { return spacing_; }
    // Pixels moved per step, and the step interval.
    void setSpeed(int pixelsPerStep, int intervalMs);

    void start();
    void stop();
    bool isActive() const { return active_; }
    int offset() const { return offset_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Item {
        std::unique_ptr<QTextDocument> document;  // text items
        DrawItem draw;                            // owner-drawn items
        QString plain;
    };
    int itemWidth(const Item& item) const;
    int contentWidth() const;
    void layoutDocuments();
    void updateTimer();
    void updateDescription();

    std::vector<Item> items_;
    int spacing_ = 5;
    int step_ = 3;
    int intervalMs_ = 30;
    int offset_ = 0;  // how far the content has moved in from the right edge
    bool active_ = false;
    QBasicTimer timer_;
};

}  // namespace notices
