#pragma once
// What the balance and price dialogs share: a tool window whose content ends in a row of
// "Değiştir" (accepts) and "Vazgeç" (rejects) on the right.

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace cart {

class ChangeDialog : public QDialog {
    Q_OBJECT
public:
    void Button1Click();  // "Değiştir"
    void Button2Click();  // "Vazgeç"

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    explicit ChangeDialog(QWidget* owner);
    // Adds the button row at the bottom of `root`.
    void addButtons(QVBoxLayout* root);
};

}  // namespace cart
