#pragma once
// Small text helpers every window shares: UTF-8 literals, the separators of a Qt locale for the
// mask formatter, and the one upper-casing rule for typed and pasted text.

#include <QLocale>
#include <QString>

#include "data/NumberFormat.h"

namespace platform {

// A UTF-8 literal as Qt text.
inline QString u(const char* text) { return QString::fromUtf8(text); }

// The decimal and group separators of a Qt locale, for data::formatNumber and parseNumber.
data::NumberLocale numberLocaleOf(const QLocale& locale);
// The decimal separator of a locale as one character (the first, should a locale use more).
QChar decimalSeparatorOf(const QLocale& locale);

// Upper case as Turkish writes it (i -> İ, ı -> I), whatever the system's language: the rule for
// every edit that upper-cases what is typed or pasted.
QString upperCase(const QString& text);

}  // namespace platform

class QLabel;

namespace platform {

// A label that shows text from the server or the user: drawn as plain text (never as markup),
// and read by screen readers as its text with `what` (what the value is) as its description.
void makeValueLabel(QLabel* label, const QString& what);

}  // namespace platform
