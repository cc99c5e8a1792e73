#pragma once
// "Fiyat Değiştir": a balance line's unit price and first discount rate, with the net price and
// the VAT-inclusive price (at the line's own rate) recomputed after every key release.

#include <QLineEdit>

#include "cart/ChangeDialog.h"
#include "data/Vat.h"

class QLabel;

namespace cart {

// A money field shown with ",0.00 TL;-,0.00 TL" in the user's locale, also while it is edited.
// A text that cannot be read counts as 0; values above the upper bound read as the bound.
class MoneyEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    void setValue(double v);
    double value() const;
    void setMaximum(double m) { maximum_ = m; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    double maximum_ = 1e12;
};

class Tfiyatdegistir final : public ChangeDialog {
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget* owner);

    void NetHesapla();

    // The line's VAT rate in percent, set by the opener.
    double kdvOrani = data::kVarsayilanKdvOrani;

    MoneyEdit* _fiyat = nullptr;
    MoneyEdit* _iskonto = nullptr;
    QLabel* LBLNET = nullptr;
    QLabel* LABELKDV = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace cart
