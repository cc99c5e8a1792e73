/*
 * Builds the balance-change dialog: two framed panels of caption and value labels that describe
 * one balance line, then a spin box for the new quantity, then the buttons ChangeDialog adds. An
 * event filter on the spin box turns Return and Enter into a confirmation through Button1Click;
 * every other key reaches the spin box as usual.
 */
#include "cart/Tbakiyedegistir.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Text.h"

namespace cart {

Tbakiyedegistir::Tbakiyedegistir(QWidget* owner) : ChangeDialog(owner) {
    setObjectName(QStringLiteral("bakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    setFixedSize(545, 320);
    auto* root = new QVBoxLayout(this);

    // Each panel is a styled frame with its own form layout, and both are returned as a pair so
    // the rows can be added to the right form.
    auto makePanel = [this] {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::StyledPanel);
        auto* form = new QFormLayout(f);
        form->setVerticalSpacing(3);
        return std::make_pair(f, form);
    };
    auto addValue = [this](QFormLayout* form, QWidget* panel, const QString& caption, const char* name) {
        auto* v = new QLabel(panel);
        v->setObjectName(QLatin1String(name));
        // The value label's accessible name is its caption without the last character, so
        // "Barkod:" becomes "Barkod".
        platform::makeValueLabel(v, caption.chopped(1));
        // Keyboard and mouse selection let the user copy the shown values.
        v->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        auto* c = new QLabel(caption, panel);
        form->addRow(c, v);
        return std::make_pair(c, v);
    };
    auto [top, topForm] = makePanel();
    barkod = addValue(topForm, top, QStringLiteral("Barkod:"), "barkod").second;
    adi = addValue(topForm, top, QStringLiteral("Açıklama:"), "adi").second;
    finishkod = addValue(topForm, top, QStringLiteral("Finish Kod:"), "finishkod").second;
    marka = addValue(topForm, top, QStringLiteral("Marka:"), "marka").second;
    model = addValue(topForm, top, QStringLiteral("Model:"), "model").second;
    root->addWidget(top);

    auto [middle, midForm] = makePanel();
    alinansiparis = addValue(midForm, middle, QStringLiteral("Alınan sipariş:"), "alinansiparis").second;
    teslimedilen = addValue(midForm, middle, QStringLiteral("Teslim Edilen:"), "teslimedilen").second;
    // Only for Elimizde are both the caption label and the value label kept as members.
    std::tie(elimizdeCaption, elimizde) = addValue(midForm, middle, QStringLiteral("Elimizde:"), "elimizde");
    eskibakiye = addValue(midForm, middle, QStringLiteral("Eski bakiye:"), "eskibakiye").second;
    adet = new QSpinBox(middle);
    adet->setObjectName(QStringLiteral("adet"));
    adet->setAccessibleName(QStringLiteral("Yeni bakiye"));
    // The quantity starts at 1, the lower end of the 1 to 1000 range.
    adet->setRange(1, 1000);
    adet->setValue(1);
    QFont big = adet->font();
    big.setPixelSize(20);
    adet->setFont(big);
    adet->setStyleSheet(QStringLiteral("QSpinBox { background: #FFFFE8; }"));
    adet->setMinimumWidth(140);
    adet->installEventFilter(this);
    midForm->addRow(QStringLiteral("Yeni bakiye:"), adet);
    root->addWidget(middle, 1);

    addButtons(root);
    // Focus is set last, after the buttons exist, so the dialog opens ready for typing a quantity.
    adet->setFocus();
}

bool Tbakiyedegistir::adetKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // interpretText commits text that is typed but not yet committed before value is read; typing
    // 25 and pressing Enter at once gives 25 and not the previous value.
    adet->interpretText();
    if (adet->value() > 0) Button1Click();
    // Return and Enter are always consumed, even when nothing is confirmed, so the key never
    // reaches the spin box or the dialog.
    return true;
}

bool Tbakiyedegistir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == adet && event->type() == QEvent::KeyPress)
        return adetKeyDown(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

}  // namespace cart
