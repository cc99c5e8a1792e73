#pragma once
// What the windows that send a form to the firm share: "Gönder" (Button2) on the left and
// "Kapat" (Button1) on the right of the bottom row, the warning at a field left empty, and the
// computer ID the form goes out with.

#include <QString>
#include <functional>

#include "records/Records.h"

class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace notices {

// Adds the row to `root`; a click runs its handler guarded (no exception leaves it).
void gonderKapatEkle(QDialog* form, QVBoxLayout* root, QPushButton*& gonder, QPushButton*& kapat,
                     std::function<void()> onGonder, std::function<void()> onKapat);

// Selects the field's text, focuses it and shows `text` as a warning.
void alanUyarisi(QWidget* field, const QString& text);

// The session record's computer ID, or this computer's when the record has none.
QString bilgisayarIdsi(const TSonucBilgisi& bilgi);

}  // namespace notices
