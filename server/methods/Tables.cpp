/*
 * Builds the answer tables several methods share: the stock table, written straight into its
 * encoded DataPacket form by StockPacket, the order-line table filled from cart or order lines
 * through LineRow, the customer table, the kind list and the opening-screen records. Each column
 * list is a function-local static built once, and every appender must give its cells in exactly
 * that column order, since cells are matched to columns by position. StockPacket is used by
 * constructing it, calling add per row and then finish once.
 */
#include "server/methods/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace server::methods {

// ----- stock table (search, new products, campaign products)
const Columns& stockColumns() {
    // Forty columns; StockPacket::add writes one value per column in this order, so a column
    // added, removed or moved here must be matched there.
    static const Columns columns = {{"DURUM", kInt},        {"DEPO2", kText, 3},       {"OEM1", kText, 50},
                      {"OEM2", kText, 50},    {"OEM3", kText, 50},       {"BARKOD", kText, 50},
                      {"ADI", kText, 150},    {"OEM4", kText, 50},       {"STOK_STOKNO", kInt},
                      {"FINISHKOD", kText, 50}, {"URETICIKODU", kText, 50}, {"RESIM", kInt},
                      {"BARKOD_BARKODNO", kInt}, {"DIGERADI", kText, 150}, {"DPKOD", kText, 25},
                      {"OEMNO", kText, 50},   {"BIRIM", kText, 20},      {"MARKA", kText, 50},
                      {"MODEL", kText, 50},   {"ANAGRUP", kText, 50},    {"OZELKOD", kText, 25},
                      {"KALAN", kFloat},      {"PKOD", kText, 25},       {"KDV", kFloat},
                      {"ALINANSIPARIS", kFloat}, {"VERILENSIPARIS", kFloat}, {"LISTEFIYAT1", kFloat},
                      {"KAMPFIYAT", kFloat},  {"FIYAT", kFloat},         {"ESKIFIYAT", kFloat},
                      {"Y", kInt},            {"K", kInt},               {"INDIRIMYAZI", kText, 30},
                      {"INDIRIM", kFloat},    {"NETFIYAT", kFloat},      {"KDVDAHIL", kFloat},
                      {"IND1", kFloat},       {"IND2", kFloat},          {"IND3", kFloat},
                      {"IND4", kFloat}};
    return columns;
}

Table stockTable() { return makeTable(stockColumns()); }

namespace {
const std::vector<wire::Column>& stockWireColumns() {
    // Built once from stockTable and shared by every StockPacket; the writer is given these
    // columns.
    static const std::vector<wire::Column> columns = stockTable().columns;
    return columns;
}
// About what a row of the stock table takes encoded, so the answer grows without copies.
std::string& reservedFor(std::string& bytes, std::size_t rows) {
    // An estimate, not a limit: 100 expected rows reserve 52224 bytes, and the string still grows
    // past it. It returns the string so the reservation can happen inside the constructor's
    // initializer list, before the writer is given the buffer.
    bytes.reserve(1024 + rows * 512);
    return bytes;
}
}  // namespace

// The customer's rates text is formatted once here so rows priced with those same rates reuse it.
StockPacket::StockPacket(const Rates& customerRates, bool campaignsAllowed, std::size_t expectedRows)
    : writer_(reservedFor(bytes_, expectedRows), stockWireColumns()),
      rates_(customerRates),
      ratesText_(ratesText(customerRates)),
      campaigns_(campaignsAllowed) {}

void StockPacket::add(const StockView& s) {
    CustomerPrice p = customerPrice(s, rates_, campaigns_);
    // The campaign price and the K flag show only when campaigns are allowed and the item is a
    // campaign item with a positive campaign price; otherwise both are 0.
    bool showCampaign = campaigns_ && s.isCampaign && s.campaignPrice > 0;
    // Effective discount in percent, rounded to two decimals: price 200 and net 150 give (1 -
    // 0.75) * 100 = 25; a zero price gives 0 instead of dividing by zero.
    double effective = p.price > 0 ? round2((1.0 - p.net / p.price) * 100.0) : 0;
    auto& w = writer_;
    // In the order of the columns.
    w.integer(s.state);
    w.text(s.warehouse2 ? "VAR" : "YOK");
    w.text(s.oem[0]);
    w.text(s.oem[1]);
    w.text(s.oem[2]);
    w.text(s.code);
    w.text(s.name);
    w.text(s.oem[3]);
    w.integer(s.stokno);
    w.text(s.finishCode);
    w.text(s.makerCode);
    w.integer(s.hasPicture ? 1 : 0);
    w.integer(s.barcodeNo);
    w.text(s.otherName);
    w.text(s.deptCode);
    w.text(s.oemNo);
    w.text(s.unit);
    w.text(s.brand);
    w.text(s.model);
    w.text(s.group);
    w.text(s.specialCode);
    w.real(s.onHand);
    w.text(s.productCode);
    w.real(s.vat);
    w.real(s.customerOrders);
    w.real(s.supplierOrders);
    w.real(s.listPrice);
    // KAMPFIYAT, then FIYAT gets the customer price and ESKIFIYAT the list price again.
    w.real(showCampaign ? s.campaignPrice : 0.0);
    w.real(p.price);
    w.real(s.listPrice);
    w.integer(s.isNew ? 1 : 0);
    w.integer(showCampaign ? 1 : 0);
    // The cached text is reused when the row's rates equal the customer's; other rates are
    // formatted for this row.
    w.text(p.rates == rates_ ? std::string_view(ratesText_) : std::string_view(ratesText(p.rates)));
    w.real(effective);
    w.real(p.net);
    w.real(p.withVat);
    for (double r : p.rates) w.real(r);
    // Throws when the cells written leave the writer in the middle of a row, as one missing or
    // extra cell would.
    if (!w.atRowStart()) throw std::logic_error("stock row does not match its columns");
}

wire::Value StockPacket::finish() {
    // Closes the packet and moves the bytes out, so finish is the last call on the packet.
    writer_.finish();
    return wire::Value::encodedDataPacket(std::move(bytes_));
}

wire::Value stockPacket(const std::vector<Stock>& rows, const Rates& customerRates, bool campaignsAllowed) {
    StockPacket packet(customerRates, campaignsAllowed, rows.size());
    for (const Stock& s : rows) packet.add(s);
    return packet.finish();
}

// ----- order-line tables (cart, order detail, balances, all order lines)
const Columns& lineColumns() {
    static const Columns columns = {{"SEC", kInt},           {"SIRANO", kInt},          {"CARINO", kInt},
                      {"STOKNO", kInt},        {"STOK_STOKNO", kInt},     {"SIPARISNO", kInt},
                      {"IDNO", kInt},          {"STOKHAR_NO", kInt},      {"TARIH", kDate},
                      {"VERILISTARIHI", kDate}, {"SAAT", kText, 5},       {"KUR", kText, 5},
                      {"KURTL", kFloat},       {"BARKOD", kText, 50},     {"FINISHKOD", kText, 50},
                      {"OEMNO", kText, 50},    {"OEM1", kText, 50},       {"OEM2", kText, 50},
                      {"OEM3", kText, 50},     {"OEM4", kText, 50},       {"STOKADI", kText, 150},
                      {"DIGERADI", kText, 150}, {"DPKOD", kText, 25},     {"MARKA", kText, 50},
                      {"MODEL", kText, 50},    {"ANAGRUP", kText, 50},    {"OZELKOD", kText, 25},
                      {"PKOD", kText, 25},     {"URETICIKODU", kText, 50}, {"MIKTAR", kFloat},
                      {"BIRIMFIYAT", kFloat},  {"ILKFIYAT", kFloat},      {"TUTAR", kFloat},
                      {"INDIRIMORANI1", kFloat}, {"INDIRIMORANI2", kFloat}, {"INDIRIMORANI3", kFloat},
                      {"INDIRIMORANI4", kFloat}, {"INDIRIMYAZI", kText, 30}, {"INDIRIMTUTAR", kFloat},
                      {"NETBIRIMFIYAT", kFloat}, {"KDV", kInt},           {"VERGITUTARI", kFloat},
                      {"NETTUTAR", kFloat},    {"VEREN", kText, 50},      {"VERENIDNO", kInt},
                      {"VERENSIRANO", kInt},   {"TESLIMEDILEN", kFloat},  {"KALAN", kFloat},
                      {"ELDEKI", kText, 20},   {"ALINANSIPARIS", kFloat}, {"VERILENSIPARIS", kFloat},
                      {"DURUM", kInt},         {"ACIKLAMA", kText, 250},  {"AKTAR", kInt},
                      {"TESLIMID", kInt},      {"KARGOID", kInt},         {"TESLIM", kText, 50},
                      {"KARGO", kText, 50},    {"CARIKOD", kText, 25},    {"CARIADI", kText, 100}};
    return columns;
}

Table lineTable() { return makeTable(lineColumns()); }

// %g keeps six significant digits: 12.5 gives "12.5", 1234567 gives "1.23457e+06".
static std::string plainNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void appendLineRow(Table& t, const LineRow& r, bool cartKalanIsStock) {
    // Lines without an item take their item cells from this default-constructed Stock.
    static const Stock none;
    const Stock& s = r.item ? *r.item : none;
    LineAmounts a = lineAmounts(r.qty, r.price, r.rates, r.vat);
    // Several columns repeat a value: STOKNO and STOK_STOKNO both get the stock number, SIPARISNO
    // and IDNO the order number, VERENIDNO and VERENSIRANO the giver's id; TARIH gets the day,
    // VERILISTARIHI the full date-time and SAAT its time. KALAN gives stock on hand when
    // cartKalanIsStock, else the line's remaining quantity; AKTAR, TESLIMID and KARGOID are always
    // 0.
    t.appendRow({I(r.selected), I(r.sirano), I(r.carino), I(r.stokno), I(r.stokno), I(r.siparisno), I(r.siparisno),
                 I(r.stokharNo), D(std::floor(r.date)), D(r.date), S(timeOfDay(r.date)), S("TL"), F(1.0),
                 S(r.code), S(s.finishCode), S(s.oemNo), S(s.oem[0]), S(s.oem[1]), S(s.oem[2]), S(s.oem[3]),
                 S(r.name), S(s.otherName), S(s.deptCode), S(s.brand), S(s.model), S(s.group), S(s.specialCode),
                 S(s.productCode), S(s.makerCode), F(r.qty), F(r.price), F(r.firstPrice), F(a.gross),
                 F(r.rates[0]), F(r.rates[1]), F(r.rates[2]), F(r.rates[3]), S(ratesText(r.rates)), F(a.discount),
                 F(a.netUnit), I(r.vat), F(a.vat), F(a.net), S(r.veren), I(r.verenId), I(r.verenId),
                 F(r.delivered), F(cartKalanIsStock ? s.onHand : r.remaining), S(plainNumber(s.onHand)),
                 F(s.customerOrders), F(s.supplierOrders), I(s.state), S(r.note), I(0), I(0), I(0), S(r.delivery),
                 S(r.cargo), S(r.customerCode), S(r.customerName)});
}

LineRow fromCart(const CartLine& l, const Customer& c) {
    LineRow r;
    r.selected = l.selected;
    r.sirano = l.sirano;
    r.carino = l.carino;
    r.stokno = l.stokno;
    r.date = l.addedAt;
    r.qty = l.qty;
    r.price = l.price;
    r.firstPrice = l.price;
    r.vat = l.vat;
    r.rates = l.discounts;
    r.code = l.code;
    r.name = l.name;
    r.veren = l.addedByName;
    r.verenId = l.addedBy;
    r.note = l.note;
    r.customerCode = c.code;
    r.customerName = c.name;
    // item points into the cart line, so the LineRow must not outlive `l`.
    r.item = &l.item;
    return r;
}

LineRow fromOrderLine(const OrderLine& l, const std::string& delivery, const std::string& cargo) {
    LineRow r;
    r.selected = 0;
    r.sirano = l.cartSirano;
    r.carino = l.carino;
    r.stokno = l.stokno;
    r.siparisno = l.idno;
    r.stokharNo = l.id;
    r.date = l.orderDate;
    r.qty = l.qty;
    r.price = l.price;
    r.firstPrice = l.firstPrice;
    r.delivered = l.delivered;
    // A closed line has nothing remaining; otherwise the undelivered quantity, never below 0: qty
    // 10 with 4 delivered gives 6, with 12 delivered gives 0.
    r.remaining = l.closed ? 0 : std::max(0.0, l.qty - l.delivered);
    r.vat = l.vat;
    r.rates = l.discounts;
    r.code = l.code;
    r.name = l.name;
    r.veren = l.givenByName;
    r.verenId = l.givenBy;
    r.note = l.name;
    r.customerCode = l.customerCode;
    r.customerName = l.customerName;
    r.delivery = delivery;
    r.cargo = cargo;
    // As in fromCart, item points into the order line, which must outlive the LineRow.
    r.item = &l.item;
    return r;
}

// ----- customers
const Columns& customerColumns() {
    static const Columns columns = {{"CARINO", kInt},      {"CARIKOD", kText, 25},   {"CARIADI", kText, 100},
                      {"SATICISI", kText, 50}, {"TLBAKIYE", kFloat},   {"DURUM", kText, 1},
                      {"OZELKOD", kText, 25}, {"KOD1", kText, 25},     {"KOD2", kText, 25},
                      {"KOD3", kText, 25},   {"KOD4", kText, 25},      {"KOD5", kText, 25},
                      {"TEL1", kText, 25},   {"TEL2", kText, 25},      {"ILCE", kText, 50},
                      {"IL", kText, 50},     {"GSM", kText, 25},       {"SEPET", kInt},
                      {"YETKILI", kText, 50}, {"INDIRIM", kText, 30},  {"VADE", kInt},
                      {"VADEKONTROLGUN", kInt}, {"VADEKONTROLAY", kInt}, {"VERGIDAIRESI", kText, 50},
                      {"VERGINO", kText, 20}, {"ADRES1", kText, 100},  {"ADRES2", kText, 100},
                      {"ANAGRUP", kText, 50}, {"ALTGRUP", kText, 50},  {"FAX1", kText, 25},
                      {"FAX2", kText, 25},   {"EMAIL", kText, 100},    {"ALINDI", kInt},
                      {"ONAYLANDI", kInt},   {"GORULDU", kInt},        {"HAZIRLANDI", kInt},
                      {"PARCALIHAZIRLANDI", kInt}};
    return columns;
}

Table customerTable() { return makeTable(customerColumns()); }

std::string balanceMarker(double balance) {
    // The side of a balance past half a cent: 12.30 gives "B", -1 gives "A", and 0.004 gives a
    // single space.
    if (balance > 0.005) return "B";
    if (balance < -0.005) return "A";
    return " ";
}

void appendCustomerRow(Table& t, const CustomerSummary& s) {
    const Customer& c = s.customer;
    // Debit minus credit, rounded to two decimals before the marker is chosen.
    double balance = round2(s.debit - s.credit);
    // Maps an order state to its counter by its distance from kReceived, so kReceived reads
    // states[0].
    auto st = [&](int state) { return I(s.states[static_cast<std::size_t>(state - kReceived)]); };
    // VADE and VADEKONTROLGUN both carry the due days and VADEKONTROLAY their whole months by
    // integer division (45 days give 1); the last five cells follow the column order, prepared
    // before partly prepared.
    t.appendRow({I(c.carino), S(c.code), S(c.name), S(c.rep.name), F(balance), S(balanceMarker(balance)),
                 S(c.specialCode), S(c.kod[0]), S(c.kod[1]), S(c.kod[2]), S(c.kod[3]), S(c.kod[4]), S(c.tel1),
                 S(c.tel2), S(c.district), S(c.city), S(c.gsm), I(s.cartLines), S(c.contact),
                 S(ratesText(c.discounts)), I(c.dueDays), I(c.dueDays), I(c.dueDays / 30), S(c.taxOffice),
                 S(c.taxNo), S(c.addr1), S(c.addr2), S(c.mainGroup), S(c.subGroup), S(c.fax1), S(c.fax2),
                 S(c.email), st(kReceived), st(kApproved), st(kSeen), st(kPrepared), st(kPartlyPrepared)});
}

const Columns& kindColumns() {
    static const Columns columns = {{"SIRANO", kInt}, {"ADI", kText, 50}};
    return columns;
}

Value kindRows(const std::vector<Kind>& kinds) {
    Table t = makeTable(kindColumns());
    for (auto& k : kinds) t.appendRow({I(k.id), S(k.name)});
    return Value::rowSet(std::move(t));
}

static std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // Upper-case hex, high nibble first: byte 255 gives "FF", so the text is twice the byte
        // count.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TAcilisEkran screenEntry(const Announcement& a) {
    TAcilisEkran e;
    e.SetSiraNo(a.sira);
    // The JPEG bytes travel as hex text.
    e.SetResim(toHex(a.jpeg));
    e.SetBaslik(a.title);
    e.SetArama(a.target);
    return e;
}

}  // namespace server::methods
