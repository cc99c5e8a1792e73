/*
 * Gives the change dialogs a tool-window base whose bottom row holds a right-aligned accepting
 * button and a rejecting button, wired to accept() and reject().
 */
#include "cart/ChangeDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace cart {

ChangeDialog::ChangeDialog(QWidget* owner) : QDialog(owner, Qt::Tool) {}

void ChangeDialog::addButtons(QVBoxLayout* root) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Değiştir"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Değiştir"));
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(QStringLiteral("Vazgeç"));
    // Auto-default is off so neither button becomes the dialog's default just by taking focus;
    // both get the same minimum size.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumSize(110, 34);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &ChangeDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &ChangeDialog::Button2Click);
}

void ChangeDialog::Button1Click() { accept(); }
void ChangeDialog::Button2Click() { reject(); }

}  // namespace cart
