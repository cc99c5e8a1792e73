/*
 * Defines MoneyEdit, a line edit that reads and writes an amount in a locale-aware TL money
 * format, and the price-change dialog built from two of them. The dialog filters key releases on
 * both edits and recomputes the net and VAT-inclusive prices into two labels through netHesapla,
 * using kdvOrani as set by the opener after construction. After acceptance the opener reads _fiyat
 * and _iskonto back with value().
 */
#include "cart/Tfiyatdegistir.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "cart/OrderLines.h"
#include "platform/Text.h"
#include "session/Utilities.h"

namespace cart {

namespace {
constexpr std::string_view kMoneyFormat = ",0.00 TL;-,0.00 TL";

QString format(double v, std::string_view mask) {
    return QString::fromStdString(data::formatNumber(v, mask, session::numberLocaleOf(QLocale())));
}
}  // namespace

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

// Values above the maximum are cut to it before formatting; with a maximum of 100, setValue(150)
// shows 100 in the TL mask.
void MoneyEdit::setValue(double v) { setText(format(std::min(v, maximum_), kMoneyFormat)); }

double MoneyEdit::value() const {
    QString t = text().trimmed();
    // The TL suffix that setValue writes is stripped, in any letter case, before parsing. Empty or
    // unparseable text reads as 0.
    if (t.endsWith(QLatin1String("TL"), Qt::CaseInsensitive)) t.chop(2);
    t = t.trimmed();
    double v = 0;
    if (t.isEmpty() || !data::parseNumber(t.toStdString(), session::numberLocaleOf(QLocale()), v)) return 0;
    return std::min(v, maximum_);
}

// On leaving, the text is parsed and rewritten: unreadable text becomes 0 in the money format and
// an overlarge value becomes the maximum.
void MoneyEdit::focusOutEvent(QFocusEvent* event) {
    setValue(value());
    QLineEdit::focusOutEvent(event);
}

Tfiyatdegistir::Tfiyatdegistir(QWidget* owner) : ChangeDialog(owner) {
    setObjectName(QStringLiteral("fiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    resize(432, 246);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(20);
    int row = 0;
    // Puts a bold caption and its buddy in the next grid row; row grows by one per call, so the
    // call order below fixes the row order.
    auto caption = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setFont(bold);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        grid->addWidget(buddy, row, 1);
        ++row;
    };
    _fiyat = new MoneyEdit(this);
    _fiyat->setObjectName(QStringLiteral("_fiyat"));
    _fiyat->setAccessibleName(QStringLiteral("Fiyat"));
    _iskonto = new MoneyEdit(this);
    _iskonto->setObjectName(QStringLiteral("_iskonto"));
    _iskonto->setAccessibleName(QStringLiteral("İndirim Oranı %"));
    // The discount rate is capped at 100; the price keeps the default upper bound.
    _iskonto->setMaximum(100);
    for (MoneyEdit* e : {_fiyat, _iskonto}) {
        e->setFont(bold);
        // The dialog filters both edits so that eventFilter can recompute on each key release.
        e->installEventFilter(this);
    }
    auto result = [&](const char* name, const QString& accessible) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        platform::makeValueLabel(l, accessible);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(bold);
        return l;
    };
    LBLNET = result("LBLNET", QStringLiteral("Net Fiyat"));
    LABELKDV = result("LABELKDV", QStringLiteral("KDV Dahil Fiyat"));
    caption(QStringLiteral("Fiyat:"), _fiyat);
    caption(QStringLiteral("İndirim Oranı %:"), _iskonto);
    caption(QStringLiteral("Net Fiyat:"), LBLNET);
    caption(QStringLiteral("KDV Dahil Fiyat:"), LABELKDV);
    root->addLayout(grid);
    root->addStretch(1);

    addButtons(root);
}

bool Tfiyatdegistir::eventFilter(QObject* watched, QEvent* event) {
    // Runs on each key release in either edit, after the keystroke has changed the text; the event
    // is not consumed.
    if ((watched == _fiyat || watched == _iskonto) && event->type() == QEvent::KeyRelease) NetHesapla();
    return QDialog::eventFilter(watched, event);
}

// Nothing calls this from the constructor, so both labels stay empty until the first key release.
void Tfiyatdegistir::NetHesapla() {
    const NetFiyat n = netHesapla(_fiyat->value(), _iskonto->value(), kdvOrani);
    LBLNET->setText(format(n.net, data::kTotalFormat));
    LABELKDV->setText(format(n.kdvDahil, data::kTotalFormat));
}

}  // namespace cart
