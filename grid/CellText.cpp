/*
 * Converts table cells to grid text and day counts to date-times around the 1899-12-30 epoch.
 * cellText handles null, string, blob and boolean cells first and reads the rest as numbers.
 * DateTime fields show as dates, a field's display format goes through formatNumber, int64 cells
 * show without grouping, and anything else goes to plainNumberText. numberText applies the same
 * number rules to a bare value and mask.
 */
#include "grid/CellText.h"

#include <cmath>

namespace grid {

namespace {
const QDate kEpoch(1899, 12, 30);
}

QDateTime dateTimeFromDays(double days) {
    // floor keeps the fraction positive for negative days: -0.25 gives whole -1 and fraction 0.75,
    // which is 1899-12-29 18:00.
    const double whole = std::floor(days);
    const double fraction = days - whole;
    const QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    // The fraction is rounded to the nearest millisecond; addMSecs carries a result of a full day
    // into the next date.
    const int msecs = static_cast<int>(std::llround(fraction * 86400000.0));
    return QDateTime(date, QTime(0, 0)).addMSecs(msecs);
}

double daysFromDateTime(const QDateTime& dt) {
    const qint64 days = kEpoch.daysTo(dt.date());
    const double fraction = QTime(0, 0).msecsTo(dt.time()) / 86400000.0;
    return static_cast<double>(days) + fraction;
}

QString plainNumberText(double value, const QLocale& locale) {
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Whole numbers below 1e15 print as integers with no exponent; others use up to 15 significant
    // digits, which may take exponent form.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return l.toString(static_cast<qlonglong>(value));
    return l.toString(value, 'g', 15);
}

bool isNumericField(const data::Field& field) {
    return field.type == data::FieldType::Integer || field.type == data::FieldType::LargeInt ||
           field.type == data::FieldType::Float;
}

QString numberText(double value, const std::string& mask, bool integral, const CellTextContext& ctx) {
    if (!mask.empty()) return QString::fromStdString(data::formatNumber(value, mask, ctx.numbers));
    // This keeps whatever number options ctx.locale has, grouping included, unlike
    // plainNumberText, which turns grouping off.
    if (integral) return ctx.locale.toString(static_cast<qlonglong>(std::llround(value)));
    return plainNumberText(value, ctx.locale);
}

QString cellText(const data::Cell& cell, const data::Field& field, const CellTextContext& ctx) {
    if (data::cellIsNull(cell)) return {};
    if (const auto* s = std::get_if<std::string>(&cell)) return QString::fromStdString(*s);
    // Blob cells show as empty text.
    if (std::holds_alternative<wire::Blob>(cell)) return {};
    if (const auto* b = std::get_if<bool>(&cell)) return *b ? QStringLiteral("True") : QStringLiteral("False");
    const double v = data::cellToFloat(cell);
    if (field.type == data::FieldType::DateTime) {
        const QDateTime dt = dateTimeFromDays(v);
        QString text = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        // The time is added only when it is not midnight.
        if (dt.time() != QTime(0, 0)) text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    // A display format wins over the integer handling below.
    if (!field.displayFormat.empty()) return QString::fromStdString(data::formatNumber(v, field.displayFormat, ctx.numbers));
    if (std::holds_alternative<std::int64_t>(cell)) {
        QLocale l = ctx.locale;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(static_cast<qlonglong>(std::get<std::int64_t>(cell)));
    }
    return plainNumberText(v, ctx.locale);
}

}  // namespace grid
