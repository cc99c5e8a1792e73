#pragma once
// "Mail Gönder": a free message with a subject, sent with the customer's registered details.
// Sends on a worker over the window's own connection copy; the window stays open.

#include <QDialog>
#include <memory>

#include "records/Records.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMobilCariBilgisi;

namespace remote {
class Connection;
}

namespace notices {

class Tmailform final : public QDialog {
    Q_OBJECT
public:
    // Ac: the window's own copies of the connection and the session record.
    Tmailform(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi);
    ~Tmailform() override;

    void Button2Click();  // "Gönder"
    void Button1Click();  // "Kapat"
    bool MailDenetle();
    // Sends on the open-able connection; true when the sending failed. Any thread.
    static bool MailGonder(remote::Connection& con, const QString& idsi, const QString& baslik,
                           const QStringList& satirlar);
    bool sending() const { return sending_; }

    QLineEdit* baslik = nullptr;
    QPlainTextEdit* konu = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

signals:
    // A send has finished and its message was shown.
    void sendFinished(bool failed);

public:
    void reject() override;

private:
    std::shared_ptr<remote::Connection> con;
    TSonucBilgisi Bilgim;
    bool sending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace notices
