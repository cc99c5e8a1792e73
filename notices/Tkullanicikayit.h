#pragma once
// "Şifre Değiştirme İsteği": a request to change the user name and password, sent with the
// firm's details, which the window pre-fills from the server. Everything runs on the
// user-interface thread; the window stays open after a send.

#include <QDialog>
#include <memory>

#include "records/Records.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace remote {
class Connection;
}

namespace notices {

class Tkullanicikayit final : public QDialog {
    Q_OBJECT
public:
    // Ac: own copies of the connection and the session record, the pre-filled fields.
    Tkullanicikayit(QWidget* owner, const remote::Connection& connection, const TSonucBilgisi& bilgi);
    ~Tkullanicikayit() override;

    void FirmaBilgisiDoldur();
    bool AlanlariDenetle();
    void SifreIstegiGonder();
    void Button2Click();  // "Gönder"
    void Button1Click();  // "Kapat"

    QLabel* lblid = nullptr;
    QLineEdit* firmaadi = nullptr;
    QLineEdit* adres1 = nullptr;
    QLineEdit* adres2 = nullptr;
    QLineEdit* ilce = nullptr;
    QLineEdit* sehir = nullptr;
    QLineEdit* telefon = nullptr;
    QLineEdit* fax = nullptr;
    QLineEdit* vd = nullptr;
    QLineEdit* vn = nullptr;
    QLineEdit* yetkili = nullptr;
    QLineEdit* kullaniciadi = nullptr;
    QLineEdit* sifre = nullptr;
    QLineEdit* mail = nullptr;
    QLineEdit* kargoambar = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void build();
    QString idsi() const;

    std::unique_ptr<remote::Connection> con;
    TSonucBilgisi Bilgim;
};

}  // namespace notices
