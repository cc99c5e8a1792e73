/*
 * Implements AmountBox, a right-aligned line edit for two-decimal amounts that starts read-only.
 * value() trims the text, parses it in the user's locale and rounds it; setValue rounds and shows
 * 0 as an empty box. Leaving an editable box rewrites its text through both.
 */
#include "catalogue/AmountBox.h"

#include <QRegularExpressionValidator>

#include "catalogue/Pricing.h"
#include "data/NumberFormat.h"
#include "platform/Text.h"

namespace catalogue {

AmountBox::AmountBox(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setReadOnly(true);
    // Typing is limited to an optional sign followed by digits, dots and commas.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9.,]*")), this));
}

double AmountBox::value() const {
    QString t = text().trimmed();
    // A decimal separator typed last ("12,") still reads as the number before it.
    if (t.endsWith(QLocale().decimalPoint())) t.chop(QLocale().decimalPoint().size());
    if (t.isEmpty()) return 0;
    double v = 0;
    // Unparseable text reads as 0; a parsed value is rounded, so 1.006 comes back as 1.01.
    if (!data::parseNumber(t.toStdString(), platform::numberLocaleOf(QLocale()), v)) return 0;
    return data::roundTwo(v);
}

void AmountBox::setValue(double v) {
    const double rounded = data::roundTwo(v);
    // An amount that rounds to zero, such as 0.004, clears the box.
    if (rounded == 0)
        setText(QString());
    else
        setText(QString::fromStdString(data::formatNumber(rounded, data::kAmountFormat, platform::numberLocaleOf(QLocale()))));
}

void AmountBox::setEditable(bool editable) {
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
}

void AmountBox::focusOutEvent(QFocusEvent* event) {
    // A read-only box keeps its text as it is when it loses focus.
    if (!isReadOnly()) setValue(value());
    QLineEdit::focusOutEvent(event);
}

}  // namespace catalogue
