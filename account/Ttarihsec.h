#pragma once
// The small date dialog "Tarih Seç" of the customer picker's reports: one or two dates and "Seç".

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace account {

class Ttarihsec final : public QDialog {
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget* parent = nullptr);

    // Both pickers start at the current date and time.
    void FormCreate();
    // Hides the second label and picker for a one-date question.
    void tekTarih();
    void Button1Click();  // "Seç"

    // The chosen dates as whole days.
    QDate tarih1() const;
    QDate tarih2() const;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QDateTimeEdit* DateTimePicker2 = nullptr;
    QPushButton* Button1 = nullptr;
};

}  // namespace account
