/*
 * Builds a fixed-height band laid out left to right: a form of five selectable footer values, two
 * read-only note memos that share the spare width, a form of five totals with the general total in
 * bold, and a column of two buttons. DipBilgisiYaz fills the footer values and notes from one
 * record, and toplamlariYaz fills the totals. The band connects neither button itself, so its
 * owner must wire "Kapat" and "Excel Kaydet".
 */
#include "cart/OrderFooterBand.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "records/Records.h"
#include "platform/Text.h"
#include "session/Utilities.h"

namespace cart {

namespace {

// Converts a record's std::string field; fromStdString reads it as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

QString amount(double x, std::string_view mask) {
    // Formats with the mask in the number conventions of the default QLocale at the moment of the
    // call, not a locale kept by the band.
    return QString::fromStdString(data::formatNumber(x, mask, session::numberLocaleOf(QLocale())));
}

}  // namespace

OrderFooterBand::OrderFooterBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("altband"));
    setFixedHeight(138);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);

    auto* info = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    info->setObjectName(QStringLiteral("siparisBilgileri"));
    auto* form = new QFormLayout(info);
    form->setContentsMargins(6, 2, 6, 2);
    form->setVerticalSpacing(1);
    // makeValueLabel receives the caption without its last character, so "Kargo:" passes "Kargo";
    // the value stays selectable by mouse and keyboard for copying.
    auto addInfo = [&](const QString& caption, const char* name) {
        auto* v = new QLabel(info);
        v->setObjectName(QLatin1String(name));
        platform::makeValueLabel(v, caption.chopped(1));  // "&" shows as itself
        v->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        v->setMinimumWidth(150);
        form->addRow(caption, v);
        return v;
    };
    _sipdurun = addInfo(QStringLiteral("Sipariş Durumu:"), "_sipdurun");
    _teslimcinsi = addInfo(QStringLiteral("Teslim Cinsi:"), "_teslimcinsi");
    _kargocinsi = addInfo(QStringLiteral("Kargo Cinsi:"), "_kargocinsi");
    _kargo = addInfo(QStringLiteral("Kargo:"), "_kargo");
    _veren = addInfo(QStringLiteral("Veren:"), "_veren");
    row->addWidget(info, 0);

    auto addMemo = [&](const QString& caption, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(1);
        auto* l = new QLabel(caption, this);
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QLatin1String(name));
        m->setReadOnly(true);
        // The accessible name drops the colon like the value labels, and the buddy links the
        // caption label to its memo.
        m->setAccessibleName(caption.chopped(1));
        l->setBuddy(m);
        box->addWidget(l);
        box->addWidget(m, 1);
        // Both memos take stretch 3 while the group boxes and the button column take 0, so the
        // memos absorb the band's extra width equally.
        row->addLayout(box, 3);
        return m;
    };
    _sizin = addMemo(QStringLiteral("Mesajınız:"), "_sizin");
    _bizim = addMemo(QStringLiteral("Siparişi Alanın Notu:"), "_bizim");

    auto* totals = new QGroupBox(QStringLiteral("Tutar"), this);
    totals->setObjectName(QStringLiteral("tutar"));
    auto* tf = new QFormLayout(totals);
    tf->setContentsMargins(6, 2, 6, 2);
    tf->setVerticalSpacing(1);
    // Totals are right-aligned with a minimum width so the figures line up; bold applies to both
    // the caption and the value.
    auto addTotal = [&](const QString& caption, const char* name, bool bold) {
        auto* c = new QLabel(caption, totals);
        auto* v = new QLabel(totals);
        v->setObjectName(QLatin1String(name));
        platform::makeValueLabel(v, caption.chopped(1));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        if (bold) {
            QFont f = v->font();
            f.setBold(true);
            v->setFont(f);
            c->setFont(f);
        }
        tf->addRow(c, v);
        return v;
    };
    aratoplaml = addTotal(QStringLiteral("Toplam:"), "aratoplaml", false);
    indiriml = addTotal(QStringLiteral("İndirim Toplam:"), "indiriml", false);
    // The caption "Ara Toplam:" goes to the net amount, while "Toplam:" shows the gross sum.
    nettutarl = addTotal(QStringLiteral("Ara Toplam:"), "nettutarl", false);
    vergil = addTotal(QStringLiteral("Vergi:"), "vergil", false);
    geneltoplaml = addTotal(QStringLiteral("Genel Toplam:"), "geneltoplaml", true);
    row->addWidget(totals, 0);

    auto* buttons = new QVBoxLayout;
    auto makeButton = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        b->setMinimumSize(130, 36);
        buttons->addWidget(b);
        return b;
    };
    Button1 = makeButton(QStringLiteral("Kapat"), "Button1");
    Button2 = makeButton(QStringLiteral("Excel Kaydet"), "Button2");
    // The stretch keeps the buttons at the top of their column.
    buttons->addStretch(1);
    row->addLayout(buttons);
}

// Every field is overwritten, so an empty string in the record clears what an earlier order left.
void OrderFooterBand::DipBilgisiYaz(const TSiparisDipAyrinti& dip) {
    _sipdurun->setText(q(dip.Durumu()));
    _teslimcinsi->setText(q(dip.TeslimCinsi()));
    _kargocinsi->setText(q(dip.KargoCinsi()));
    _kargo->setText(q(dip.Kargo()));
    _veren->setText(q(dip.Veren()));
    _sizin->setPlainText(q(dip.SizinMesaj()));
    _bizim->setPlainText(q(dip.BizimMesaj()));
}

// Only the general total uses kTotalFormat; the four others share kAmountFormat.
void OrderFooterBand::toplamlariYaz(const SiparisToplamlari& t) {
    aratoplaml->setText(amount(t.aratoplam, data::kAmountFormat));
    indiriml->setText(amount(t.indirim, data::kAmountFormat));
    vergil->setText(amount(t.vergi, data::kAmountFormat));
    nettutarl->setText(amount(t.nettutar, data::kAmountFormat));
    geneltoplaml->setText(amount(t.geneltoplam, data::kTotalFormat));
}

}  // namespace cart
