/*
 * A spin box for whole-number quantities that keeps its text as typed. validate admits ASCII
 * digits, signs and the locale's decimal point, marks in-range whole numbers Acceptable and leaves
 * the rest Intermediate, and focusOutEvent pulls the text into range through adetAraligaCek.
 * stepBy and setValue clamp to kAdetEnAz..kAdetEnCok. An accessibility factory installed on the
 * first construction reports the box to screen readers as a spin box with that range.
 */
#include "catalogue/QuantityBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

#include "catalogue/Pricing.h"

namespace catalogue {

namespace {

// What screen readers learn of the box: a spin box whose value is the whole number typed and
// whose range is the quantity range (the generic spin box reports 0 to 0).
class QuantityBoxAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit QuantityBoxAccessible(QuantityBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}
    // ValueInterface requests are answered with this object, so screen readers reach the value
    // methods below.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override {
        const auto v = tamSayiOku(box()->text());
        return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant();
    }
    // Goes through setValue, so a value outside the range is clamped.
    void setCurrentValue(const QVariant& value) override { box()->setValue(value.toLongLong()); }
    QVariant maximumValue() const override { return kAdetEnCok; }
    QVariant minimumValue() const override { return kAdetEnAz; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QuantityBox* box() const { return static_cast<QuantityBox*>(widget()); }
};

// Matches the class's meta-object name and returns null for anything else, so other widgets keep
// their default interfaces.
QAccessibleInterface* quantityBoxAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("catalogue::QuantityBox"))
        if (auto* box = qobject_cast<QuantityBox*>(object)) return new QuantityBoxAccessible(box);
    return nullptr;
}

}  // namespace

QuantityBox::QuantityBox(QWidget* parent) : QAbstractSpinBox(parent) {
    // The static local runs the installation only once, on the first construction.
    static const bool registered = [] {
        QAccessible::installFactory(quantityBoxAccessible);
        return true;
    }();
    (void)registered;
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(true);
    // A new box starts at 1.
    lineEdit()->setText(QStringLiteral("1"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit changed(); });
}

QString QuantityBox::text() const {
    return lineEdit()->text();
}

void QuantityBox::setText(const QString& text) {
    lineEdit()->setText(text);
}

void QuantityBox::setValue(long long v) {
    setText(QString::number(std::clamp<long long>(v, kAdetEnAz, kAdetEnCok)));
}

QValidator::State QuantityBox::validate(QString& input, int&) const {
    const QChar decimal = QLocale().decimalPoint().at(0);
    for (QChar c : input)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-' && c != decimal) return QValidator::Invalid;
    const auto v = tamSayiOku(input);
    // Text that is empty, a lone sign, not yet a whole number or out of range is Intermediate, so
    // typing can continue.
    return v && *v >= kAdetEnAz && *v <= kAdetEnCok ? QValidator::Acceptable : QValidator::Intermediate;
}

// Nothing is corrected here; out-of-range text is pulled into range in focusOutEvent.
void QuantityBox::fixup(QString&) const {}

void QuantityBox::stepBy(int steps) {
    const auto current = tamSayiOku(text());
    // Unparsable text steps from kAdetEnAz; e.g. one step up from an empty box gives kAdetEnAz +
    // 1, clamped to kAdetEnCok.
    const long long base = current ? std::clamp<long long>(*current, kAdetEnAz, kAdetEnCok) : kAdetEnAz;
    setText(QString::number(std::clamp<long long>(base + steps, kAdetEnAz, kAdetEnCok)));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled QuantityBox::stepEnabled() const {
    const auto v = tamSayiOku(text());
    // With unparsable text both arrows stay enabled, since stepBy can still produce a value.
    if (!v) return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (*v < kAdetEnCok) e |= StepUpEnabled;
    if (*v > kAdetEnAz) e |= StepDownEnabled;
    return e;
}

void QuantityBox::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are consumed and only emit enterPressed, so the base class never handles
    // them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void QuantityBox::focusOutEvent(QFocusEvent* event) {
    // The text is pulled into range before the base focus-out handling runs, and written back only
    // when it changed.
    const QString pulled = adetAraligaCek(text());
    if (pulled != text()) setText(pulled);
    QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace catalogue
