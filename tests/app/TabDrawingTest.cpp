#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTabBar>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/PageControl.h"
#include "app/TabDrawing.h"

namespace {

TEST(TabCaption, SplitsCountAndTitle) {
    const struct {
        const char* caption;
        int count;
        const char* title;
    } cases[] = {
        {"3=Sepet", 3, "Sepet"},
        {"0=Sepet", 0, "Sepet"},
        {"Sepet", 0, "Sepet"},
        {"12=Yeni Stoklar", 12, "Yeni Stoklar"},
        {"5=a=b", 5, "a=b"},         // only the first "=" splits
        {"=Duyurular", 0, "Duyurular"},
        {"x=Duyurular", 0, "Duyurular"},  // a count that is no number counts as 0
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const TSonuc r = parseTabCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(r.sayi, c.count) << c.caption;
        EXPECT_EQ(r.baslik, QString::fromUtf8(c.title)) << c.caption;
    }
}

TEST(TabCaption, TitleCutAt100Characters) {
    const QString longTitle = QString(100, QLatin1Char('A')) + QStringLiteral("BCD");
    const TSonuc r = parseTabCaption(QStringLiteral("7=") + longTitle);
    EXPECT_EQ(r.sayi, 7);
    EXPECT_EQ(r.baslik, QString(100, QLatin1Char('A')));
    EXPECT_EQ(parseTabCaption(tabCaption(4, QStringLiteral("Sepet"))).sayi, 4);
}

// The badge's figures; the tabs' own reds carry green and blue, the plate is light.
bool isBadgeRed(const QColor& c) {
    const QColor text = TabBadgeStyle::badgeColors(false).text;
    return std::abs(c.red() - text.red()) <= 16 && c.green() <= 8 && c.blue() <= 8;
}

// Renders a tab bar with one tab and counts pure badge-red pixels in its top right quarter.
int redPixelsOfTab(const QString& caption, QTabBar::Shape shape = QTabBar::RoundedNorth) {
    PageControl pages(QSize(120, 45));
    pages.setTabPosition(shape == QTabBar::RoundedWest ? QTabWidget::West : QTabWidget::North);
    pages.addTab(new QWidget, caption);
    pages.addTab(new QWidget, QStringLiteral("Diğer"));
    pages.resize(400, 200);
    pages.show();
    QTabBar* bar = pages.tabBar();
    const QRect tab = bar->tabRect(0);
    QImage image(bar->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    bar->render(&image);
    int red = 0;
    for (int y = tab.top(); y <= tab.bottom(); ++y)
        for (int x = tab.left(); x <= tab.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (isBadgeRed(c)) ++red;
        }
    return red;
}

TEST(TabBadge, RedCountOnlyForPositiveCounts) {
    EXPECT_GT(redPixelsOfTab(QStringLiteral("3=Sepet")), 10);
    EXPECT_EQ(redPixelsOfTab(QStringLiteral("0=Sepet")), 0);
    EXPECT_EQ(redPixelsOfTab(QStringLiteral("Sepet")), 0);
    // Side tabs draw the title only.
    EXPECT_EQ(redPixelsOfTab(QStringLiteral("3=Sepet"), QTabBar::RoundedWest), 0);
}

TEST(TabBadge, ContrastRatio) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {QColor(119, 119, 119), Qt::white, 4.48},  // the usual grey that just misses 4.5
        {QColor(255, 0, 0), QColor(112, 16, 22), 2.96},  // pure red on the dark red tab
        {QColor(168, 22, 30), QColor(168, 22, 30), 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " " << c.b.name().toStdString();
        EXPECT_DOUBLE_EQ(contrastRatio(c.a, c.b), contrastRatio(c.b, c.a));
    }
}

TEST(TabBadge, TheCountReadsOnTheSelectedTabAndOnTheOthers) {
    // The main window's red tabs, as the program styles them: the badge as drawn is measured,
    // its figures against what surrounds them inside the badge.
    PageControl pages(QSize(120, 45));
    pages.addTab(new QWidget, QStringLiteral("3=Sepet"));
    pages.addTab(new QWidget, QStringLiteral("8=Bakiyeler"));
    pages.resize(400, 200);
    pages.show();
    QTabBar* bar = pages.tabBar();
    ASSERT_EQ(bar->currentIndex(), 0);
    QImage image(bar->size(), QImage::Format_RGB32);
    bar->render(&image);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "selected" : "not selected");
        const TabBadgeStyle::BadgeColors colors = TabBadgeStyle::badgeColors(index == 0);
        EXPECT_GE(contrastRatio(colors.text, colors.background), kMinimumTextContrast);
        const QRect tab = bar->tabRect(index);
        QRect box;
        for (int y = tab.top(); y <= tab.bottom(); ++y)
            for (int x = tab.left(); x <= tab.right(); ++x)
                if (isBadgeRed(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isNull());
        // The commonest colour inside the figures' box is what they are read against.
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y)];
        const auto ground = std::max_element(counts.begin(), counts.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_GE(contrastRatio(colors.text, QColor::fromRgb(ground->first)), kMinimumTextContrast)
            << QColor::fromRgb(ground->first).name().toStdString();
    }
}

TEST(TabBadge, BadgeSitsAtTheTopRight) {
    PageControl pages(QSize(120, 45));
    pages.addTab(new QWidget, QStringLiteral("9=Sepet"));
    pages.resize(300, 150);
    pages.show();
    QTabBar* bar = pages.tabBar();
    const QRect tab = bar->tabRect(0);
    QImage image(bar->size(), QImage::Format_RGB32);
    bar->render(&image);
    QRect box;
    for (int y = tab.top(); y <= tab.bottom(); ++y)
        for (int x = tab.left(); x <= tab.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (isBadgeRed(c)) box |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(box.isNull());
    EXPECT_GT(box.left(), tab.center().x());
    EXPECT_LT(box.bottom(), tab.center().y());
}

TEST(TabBadge, TheCountNeverCoversTheTitle) {
    // The main window's tabs: 120 x 45 with a 24 px picture, the text area after it.
    const QRect textRect(28, 5, 92, 35);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    const QFontMetrics fm(font);
    for (const char* caption : {"500=Stok Listesi", "12=Önceki Siparişler", "3=Sepet", "99999=Duyurular"}) {
        SCOPED_TRACE(caption);
        const TSonuc parsed = parseTabCaption(QString::fromUtf8(caption));
        const TabTextLayout l = tabTextLayout(textRect, fm, parsed.baslik, QStringLiteral("(%1)").arg(parsed.sayi));
        const QRect titleInk = fm.boundingRect(l.title, Qt::AlignCenter | Qt::TextWordWrap, parsed.baslik);
        EXPECT_FALSE(titleInk.intersects(l.badge));
        EXPECT_TRUE(l.title.contains(titleInk)) << titleInk.width() << "x" << titleInk.height();
        EXPECT_EQ(l.badge.right(), textRect.right() - 2);  // right-aligned at the top
    }
}

TEST(TabBadge, TitleTextIsDrawnWithoutTheCount) {
    // The same title with and without a zero count draws the same pixels.
    auto render = [](const QString& caption) {
        PageControl pages(QSize(120, 45));
        pages.addTab(new QWidget, caption);
        pages.resize(300, 150);
        pages.show();
        QImage image(pages.tabBar()->size(), QImage::Format_RGB32);
        pages.tabBar()->render(&image);
        return image.copy(pages.tabBar()->tabRect(0));
    };
    EXPECT_EQ(render(QStringLiteral("0=Sepet")), render(QStringLiteral("Sepet")));
    EXPECT_NE(render(QStringLiteral("Sepet")), render(QStringLiteral("Kasa")));
}

}  // namespace

namespace {

TEST(AppStyle, QtsOwnDialogsSpeakTurkishAndTheWindowsFontsHaveCloseStandIns) {
    // Installed by the visual style at start (the test main applies it as the program does).
    for (const auto& [context, text] : {std::pair{"QFileDialog", "Save As"}, std::pair{"QFileDialog", "Look in:"},
                                        std::pair{"QPlatformTheme", "Cancel"}, std::pair{"QPlatformTheme", "Save"}}) {
        const QString translated = QCoreApplication::translate(context, text);
        EXPECT_FALSE(translated.isEmpty()) << text;
        EXPECT_NE(translated, QString::fromLatin1(text)) << text;
    }
    for (const char* family : {"Arial", "Tahoma"}) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(13);
        EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans")) << family;
    }
}

}  // namespace
