/*
 * Shared building blocks for the windows that send a form: the bottom button row with its guarded
 * handlers, the warning shown at a field and the computer ID fallback. Each function stands alone;
 * gonderKapatEkle needs a form and a root layout that already exist.
 */
#include "notices/SendForm.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Text.h"
#include "session/Guarded.h"
#include "session/Utilities.h"

namespace notices {

using platform::u;

void gonderKapatEkle(QDialog* form, QVBoxLayout* root, QPushButton*& gonder, QPushButton*& kapat,
                     std::function<void()> onGonder, std::function<void()> onKapat) {
    auto* buttons = new QHBoxLayout;
    gonder = new QPushButton(u("Gönder"), form);
    gonder->setObjectName(QStringLiteral("Button2"));
    gonder->setAccessibleName(u("Gönder"));
    // Without auto-default, pressing Enter in the form's fields clicks neither button.
    gonder->setAutoDefault(false);
    kapat = new QPushButton(u("Kapat"), form);
    kapat->setObjectName(QStringLiteral("Button1"));
    kapat->setAccessibleName(u("Kapat"));
    kapat->setAutoDefault(false);
    buttons->addWidget(gonder);
    buttons->addStretch(1);
    buttons->addWidget(kapat);
    root->addLayout(buttons);
    // Each handler is moved into its lambda; the form as context ends the connection when the form
    // is destroyed.
    QObject::connect(gonder, &QPushButton::clicked, form, [f = std::move(onGonder)] { session::guarded(f); });
    QObject::connect(kapat, &QPushButton::clicked, form, [f = std::move(onKapat)] { session::guarded(f); });
}

void alanUyarisi(QWidget* field, const QString& text) {
    // qobject_cast yields null for other widget types, so only line and plain-text edits get their
    // text selected, while any field gets the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) memo->selectAll();
    field->setFocus();
    session::MesajGoster(text, session::MsgKind::Warning, platform::kOk, session::MsgButton::OK);
}

QString bilgisayarIdsi(const TSonucBilgisi& bilgi) {
    const QString id = QString::fromStdString(bilgi.BILGISAYARID());
    // An empty ID in the record falls back to BilgisayarIdBul.
    return id.isEmpty() ? session::BilgisayarIdBul() : id;
}

}  // namespace notices
