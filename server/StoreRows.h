/*
 * Holds the SQL column lists and the templated readers that turn a result row into a record. Each
 * reader walks its row by column index in exactly the order its select names the columns, so a
 * select string and its reader must always change together. A store runs a select, usually
 * appending its own WHERE or ORDER BY after the trailing space, and hands each row to the matching
 * reader. Stock can be read two ways: kStockSelect with the names joined in, or stockSelectWithIds
 * with a StockNames map read once. The user select can be widened by one column for the handshake,
 * read at index kUserColumnCount.
 */
#pragma once
// What both stores read alike: the column lists of the records and the readers that turn a
// result row into a record. The SQL is plain enough for SQLite and PostgreSQL; a reader takes
// any row type with int32/int64/real/text accessors by column index.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Model.h"
#include "server/Storage.h"

namespace server::rows {

// readStockInto reads these 30 columns in this order. Indexes 15 to 17 are the brand, model and
// group names, and COALESCE turns a missing joined row into an empty text. There are four oem
// columns, so the oem loop in the reader lines up only while BasicStock::oem has four entries.
inline constexpr const char* kStockSelect =
    "SELECT s.stokno, s.barcode_no, s.code, s.name, s.other_name, s.finish_code, s.maker_code, s.oem1, s.oem2, "
    "s.oem3, s.oem4, s.oem_no, s.special_code, s.dept_code, s.product_code, COALESCE(b.name,''), "
    "COALESCE(m.name,''), COALESCE(g.name,''), s.unit, s.vat, s.list_price, s.campaign_price, s.state, "
    "s.warehouse2, s.on_hand, s.supplier_orders, s.is_new, s.is_campaign, "
    "s.has_picture, s.open_order_qty "
    "FROM stock s LEFT JOIN brand b ON b.id = s.brand_id LEFT JOIN vehicle_model m ON m.id = s.model_id "
    "LEFT JOIN stock_group g ON g.id = s.group_id ";

// The names of brands, vehicle models and stock groups by id: a search reads the ids and looks
// the few names up here instead of joining three tables on every row.
struct StockNames {
    // Each map is keyed by the int64 id column. An id that is not in the map reads as an empty
    // name.
    std::unordered_map<std::int64_t, std::string> brand, model, group;
};

// The stock columns with the name columns replaced by their ids, for readStock with names.
inline std::string stockSelectWithIds() {
    // The list is built from kStockSelect on each call, so the two lists cannot drift apart. The
    // three name columns become the three id columns at the same positions, and the three LEFT
    // JOINs are dropped, leaving "FROM stock s " with its trailing space.
    std::string s = kStockSelect;
    // If `from` were not in the text, find would return npos and std::string::replace would throw
    // std::out_of_range.
    auto swap = [&s](std::string_view from, std::string_view to) { s.replace(s.find(from), from.size(), to); };
    swap("COALESCE(b.name,''), COALESCE(m.name,''), COALESCE(g.name,'')", "s.brand_id, s.model_id, s.group_id");
    swap("LEFT JOIN brand b ON b.id = s.brand_id LEFT JOIN vehicle_model m ON m.id = s.model_id "
         "LEFT JOIN stock_group g ON g.id = s.group_id ",
         "");
    return s;
}

// A text column into a record: copied into a Stock (into the room it has), borrowed by a StockView.
inline void setText(std::string& to, std::string_view v) { to.assign(v); }
// The view overload only borrows, so the view is valid only while the row or the StockNames entry
// it points into lives.
inline void setText(std::string_view& to, std::string_view v) { to = v; }

// A row of kStockSelect, or of stockSelectWithIds() when `names` is given, read into `s` (a
// Stock's texts keep their room, so a record read again and again allocates nothing; a
// StockView's borrow from the row and from `names`).
template <class Q, class Text>
void readStockInto(const Q& q, BasicStock<Text>& s, const StockNames* names = nullptr) {
    // `i` advances with every read, so the order of the statements below is the column order. A
    // column inserted into the select needs a read at the same place.
    int i = 0;
    s.stokno = q.int32(i++);
    s.barcodeNo = q.int64(i++);
    setText(s.code, q.textView(i++));
    setText(s.name, q.textView(i++));
    setText(s.otherName, q.textView(i++));
    setText(s.finishCode, q.textView(i++));
    setText(s.makerCode, q.textView(i++));
    for (auto& o : s.oem) setText(o, q.textView(i++));
    setText(s.oemNo, q.textView(i++));
    setText(s.specialCode, q.textView(i++));
    setText(s.deptCode, q.textView(i++));
    setText(s.productCode, q.textView(i++));
    // With names, columns 15 to 17 hold ids, not texts. Each id is read as int64 and looked up in
    // the map.
    if (names) {
        // The lambda captures `i` by reference, so each call consumes exactly one column.
        auto name = [&q, &i](const std::unordered_map<std::int64_t, std::string>& byId, Text& to) {
            auto it = byId.find(q.int64(i++));
            // An empty argument clears a std::string and sets a string_view to empty, so both
            // record kinds get a blank name.
            if (it == byId.end()) setText(to, {});
            else setText(to, it->second);
        };
        name(names->brand, s.brand);
        name(names->model, s.model);
        name(names->group, s.group);
    } else {
        setText(s.brand, q.textView(i++));
        setText(s.model, q.textView(i++));
        setText(s.group, q.textView(i++));
    }
    setText(s.unit, q.textView(i++));
    s.vat = q.int32(i++);
    s.listPrice = q.real(i++);
    s.campaignPrice = q.real(i++);
    s.state = q.int32(i++);
    // The flags are stored as integers, and any nonzero value reads as true.
    s.warehouse2 = q.int32(i++) != 0;
    s.onHand = q.real(i++);
    s.supplierOrders = q.real(i++);
    s.isNew = q.int32(i++) != 0;
    s.isCampaign = q.int32(i++) != 0;
    s.hasPicture = q.int32(i++) != 0;
    // The last column, open_order_qty, goes into customerOrders.
    s.customerOrders = q.real(i++);
}

template <class Q>
Stock readStock(const Q& q, const StockNames* names = nullptr) {
    // Each call builds a new Stock with its own allocations. A loop over many rows can reuse one
    // record through readStockInto instead.
    Stock s;
    readStockInto(q, s, names);
    return s;
}

// The eight columns are read by fixed index in readUser. A missing carino or rep_id reads as 0.
inline constexpr const char* kUserSelect = "SELECT id, name, password, email, active, type, COALESCE(carino,0), "
                                    "COALESCE(rep_id,0) FROM app_user ";

// The user of a name (?1) and, after the user's columns, the user the computer ID ?2 is bound to.
inline std::string userAtComputerSelect() {
    // The extra column is inserted just before " FROM app_user ", so it lands at index 8, right
    // after the user's columns. It reads 0 when the computer is bound to nobody. The name binds to
    // ?1 and the computer ID to ?2, even though ?2 comes first in the text.
    std::string s = kUserSelect;
    s.insert(s.find(" FROM app_user "), ", COALESCE((SELECT user_id FROM computer WHERE computer_id = ?2), 0)");
    return s + "WHERE name = ?1";
}
// This is the index of the first column after the user's, where the computer owner is read.
inline constexpr int kUserColumnCount = 8;

template <class Q>
User readUser(const Q& q) {
    User u;
    u.id = q.int32(0);
    u.name = q.text(1);
    u.password = q.text(2);
    u.email = q.text(3);
    u.active = q.int32(4);
    u.type = q.int32(5);
    u.carino = q.int32(6);
    u.repId = q.int32(7);
    return u;
}

// A pending payment by its reference (?1).
inline constexpr const char* kPendingPaymentSelect =
    "SELECT reference, carino, amount, created, expires, settled, state, reported_amount, reported_result, "
    "card_sirano FROM pending_payment WHERE reference = ?1";

template <class Q>
Storage::PendingPayment readPendingPayment(const Q& q) {
    // The fields are read by fixed index in the order of kPendingPaymentSelect.
    Storage::PendingPayment p;
    p.reference = q.text(0);
    p.carino = q.int32(1);
    p.amount = q.real(2);
    p.created = q.real(3);
    p.expires = q.real(4);
    p.settled = q.real(5);
    p.state = q.text(6);
    p.reportedAmount = q.text(7);
    p.reportedResult = q.text(8);
    p.cardSirano = q.int32(9);
    return p;
}

// The select has no FROM; kCustomerFrom is appended after it. kCustomerCols counts these columns:
// carino, 19 texts, 5 kod, rep_id, 4 discounts, due_days and 3 representative columns make 34.
inline constexpr const char* kCustomerSelect =
    "SELECT c.carino, c.code, c.name, c.special_code, c.main_group, c.sub_group, c.addr1, c.addr2, c.district, "
    "c.city, c.country, c.tel1, c.tel2, c.fax1, c.fax2, c.gsm, c.email, c.contact, c.tax_office, c.tax_no, "
    "c.kod1, c.kod2, c.kod3, c.kod4, c.kod5, COALESCE(c.rep_id,0), c.d1, c.d2, c.d3, c.d4, c.due_days, "
    "COALESCE(r.name,''), COALESCE(r.phone,''), COALESCE(r.email,'') ";
inline constexpr const char* kCustomerFrom = "FROM customer c LEFT JOIN sales_rep r ON r.id = c.rep_id ";
inline constexpr int kCustomerCols = 34;

template <class Q>
Customer readCustomer(const Q& q) {
    Customer c;
    int i = 0;
    c.carino = q.int32(i++);
    // The 19 pointers take columns 1 to 19 in this order.
    for (std::string* f : {&c.code, &c.name, &c.specialCode, &c.mainGroup, &c.subGroup, &c.addr1, &c.addr2,
                           &c.district, &c.city, &c.country, &c.tel1, &c.tel2, &c.fax1, &c.fax2, &c.gsm,
                           &c.email, &c.contact, &c.taxOffice, &c.taxNo})
        *f = q.text(i++);
    // This reads five kod columns and, further on, four discount columns, so it lines up only
    // while `kod` and `discounts` have five and four entries.
    for (auto& k : c.kod) k = q.text(i++);
    c.repId = q.int32(i++);
    for (auto& d : c.discounts) d = q.real(i++);
    c.dueDays = q.int32(i++);
    // The rep id is copied from the customer's column, which is 0 without a representative. The
    // rep texts are then empty through COALESCE.
    c.rep.id = c.repId;
    c.rep.name = q.text(i++);
    c.rep.phone = q.text(i++);
    c.rep.email = q.text(i++);
    return c;
}

// The customer is joined with an inner JOIN, so an order without a matching customer row is not
// returned. The other lookups are LEFT JOINs with 0 or '' defaults.
inline constexpr const char* kOrderSelect =
    "SELECT o.idno, o.carino, o.date, o.state, COALESCE(o.delivery_kind,0), COALESCE(o.cargo_kind,0), "
    "COALESCE(o.cargo_company,0), COALESCE(dk.name,''), COALESCE(ck.name,''), COALESCE(cc.name,''), o.message, "
    "o.note, o.seller_note, COALESCE(o.given_by,0), COALESCE(u.name,''), c.code, c.name, COALESCE(r.name,'') "
    "FROM customer_order o JOIN customer c ON c.carino = o.carino "
    "LEFT JOIN sales_rep r ON r.id = c.rep_id "
    "LEFT JOIN delivery_kind dk ON dk.id = o.delivery_kind LEFT JOIN cargo_kind ck ON ck.id = o.cargo_kind "
    "LEFT JOIN cargo_company cc ON cc.id = o.cargo_company LEFT JOIN app_user u ON u.id = o.given_by ";

template <class Q>
Order readOrder(const Q& q) {
    Order o;
    o.idno = q.int32(0);
    o.carino = q.int32(1);
    o.date = q.real(2);
    o.state = q.int32(3);
    o.deliveryKind = q.int32(4);
    o.cargoKind = q.int32(5);
    o.cargoCompany = q.int32(6);
    o.deliveryName = q.text(7);
    o.cargoKindName = q.text(8);
    o.cargoCompanyName = q.text(9);
    o.message = q.text(10);
    o.note = q.text(11);
    o.sellerNote = q.text(12);
    o.givenBy = q.int32(13);
    o.givenByName = q.text(14);
    o.customerCode = q.text(15);
    o.customerName = q.text(16);
    o.repName = q.text(17);
    return o;
}

// The order header's carino, date, given_by and state are repeated on every line, so a line can be
// shown without reading its order.
inline constexpr const char* kOrderLineSelect =
    "SELECT ol.id, ol.idno, ol.line_no, ol.cart_sirano, ol.stokno, o.carino, ol.code, ol.name, ol.qty, "
    "ol.delivered, ol.price, ol.first_price, ol.vat, ol.d1, ol.d2, ol.d3, ol.d4, ol.campaign, ol.closed, o.date, "
    "COALESCE(o.given_by,0), COALESCE(u.name,''), c.code, c.name, o.state "
    "FROM order_line ol JOIN customer_order o ON o.idno = ol.idno JOIN customer c ON c.carino = o.carino "
    "LEFT JOIN app_user u ON u.id = o.given_by ";

template <class Q>
OrderLine readOrderLine(const Q& q) {
    OrderLine l;
    int i = 0;
    l.id = q.int32(i++);
    l.idno = q.int32(i++);
    l.lineNo = q.int32(i++);
    l.cartSirano = q.int32(i++);
    l.stokno = q.int32(i++);
    l.carino = q.int32(i++);
    l.code = q.text(i++);
    l.name = q.text(i++);
    l.qty = q.real(i++);
    l.delivered = q.real(i++);
    l.price = q.real(i++);
    l.firstPrice = q.real(i++);
    l.vat = q.int32(i++);
    for (auto& d : l.discounts) d = q.real(i++);
    l.campaign = q.int32(i++);
    l.closed = q.int32(i++) != 0;
    l.orderDate = q.real(i++);
    l.givenBy = q.int32(i++);
    l.givenByName = q.text(i++);
    l.customerCode = q.text(i++);
    l.customerName = q.text(i++);
    l.orderState = q.int32(i++);
    return l;
}

// added_by is a LEFT JOIN, so a line without a known user gets id 0 and an empty name.
inline constexpr const char* kCartSelect =
    "SELECT c.sirano, c.carino, c.stokno, c.code, c.name, c.qty, c.price, c.vat, c.d1, c.d2, c.d3, c.d4, "
    "c.campaign, c.selected, COALESCE(c.added_by,0), COALESCE(u.name,''), c.added_at, c.note "
    "FROM cart_line c LEFT JOIN app_user u ON u.id = c.added_by ";

template <class Q>
CartLine readCartLine(const Q& q) {
    CartLine l;
    int i = 0;
    l.sirano = q.int32(i++);
    l.carino = q.int32(i++);
    l.stokno = q.int32(i++);
    l.code = q.text(i++);
    l.name = q.text(i++);
    l.qty = q.real(i++);
    l.price = q.real(i++);
    l.vat = q.int32(i++);
    for (auto& d : l.discounts) d = q.real(i++);
    l.campaign = q.int32(i++);
    l.selected = q.int32(i++);
    l.addedBy = q.int32(i++);
    l.addedByName = q.text(i++);
    l.addedAt = q.real(i++);
    l.note = q.text(i++);
    return l;
}

// There are no joins here; the ten columns are read by fixed index in readMovement.
inline constexpr const char* kMovementSelect =
    "SELECT idno, carino, date, due_date, type, doc_no, currency, description, debit, credit FROM movement ";

template <class Q>
Movement readMovement(const Q& q) {
    Movement m;
    m.idno = q.int32(0);
    m.carino = q.int32(1);
    m.date = q.real(2);
    m.dueDate = q.real(3);
    m.type = q.text(4);
    m.docNo = q.text(5);
    m.currency = q.text(6);
    m.description = q.text(7);
    m.debit = q.real(8);
    m.credit = q.real(9);
    return m;
}

}  // namespace server::rows
