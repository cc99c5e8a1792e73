/*
 * Holds the pieces the order windows share: footer totals over an order-line table, the price
 * dialog's net and VAT-inclusive price, locale-free number text, note merging and the order-line
 * grid. siparisSatiriKolonlari declares the columns for one of three windows. siparisSatiriGridi
 * applies them with a fixed style and footers before attaching the table. pencereyiYerlestir sizes
 * and places a window from its owner's screen.
 */
#include "cart/OrderLines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <charconv>
#include <utility>

#include "data/Vat.h"
#include "grid/DataGrid.h"

namespace cart {

SiparisToplamlari siparisToplamlari(const data::MemTable& t, const std::function<double(double)>& R) {
    SiparisToplamlari s;
    if (!t.active() || t.isEmpty()) return s;
    // A missing TUTAR or INDIRIMTUTAR column makes that amount 0; a missing KDV column passes an
    // empty cell to kdvOrani.
    const int tutar = t.fieldIndex("TUTAR"), indirim = t.fieldIndex("INDIRIMTUTAR"), kdv = t.fieldIndex("KDV");
    auto amount = [&](std::size_t row, int col) {
        return col < 0 ? 0.0 : data::cellToFloat(t.cell(row, static_cast<std::size_t>(col)));
    };
    double A = 0, I = 0, V = 0;
    for (std::size_t row = 0; row < t.rowCount(); ++row) {
        const double brut = amount(row, tutar), iskonto = amount(row, indirim);
        const double oran = data::kdvOrani(kdv < 0 ? data::Cell{} : t.cell(row, static_cast<std::size_t>(kdv)));
        A = R(A + brut);
        I = R(I + iskonto);
        // VAT is taken per line on the rounded net, then added and rounded again; e.g. TUTAR 100
        // and INDIRIMTUTAR 10 give a taxable 90 at that line's rate. Unlike the cart totals, every
        // line counts, selected or not.
        V = R(V + data::kdvTutari(R(brut - iskonto), oran));
    }
    s.aratoplam = A;
    s.indirim = I;
    // N and G come from the rounded sums, not from per-line nets.
    s.nettutar = R(A - I);
    s.vergi = V;
    s.geneltoplam = R(s.nettutar + s.vergi);
    return s;
}

NetFiyat netHesapla(double P, double D, double kdvOrani) {
    NetFiyat n;
    // A discount of zero or below leaves the price unchanged; e.g. P 200 and D 15 give 200 - 30 =
    // 170.
    n.net = D > 0 ? P - D * P / 100 : P;
    // The VAT-inclusive price multiplies the unrounded net by the factor data::kdvCarpani gives
    // for the rate.
    n.kdvDahil = n.net * data::kdvCarpani(kdvOrani);
    return n;
}

QString sadeSayi(double value) {
    // The shortest fixed-point text that reads back as the same double, whatever the locale.
    if (value == 0) return QStringLiteral("0");
    // Fixed notation of the largest double runs past 300 digits, so the buffer covers every finite
    // value. Without a precision, to_chars writes the shortest form that round-trips, e.g. 1e20
    // gives twenty-one digits with no exponent.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    // If to_chars still fails, QString::number's default formatting is the fallback.
    return r.ec == std::errc() ? QString::fromLatin1(buf, static_cast<int>(r.ptr - buf)) : QString::number(value);
}

QString notlaBirlestir(const QString& bizimMesaj, const QString& saticiNotu) {
    // A blank seller's note returns the taker's note untouched. Otherwise an empty taker's note
    // makes the text start at the dashes, e.g. "" and "Acil" give the dashes, "Satıcı Notu:" and
    // "Acil" on three lines.
    if (saticiNotu.trimmed().isEmpty()) return bizimMesaj;
    QStringList lines;
    if (!bizimMesaj.isEmpty()) lines << bizimMesaj;
    lines << QString(22, QLatin1Char('-')) << QStringLiteral("Satıcı Notu:") << saticiNotu;
    return lines.join(QLatin1Char('\n'));
}

namespace {

using grid::CellKind;
using grid::GridColumn;
using grid::Visibility;

GridColumn column(const char* field, const char* caption, int weight, Visibility v,
                  CellKind kind = CellKind::Text) {
    GridColumn c;
    c.field = QLatin1String(field);
    c.caption = QString::fromUtf8(caption);
    c.weight = weight;
    c.visibility = v;
    c.kind = kind;
    // Icon columns always show the stock-state icon set.
    if (kind == CellKind::Icon) c.iconSet = grid::IconSet::StockState;
    return c;
}

}  // namespace

// Columns come out in display order: shown ones first, then ones the user may switch on, then
// fields never shown. Each field that varies between windows lands in exactly one group per
// window, e.g. INDIRIMORANI1 is shown in the all-orders window and offered elsewhere, and
// SIPARISNO is offered only in the detail window.
QVector<GridColumn> siparisSatiriKolonlari(SatirPenceresi pencere) {
    const bool tum = pencere == SatirPenceresi::TumSiparisler;
    const bool bakiye = pencere == SatirPenceresi::Bakiyeler;
    QVector<GridColumn> cols;
    const Visibility S = Visibility::Shown, O = Visibility::HiddenOffered, N = Visibility::Never;
    cols << column("VERILISTARIHI", "Sipariş Tarihi", 1, S) << column("BARKOD", "Barkod", 2, S)
         << column("FINISHKOD", "FinishKod", 2, S) << column("OEMNO", "OEMNo", 2, S)
         << column("STOKADI", "Stok Açıklama", 3, S) << column("MIKTAR", "Miktar", 1, S)
         << column("BIRIMFIYAT", "Birim Fiyat", 1, S) << column("TUTAR", "Tutar", 1, S);
    // The all-orders list shows the first rate itself, the others the text of all rates.
    if (tum) {
        cols << column("INDIRIMORANI1", "İn.Oranı%", 2, S);
    } else {
        GridColumn rates = column("INDIRIMYAZI", "İn.Oranı%", 2, S);
        rates.alignment = Qt::AlignCenter;
        cols << rates;
    }
    cols << column("NETBIRIMFIYAT", "Net Fiyat", 1, S) << column("KDV", "KDV", 1, S)
         << column("VERGITUTARI", "Vergi Tutarı", 1, S) << column("NETTUTAR", "Net Tutar", 1, S)
         << column("VEREN", "Veren", 1, S) << column("TESLIMEDILEN", "Teslim Edilen", 1, S)
         << column("KALAN", "Kalan Bakiye", 1, S);
    if (bakiye || tum) cols << column("DURUM", "Durum", 1, S, CellKind::Icon);
    // Switched on by the customer type where the window's opener says so.
    cols << column("ILKFIYAT", "İlk Fiyat", 1, N) << column("ELDEKI", "Eldeki", 1, N)
         << column("ALINANSIPARIS", "Alınan Sipariş", 1, N) << column("VERILENSIPARIS", "Verilen Sipariş", 1, N);

    std::vector<std::pair<const char*, const char*>> offered;
    if (pencere == SatirPenceresi::Ayrinti) offered.push_back({"SIPARISNO", "Sipariş No"});
    offered.insert(offered.end(), {{"TARIH", "Tarih"}, {"KUR", "Kur"}, {"SAAT", "Saat"}, {"ACIKLAMA", "Açıklama"}});
    if (!tum)
        offered.insert(offered.end(), {{"INDIRIMORANI1", "İndirim 1"}, {"INDIRIMORANI2", "İndirim 2"},
                                       {"INDIRIMORANI3", "İndirim 3"}, {"INDIRIMORANI4", "İndirim 4"}});
    offered.insert(offered.end(), {{"OEM1", "OEM1"}, {"OEM2", "OEM2"}, {"OEM3", "OEM3"}, {"OEM4", "OEM4"},
                                   {"DIGERADI", "Diğer Adı"}, {"DPKOD", "DP Kod"}, {"MARKA", "Marka"},
                                   {"MODEL", "Model"}, {"ANAGRUP", "Ana Grup"}, {"OZELKOD", "Özel Kod"},
                                   {"PKOD", "P Kod"}});
    for (const auto& [f, caption] : offered) cols << column(f, caption, 1, O);

    std::vector<const char*> never = {"SIRANO", "CARINO", "AKTAR", "STOKNO", "INDIRIMTUTAR", "KURTL",
                                      "VERENIDNO", "TESLIMID", "KARGOID", "IDNO", "VERENSIRANO", "CARIKOD",
                                      "CARIADI", "STOK_STOKNO", "URETICIKODU", "TESLIM", "KARGO", "STOKHAR_NO",
                                      "SEC"};
    if (pencere != SatirPenceresi::Ayrinti) never.push_back("SIPARISNO");
    if (tum) never.insert(never.end(), {"INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4", "INDIRIMYAZI"});
    if (!bakiye && !tum) never.push_back("DURUM");
    // Fields in this list get no caption.
    for (const char* f : never) cols << column(f, "", 1, N);
    return cols;
}

grid::DataGrid* siparisSatiriGridi(QWidget* parent, SatirPenceresi pencere, const QString& objectName,
                                   const QString& accessibleName, data::MemTable& lines) {
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(objectName);
    g->setAccessibleName(accessibleName);
    g->view()->setAccessibleName(accessibleName);
    g->setColumns(siparisSatiriKolonlari(pencere));
    g->setGridStyle(grid::listStyle(QStringLiteral("Tahoma"), 12));
    g->setRowHeight(40);
    g->setHeaderHeight(40);
    g->setFilterButtonsVisible(true);
    g->setDisplayLocale(QLocale());
    g->addFooter(QStringLiteral("VERILISTARIHI"), grid::Aggregate::Count);
    g->addFooter(QStringLiteral("MIKTAR"), grid::Aggregate::Sum);
    g->addFooter(QStringLiteral("KALAN"), grid::Aggregate::Sum);
    // The table is attached last, after the columns, style and footers are in place.
    g->attach(&lines);
    return g;
}

void pencereyiYerlestir(QWidget& w) {
    QWidget* owner = w.parentWidget();
    // The window's own parent decides the screen; with no parent it uses the primary screen, and
    // with no screen at all a fixed area.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1366, 768);
    // E.g. a 1920 x 1080 screen gives a 1820 x 930 window.
    w.resize(area.width() - 100, area.height() - 150);
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // Centring uses the centre of the owner's frame, not the screen's.
        w.move(frame.center() - QPoint(w.width() / 2, w.height() / 2));
    } else {
        // With no owner the window is also centred vertically in the area.
        w.move(area.left() + 50, area.top() + (area.height() - w.height()) / 2);
    }
}

}  // namespace cart
