#include "platform/Text.h"

namespace platform {

data::NumberLocale numberLocaleOf(const QLocale& locale) {
    data::NumberLocale n;
    n.decimalSeparator = locale.decimalPoint().toStdString();
    n.groupSeparator = locale.groupSeparator().toStdString();
    return n;
}

QChar decimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

QString upperCase(const QString& text) {
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toUpper(text);
}

}  // namespace platform

#include <QLabel>

namespace platform {

void makeValueLabel(QLabel* label, const QString& what) {
    label->setTextFormat(Qt::PlainText);
    // Without a fixed accessible name the label's current text is what a screen reader reads.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(what);
}

}  // namespace platform
