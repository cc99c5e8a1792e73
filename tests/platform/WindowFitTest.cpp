/*
 * Checks the window-fitting helpers in two ways. fitToArea is given a fixed work area and a table
 * of wanted sizes, and keepOnScreen is checked on a real dialog that is then shown, against its
 * screen's available geometry. Each case sizes a dialog, moves it to a known spot, fits it, and
 * compares the resulting size and position.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/WindowFit.h"

namespace {

TEST(WindowFit, AWindowLargerThanTheAreaIsShrunkAndCentredOthersStay) {
    // The height of 728 is the limit that every too-tall case is expected to be cut to.
    const QRect area(0, 0, 1366, 728);  // a 1366 x 768 screen less its panel
    const struct {
        const char* name;
        QSize wanted;
        bool fixed;
        QSize expected;
    } cases[] = {
        {"fits", {1350, 652}, false, {1350, 652}},
        {"too wide", {1857, 619}, false, {1366, 619}},
        {"too wide and tall", {1900, 900}, false, {1366, 728}},
        {"fixed size too tall", {368, 900}, true, {368, 728}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog w;
        if (c.fixed) w.setFixedSize(c.wanted);
        else w.resize(c.wanted);
        w.move(40, 30);
        platform::fitToArea(&w, area);
        EXPECT_EQ(w.size(), c.expected);
        // Only a window whose size changed is expected to be placed inside the area and centred
        // horizontally. One that already fits must keep its position of 40,30, so fitting does not
        // move it. For example, "too wide" goes from 1857 to 1366 wide and keeps its height of
        // 619.
        if (c.expected != c.wanted) {
            EXPECT_TRUE(area.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
            EXPECT_EQ(w.geometry().center().x(), area.center().x());
        } else {
            EXPECT_EQ(w.pos(), QPoint(40, 30));
        }
    }
}

TEST(WindowFit, TheButtonsOfAWideWindowAreOnTheScreenWhenShown) {
    QDialog w;
    auto* root = new QVBoxLayout(&w);
    root->addStretch(1);
    // The stretch pushes the button to the right end of the row, so it is the first thing to fall
    // off the screen if the frame is left wider than the available area.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* kapat = new QPushButton(QStringLiteral("Kapat"), &w);
    row->addWidget(kapat);
    root->addLayout(row);
    w.resize(1857, 619);
    // keepOnScreen is applied before show(), and the checks below read the geometry of the shown
    // window.
    platform::keepOnScreen(&w);
    w.show();
    const QRect available = w.screen()->availableGeometry();
    EXPECT_LE(w.frameGeometry().width(), available.width());
    const QRect button(kapat->mapToGlobal(QPoint(0, 0)), kapat->size());
    EXPECT_TRUE(available.contains(button)) << button.x() << " of " << available.width();
}

}  // namespace
