/*
 * Builds the invoice detail dialog: header labels and totals from two server tables, and a grid of
 * invoice lines with count and quantity footers. Yukle fills fatura and alt in one server call.
 * EnIyile then formats the numbers, best-fits and records the column widths, fills the labels,
 * sizes the dialog to the screen and stretches the columns. stretchColumns runs again on every
 * resize, always starting from the recorded fitted widths. FaturaAc ties these together and shows
 * the dialog modally.
 */
#include "account/Tayrinti_fatura.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "account/DetailWindow.h"
#include "data/NumberFormat.h"
#include "grid/CellText.h"
#include "grid/DataGrid.h"
#include "platform/Text.h"
#include "records/Records.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/ModalRunner.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"

namespace account {

using session::guarded;

// Columns marked false are hidden but offered, so the user can bring them into view; none is left
// out of the grid.
QVector<grid::GridColumn> faturaKolonlari() {
    struct Def {
        const char* field;
        const char* caption;
        bool shown;
    };
    const Def defs[] = {
        {"OEMNO", "Oem No", true},
        {"STOKADI", "Açıklama", true},
        {"FINISHKOD", "Finish Kod", true},
        {"MARKA", "Marka", true},
        {"MODEL", "Model", true},
        {"ANAGRUP", "Ana Grup", true},
        {"OZELKOD", "Özel Kod", false},
        {"BIRIM", "Birim", true},
        {"BARKOD", "Barkod", false},
        {"STOKHAR_HAREKETTARIHI", "Tarih", false},
        {"STOKHAR_HAREKETTIPI2", "Türü", false},
        {"EVRAKNO", "Evrak No", false},
        {"STOKHAR_MIKTAR", "Miktar", true},
        {"STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", true},
        {"STOKHAR_TLVERGI", "Vergi", false},
        {"STOKHAR_TLTUTAR", "Tutar", true},
        {"STOKHAR_INDIRIM1", "%İnd1 ", true},
        {"STOKHAR_INDIRIM2", "%İnd2", true},
        {"STOKHAR_INDIRIM3", "%İnd3", false},
        {"STOKHAR_INDIRIM4", "%İnd4", false},
        {"STOKHAR_INDIRIM5", "%İnd5", false},
        {"STOKHAR_INDIRIM6", "%İnd6", false},
        {"STOKHAR_INDIRIM7", "%İnd7", false},
        {"STOKHAR_INDIRIM8", "%İnd8", false},
        {"STOKHAR_DOVIZBIRIMFIYATI", "Döviz Birim Fiyat", false},
        {"STOKHAR_DOVIZVERGI", "Döviz Vergi", false},
        {"STOKHAR_DOVIZTUTAR", "Döviz Tutar", false},
        {"IRSALIYEEVRAKNO", "İrsaliye No", false},
        {"STOKHAR_IRSTARIHI", "İrsaliye Tarihi", false},
        {"KDV", "Kdv", true},
        {"STOKHAR_PARTI", "Parti", false},
        {"STOKHAR_BEDEN", "Beden", false},
        {"STOKHAR_RENK", "Renk", false},
        {"SATIRACIKLMASI", "Açıklama", false},
        {"STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", true},
        {"STOKHAR_MASRAF1", "%Masraf1", false},
        {"STOKHAR_MASRAF2", "%Masraf2", false},
        {"STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", true},
        {"STOKHAR_DOVIZTOPLAMINDIRIM", "Döviz İndirim Tutar", false},
        {"STOKHAR_DOVIZTOPLAMMASRAF", "Döviz Masraf Tutarı", false},
        {"STOKHAR_SAAT", "Saat", false},
        {"STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", true},
        {"STOKHAR_NETDOVIZBIRIMFIYATI", "Net Döviz Birim Fiyat", false},
        {"STOKHAR_NETTLTUTAR", "Net Tutar", true},
        {"STOKHAR_NETDOVIZTUTAR", "Net Döviz Tutar", false},
        {"STOKHAR_KURTL", "KurTL", false},
        {"STOKHAR_VADE", "Vade(Gün)", false},
        {"SIPARISTIPI", "", false},
        {"SIPARISEVRAKNO", "Sipariş EvrakNo", false},
        {"SIPARISTARIHI", "Sipariş Tarihi", false},
        {"IRSALIYETIPINO", "", false},
        {"IRSALIYETIP2", "İrsaliye Tipi", false},
        {"STOKCARIKOD", "", false},
        {"SUBE_NO", "", false},
        {"STOKHAR_CARINO", "", false},
        {"KUR_KURSIMGE", "", false},
        {"SATICIADI", "Satıcısı", false},
        {"URETICIKODU", "", false},
        {"DPKOD", "", false},
        {"ENADI", "", false},
        {"PKOD", "", false},
        {"BELGENO", "", false},
        {"IDNO", "", false},
    };
    QVector<grid::GridColumn> cols;
    for (const Def& d : defs) {
        grid::GridColumn c;
        c.field = QString::fromLatin1(d.field);
        c.caption = QString::fromUtf8(d.caption);
        c.visibility = d.shown ? grid::Visibility::Shown : grid::Visibility::HiddenOffered;
        cols.push_back(c);
    }
    return cols;
}

// The totals are read from the first row of alt only. A closed or empty table, a missing field, a
// null cell, an unreadable value or a non-finite number gives an empty label instead of a number.
QString faturaToplami(const data::MemTable& alt, const char* field, const QLocale& locale) {
    if (!alt.active() || alt.isEmpty() || !alt.hasField(field)) return {};
    const data::Cell& cell = alt.cell(0, field);
    if (data::cellIsNull(cell)) return {};
    double value = 0;
    try {
        value = data::cellToFloat(cell);
    } catch (const std::exception&) {
        return {};
    }
    if (!std::isfinite(value)) return {};
    return QString::fromStdString(data::formatNumber(value, data::kAmountFormat, session::numberLocaleOf(locale)));
}

Tayrinti_fatura::Tayrinti_fatura(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    setAccessibleName(QStringLiteral("Evrak Ayrıntısı"));
    build();
}

Tayrinti_fatura::~Tayrinti_fatura() = default;

void Tayrinti_fatura::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setAccessibleName(QStringLiteral("Evrak Bilgileri"));
    auto* header = new QGridLayout(GroupBox1);
    // Each caption gets a value label next to it, in the column to its right. The value label's
    // accessible name is the caption without its last character, which is the colon every caption
    // here ends with.
    auto addValue = [this](QGridLayout* grid, int row, int column, const QString& caption, const char* name,
                           Qt::Alignment alignment, bool bold) {
        auto* c = new QLabel(caption, this);
        auto* v = new QLabel(this);
        v->setObjectName(QLatin1String(name));
        platform::makeValueLabel(v, caption.chopped(1));  // without the colon
        v->setAlignment(alignment | Qt::AlignVCenter);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        c->setBuddy(v);
        if (bold) {
            QFont f = v->font();
            f.setBold(true);
            v->setFont(f);
            c->setFont(f);
        }
        grid->addWidget(c, row, column);
        grid->addWidget(v, row, column + 1);
        return v;
    };
    const Qt::Alignment left = Qt::AlignLeft;
    _tarih = addValue(header, 0, 0, QStringLiteral("Tarih:"), "_tarih", left, false);
    _evrakcinsi = addValue(header, 1, 0, QStringLiteral("Evrak Cinsi:"), "_evrakcinsi", left, false);
    _saticiadi = addValue(header, 2, 0, QStringLiteral("Temsilci:"), "_saticiadi", left, false);
    _evrakno = addValue(header, 0, 2, QStringLiteral("Evrak No:"), "_evrakno", left, false);
    _vadegun = addValue(header, 1, 2, QStringLiteral("Vade (Gün):"), "_vadegun", left, false);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    // The header box takes three parts of the width and the totals one.
    top->addWidget(GroupBox1, 3);

    auto* totalsPanel = new QWidget(this);
    totalsPanel->setObjectName(QStringLiteral("toplamlarPaneli"));
    auto* totals = new QGridLayout(totalsPanel);
    totals->setContentsMargins(12, 4, 12, 4);
    totals->setVerticalSpacing(2);
    const Qt::Alignment right = Qt::AlignRight;
    aratoplaml = addValue(totals, 0, 0, QStringLiteral("Toplam:"), "aratoplaml", right, false);
    indiriml = addValue(totals, 1, 0, QStringLiteral("İndirim Toplam:"), "indiriml", right, false);
    nettutarl = addValue(totals, 2, 0, QStringLiteral("Ara Toplam:"), "nettutarl", right, false);
    vergil = addValue(totals, 3, 0, QStringLiteral("Vergi:"), "vergil", right, false);
    geneltoplaml = addValue(totals, 4, 0, QStringLiteral("Genel Toplam:"), "geneltoplaml", right, true);
    // The minimum width keeps wide totals such as the general total from being clipped.
    totals->setColumnMinimumWidth(1, 140);
    top->addWidget(totalsPanel, 1);
    root->addLayout(top);

    cxGrid2 = evrakGridi(this, QStringLiteral("Fatura Satırları"), faturaKolonlari(), fatura);
    // The count footer goes on OEMNO, the first column, so it shows the number of lines.
    cxGrid2->addFooter(QStringLiteral("OEMNO"), grid::Aggregate::Count);
    cxGrid2->addFooter(QStringLiteral("STOKHAR_MIKTAR"), grid::Aggregate::Sum,
                       QString::fromLatin1(data::kAmountFormat.data(), int(data::kAmountFormat.size())));
    root->addWidget(cxGrid2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    excelVeKapat(this, bottom, Button2, Kapat);
    root->addLayout(bottom);
    // Kapat and Button2 are set by excelVeKapat, which is why both connects come after it.
    connect(Kapat, &QPushButton::clicked, this, [this] { guarded([this] { KapatClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
}

// locale_ reaches the labels only when EnIyile runs, so a locale set after Yukle changes the grid
// but not the header or the totals.
void Tayrinti_fatura::setLocale(const QLocale& locale) {
    locale_ = locale;
    cxGrid2->setDisplayLocale(locale);
}

std::unique_ptr<Tayrinti_fatura> Tayrinti_fatura::Yukle(session::MainContext& ctx, int idno) {
    auto w = std::make_unique<Tayrinti_fatura>(ctx.window);
    // Without customer info, customer 0 is sent.
    const int carino = ctx.sbilgi ? ctx.sbilgi->CARINO() : 0;
    // Both tables over one opening of the connection: a connection that cannot be opened is
    // reported once, not once per table.
    session::withServer(*ctx.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* lines = proxy.FaturaGetir(carino, idno);
        const wire::Table* totals = proxy.last().FaturaAltGetir(idno);
        sonucuYukle(w->fatura, lines);
        sonucuYukle(w->alt, totals);
    });
    w->EnIyile();
    return w;
}

void Tayrinti_fatura::EnIyile() {
    // The number format is applied before bestFit so that the widths are measured on the formatted
    // text.
    session::SayiBicimiAyarla(fatura);
    cxGrid2->bestFit();
    fittedWidths_.clear();
    // The fitted widths are recorded before any stretching. Later resizes then scale from them
    // rather than from already stretched widths.
    for (const QString& f : cxGrid2->visibleFields()) fittedWidths_[f] = cxGrid2->columnWidth(f);
    fillTotals();
    fillHeader();
    // The dialog takes the screen size less 80 across and 150 down.
    if (const QScreen* s = screen()) resize(s->geometry().width() - 80, s->geometry().height() - 150);
    stretchColumns();
}

void Tayrinti_fatura::fillHeader() {
    const std::pair<QLabel*, const char*> values[] = {{_tarih, "STOKHAR_HAREKETTARIHI"},
                                                      {_evrakcinsi, "STOKHAR_HAREKETTIPI2"},
                                                      {_saticiadi, "SATICIADI"},
                                                      {_evrakno, "EVRAKNO"},
                                                      {_vadegun, "STOKHAR_VADE"}};
    grid::CellTextContext text;
    text.locale = locale_;
    text.numbers = grid::numberLocaleOf(locale_);
    // The header shows the current row of fatura. A field missing from the table leaves its label
    // empty.
    const bool hasRow = fatura.active() && !fatura.isEmpty();
    for (const auto& [label, field] : values) {
        QString shown;
        if (hasRow && fatura.hasField(field)) {
            const int i = fatura.fieldIndex(field);
            shown = grid::cellText(fatura.value(field), fatura.field(static_cast<std::size_t>(i)), text);
        }
        label->setText(shown);
    }
}

void Tayrinti_fatura::fillTotals() {
    aratoplaml->setText(faturaToplami(alt, "TOPLAM", locale_));
    indiriml->setText(faturaToplami(alt, "TOPLAMINDIRIM", locale_));
    nettutarl->setText(faturaToplami(alt, "MATRAH", locale_));
    vergil->setText(faturaToplami(alt, "KDVTUTAR", locale_));
    geneltoplaml->setText(faturaToplami(alt, "KDVDAHIL", locale_));
}

// The best-fit widths, widened in proportion when they leave room in the grid.
void Tayrinti_fatura::stretchColumns() {
    if (fittedWidths_.isEmpty()) return;
    // Activating the layout first makes the viewport width match the dialog's current size.
    layout()->activate();
    const int available = cxGrid2->view()->viewport()->width();
    int total = 0;
    for (int w : fittedWidths_) total += w;
    // Columns are only ever widened. For example, fitted widths 100 and 200 in a 600-wide viewport
    // become 200 and 400. A viewport of 300 or less keeps the fitted widths as they were. The
    // integer division can leave the sum a few pixels short.
    if (total <= 0 || available <= total) return;
    for (auto it = fittedWidths_.cbegin(); it != fittedWidths_.cend(); ++it)
        cxGrid2->setColumnWidth(it.key(), it.value() * available / total);
}

void Tayrinti_fatura::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The base handler runs first so the layout sees the new size before the columns are
    // stretched.
    stretchColumns();
}

void Tayrinti_fatura::KapatClick() { close(); }

// "fatura" is the name handed to the export.
void Tayrinti_fatura::Button2Click() { cxGrid2->exportToSpreadsheet(QStringLiteral("fatura")); }

void FaturaAc(session::MainContext& ctx, int idno) {
    // The dialog is owned by the unique_ptr and destroyed when execModal returns.
    std::unique_ptr<Tayrinti_fatura> w = Tayrinti_fatura::Yukle(ctx, idno);
    session::execModal(*w);
}

}  // namespace account
