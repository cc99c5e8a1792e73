#pragma once
// "Bakiye Değiştir": shows one balance line and asks for its new outstanding quantity (1 to 1000).

#include "cart/ChangeDialog.h"

class QLabel;
class QSpinBox;

namespace cart {

class Tbakiyedegistir final : public ChangeDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner);

    // Enter in the quantity field: consumed; confirms when the value is above 0.
    bool adetKeyDown(int key);

    QLabel* barkod = nullptr;
    QLabel* adi = nullptr;
    QLabel* finishkod = nullptr;
    QLabel* marka = nullptr;
    QLabel* model = nullptr;
    QLabel* alinansiparis = nullptr;
    QLabel* teslimedilen = nullptr;
    QLabel* elimizdeCaption = nullptr;
    QLabel* elimizde = nullptr;
    QLabel* eskibakiye = nullptr;
    QSpinBox* adet = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace cart
