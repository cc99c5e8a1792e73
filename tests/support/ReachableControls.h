#pragma once
// What a keyboard and screen-reader user needs of a window: every control the keyboard reaches
// says what it is (value labels are read by their text and say what they are in their
// description), and the window fits a 1366×768 screen.

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace testing_support {

inline void expectReachableControlsNamed(QWidget& window) {
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // a list box's own parts
        const bool named = !w->accessibleName().isEmpty() ||
                           (qobject_cast<QLabel*>(w) && !w->accessibleDescription().isEmpty());
        EXPECT_TRUE(named) << window.objectName().toStdString() << ": " << w->metaObject()->className() << " "
                           << w->objectName().toStdString();
    }
}

// A label showing a value says both: a screen reader reads the value (its text, not empty) as
// its name and what it is (`what`) as its description.
inline void expectValueRead(QLabel* label, const QString& what) {
    ASSERT_NE(label, nullptr) << what.toStdString();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(a, nullptr) << what.toStdString();
    EXPECT_FALSE(label->text().isEmpty()) << what.toStdString();
    EXPECT_EQ(a->text(QAccessible::Name), label->text()) << what.toStdString();
    EXPECT_EQ(a->text(QAccessible::Description), what);
}

inline void expectFitsTheSmallScreen(const QWidget& window) {
    EXPECT_LE(window.width(), 1366) << window.objectName().toStdString();
    EXPECT_LE(window.height(), 768) << window.objectName().toStdString();
}

}  // namespace testing_support
