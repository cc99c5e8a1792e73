/*
 * A small date dialog opened as a tool window over its parent. The constructor lays out two
 * labelled date pickers and a default "Seç" button, then calls FormCreate so both pickers start at
 * the current date and time from the platform services. A caller wanting one date calls tekTarih
 * before showing it, which hides the second label and picker. "Seç" accepts the dialog, and the
 * caller then reads tarih1 and tarih2, which drop the time part.
 */
#include "account/Ttarihsec.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/Services.h"
#include "session/Guarded.h"

namespace account {

namespace {
// Every picker gets the accessible name "Tarih 1" here; the constructor renames the second one
// afterwards.
QDateTimeEdit* datePicker(const char* name, QWidget* parent) {
    auto* p = new QDateTimeEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    p->setCalendarPopup(true);
    p->setAccessibleName(QStringLiteral("Tarih 1"));
    return p;
}
}  // namespace

Ttarihsec::Ttarihsec(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("tarihsec"));
    setWindowTitle(QString::fromUtf8("Tarih Seç"));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Tarih 1:"), this);
    Label2 = new QLabel(QStringLiteral("Tarih 1:"), this);
    DateTimePicker1 = datePicker("DateTimePicker1", this);
    DateTimePicker2 = datePicker("DateTimePicker2", this);
    DateTimePicker2->setAccessibleName(QStringLiteral("Tarih 2"));
    Label1->setBuddy(DateTimePicker1);
    Label2->setBuddy(DateTimePicker2);
    Button1 = new QPushButton(QString::fromUtf8("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QString::fromUtf8("Seç"));
    // Being the default button, Enter in either picker presses "Seç" and so accepts the dialog.
    Button1->setDefault(true);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(DateTimePicker2, 1, 1);
    grid->addWidget(Button1, 2, 1, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { session::guarded([this] { Button1Click(); }); });
    FormCreate();
}

void Ttarihsec::FormCreate() {
    const QDateTime now = platform::services().now();
    DateTimePicker1->setDateTime(now);
    DateTimePicker2->setDateTime(now);
}

void Ttarihsec::tekTarih() {
    Label2->hide();
    DateTimePicker2->hide();
}

void Ttarihsec::Button1Click() { accept(); }

QDate Ttarihsec::tarih1() const { return DateTimePicker1->date(); }
QDate Ttarihsec::tarih2() const { return DateTimePicker2->date(); }

}  // namespace account
