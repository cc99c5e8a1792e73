#pragma once
// "Bakiye Değiştir": shows one balance line and asks for its new outstanding quantity (1 to 1000).

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace cart {

class Tbakiyedegistir final : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget* owner);

    // Enter in the quantity field: consumed; confirms when the value is above 0.
    bool adetKeyDown(int key);
    void Button1Click();  // "Değiştir"
    void Button2Click();  // "Vazgeç"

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
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace cart
