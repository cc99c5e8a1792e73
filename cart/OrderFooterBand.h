#pragma once
// The bottom band of the order detail and balances windows: the order's footer ("Sipariş
// Bilgileri" and the two notes), the five totals ("Tutar") and the buttons "Kapat" and
// "Excel Kaydet".

#include <QWidget>

#include "cart/OrderLines.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSiparisDipAyrinti;

namespace cart {

class OrderFooterBand final : public QWidget {
    Q_OBJECT
public:
    explicit OrderFooterBand(QWidget* parent);

    // Writes the footer record into the labels and memos, replacing what they showed.
    void DipBilgisiYaz(const TSiparisDipAyrinti& dip);
    // The totals: amounts with "#,###,##0.00", the general total with "#,###,##00.00", in the
    // user's locale.
    void toplamlariYaz(const SiparisToplamlari& t);

    QLabel* _sipdurun = nullptr;
    QLabel* _teslimcinsi = nullptr;
    QLabel* _kargocinsi = nullptr;
    QLabel* _kargo = nullptr;
    QLabel* _veren = nullptr;
    QPlainTextEdit* _sizin = nullptr;
    QPlainTextEdit* _bizim = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
    QPushButton* Button1 = nullptr;  // "Kapat"
    QPushButton* Button2 = nullptr;  // "Excel Kaydet"
};

}  // namespace cart
