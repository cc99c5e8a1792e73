/*
 * Reads tab captions of the form "count=title", places a count badge against the title, and
 * computes a contrast ratio from sRGB relative luminance. TabBadgeStyle is a proxy style that
 * turns off elision and widens horizontal tabs that carry a positive count. It draws each tab as a
 * rounded gradient plate with a wrapped title and a red-plated badge. On vertical tabs it draws
 * only a rotated title, with no badge and no extra width.
 */
#include "app/TabDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QPainterPath>
#include <QStyleOptionTab>
#include <QTabBar>

// With no '=', the whole caption is the title and the count keeps its default. "3=Sepet" gives 3
// and "Sepet". "x=Sepet" gives 0, because the text before '=' is not a number. The title is cut to
// kTabTitleMaxLength characters.
TSonuc parseTabCaption(const QString& caption) {
    TSonuc out;
    const int eq = caption.indexOf(QLatin1Char('='));
    if (eq < 0) {
        out.baslik = caption;
        return out;
    }
    bool ok = false;
    const int count = caption.left(eq).trimmed().toInt(&ok);
    out.sayi = ok ? count : 0;
    out.baslik = caption.mid(eq + 1, kTabTitleMaxLength);
    return out;
}

// The inverse of parseTabCaption: tabCaption(8, "Bakiyeler") gives "8=Bakiyeler".
QString tabCaption(int count, const QString& title) { return QString::number(count) + QLatin1Char('=') + title; }

TabTextLayout tabTextLayout(const QRect& textRect, const QFontMetrics& fm, const QString& title,
                            const QString& badge) {
    // The badge area reaches 3 px above and below the text rectangle and is inset 2 px at each
    // side, so the badge sits at the top right.
    const QRect badgeArea = textRect.adjusted(2, -3, -2, 3);
    TabTextLayout out;
    out.badge = fm.boundingRect(badgeArea, Qt::AlignRight | Qt::AlignTop, badge);
    const auto fits = [&](const QRect& r) {
        const QRect needed = fm.boundingRect(r, Qt::AlignCenter | Qt::TextWordWrap, title);
        return r.contains(needed);
    };
    // There are two places for the title: under the badge, or to its left with a 2 px gap. The
    // place under the badge is tried first.
    QRect below = textRect;
    below.setTop(out.badge.bottom() + 1);
    QRect beside = textRect;
    beside.setRight(out.badge.left() - 2);
    if (fits(below)) out.title = below;
    else if (fits(beside)) out.title = beside;
    else out.title = below.height() >= beside.height() * below.width() / std::max(1, beside.width()) ? below : beside;
    return out;
}

namespace {

// Relative luminance of an sRGB colour.
double luminance(const QColor& c) {
    // Each channel is linearised from its sRGB encoding before the luminance weights are applied.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The result runs from 1 to 21, and the 0.05 terms keep black from dividing by zero. White
    // against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TabBadgeStyle::BadgeColors TabBadgeStyle::badgeColors(bool selected) {
    // The same plate on both: white stands apart from the bright red of the selected tab and
    // the dark red of the others alike.
    Q_UNUSED(selected);
    return {QColor(190, 0, 0), QColor(255, 255, 255)};
}

namespace {

bool isVertical(QTabBar::Shape shape) {
    switch (shape) {
    case QTabBar::RoundedWest:
    case QTabBar::RoundedEast:
    case QTabBar::TriangularWest:
    case QTabBar::TriangularEast: return true;
    default: return false;
    }
}

bool isWest(QTabBar::Shape shape) { return shape == QTabBar::RoundedWest || shape == QTabBar::TriangularWest; }

}  // namespace

TabBadgeStyle::TabBadgeStyle(QStyle* base) : QProxyStyle(base) {}

int TabBadgeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // The tab drawing wraps the whole title itself; the bar must not cut it short.
    if (hint == SH_TabBar_ElideMode) return Qt::ElideNone;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize TabBadgeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Width for the badge is added only when the count is positive and the tab is horizontal,
    // which matches where drawControl draws a badge.
    if (type == CT_TabBarTab) {
        // Room for the count badge next to the title.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            const TSonuc parsed = parseTabCaption(tab->text);
            if (parsed.sayi > 0 && !isVertical(tab->shape))
                s.rwidth() += tab->fontMetrics.horizontalAdvance(QStringLiteral("(%1)").arg(parsed.sayi));
        }
    }
    return s;
}

void TabBadgeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    // Non-tab options and every other element are drawn by the base style.
    if (!tab || (element != CE_TabBarTabShape && element != CE_TabBarTabLabel)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool selected = tab->state & State_Selected;
    // A disabled tab never takes the hover look.
    const bool hover = (tab->state & State_MouseOver) && (tab->state & State_Enabled);

    if (element == CE_TabBarTabShape) {
        // One look for the selected tab, one for the tab under the mouse, one for the others.
        const QPalette& pal = tab->palette;
        QColor fill = pal.color(QPalette::Dark);
        if (selected) fill = pal.color(QPalette::Highlight);
        else if (hover) fill = pal.color(QPalette::Mid);
        QRect r = tab->rect.adjusted(1, 1, -1, 0);
        // Unselected horizontal tabs start 2 px lower, so the selected tab stands taller than the
        // rest.
        if (!selected && !isVertical(tab->shape)) r.adjust(0, 2, 0, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(QRectF(r), 4, 4);
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, fill.lighter(125));
        gradient.setColorAt(1, fill);
        painter->fillPath(path, gradient);
        painter->setPen(QPen(pal.color(QPalette::Shadow), 1));
        painter->drawPath(path);
        painter->restore();
        return;
    }

    const TSonuc parsed = parseTabCaption(tab->text);
    // The text colour is HighlightedText for every tab, selected or not.
    const QColor textColor = tab->palette.color(QPalette::HighlightedText);
    QRect area = tab->rect;
    painter->save();
    painter->setPen(textColor);

    if (isVertical(tab->shape)) {
        // Rotated title, centred; no badge.
        painter->translate(area.center());
        painter->rotate(isWest(tab->shape) ? -90 : 90);
        // After the rotation the axes swap, so the rectangle uses the tab's height as its width
        // and is centred on the origin.
        const QRect rotated(-area.height() / 2, -area.width() / 2, area.height(), area.width());
        painter->drawText(rotated, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
        painter->restore();
        return;
    }

    // The icon 3 px from the leading edge, the text after it.
    if (!tab->icon.isNull()) {
        const QSize iconSize = tab->iconSize.isValid() ? tab->iconSize : QSize(16, 16);
        const QRect iconRect(area.left() + 3, area.top() + (area.height() - iconSize.height()) / 2, iconSize.width(),
                             iconSize.height());
        tab->icon.paint(painter, iconRect, Qt::AlignCenter,
                        (tab->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(iconRect.right() + 1);
    }
    const QRect textRect = area.adjusted(0, 5, 0, -5);
    if (parsed.sayi > 0) {
        // Red count at the top right, the title below it: neither covers the other.
        const QString badge = QStringLiteral("(%1)").arg(parsed.sayi);
        const TabTextLayout layout = tabTextLayout(textRect, QFontMetrics(painter->font()), parsed.baslik, badge);
        painter->drawText(layout.title, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
        const BadgeColors colors = badgeColors(selected);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.background);
        // The red plate extends 2 px past the badge text on each side.
        painter->drawRoundedRect(QRectF(layout.badge.adjusted(-2, 0, 2, 0)), 4, 4);
        painter->setPen(colors.text);
        painter->drawText(layout.badge, Qt::AlignRight | Qt::AlignTop, badge);
    } else {
        painter->drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
    }
    painter->restore();
}
