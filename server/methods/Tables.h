#pragma once
// The answer tables several subsystems share: stock rows, order-line rows, customer rows.

#include <string>
#include <vector>

#include "records/TransferObjects.h"
#include "wire/Codec.h"
#include "server/Methods.h"
#include "server/Model.h"
#include "server/Rules.h"
#include "server/methods/Support.h"

namespace server::methods {

// The names under which the reference lists the tables several methods answer.
inline constexpr const char* kStockTableTitle = "stock table";
inline constexpr const char* kLineTableTitle = "order-line table";
inline constexpr const char* kCustomerTableTitle = "customer table";
inline constexpr const char* kKindTableTitle = "kind table";

// ----- stock table (search, new products, campaign products)
const Columns& stockColumns();
Table stockTable();
// The stock table at the customer's prices, written row by row straight into the answer's
// encoded form.
class StockPacket {
public:
    StockPacket(const Rates& customerRates, bool campaignsAllowed, std::size_t expectedRows);
    void add(const StockView& s);
    void add(const Stock& s) { add(s.as<std::string_view>()); }
    wire::Value finish();

private:
    std::string bytes_;
    wire::TableWriter writer_;
    Rates rates_;
    std::string ratesText_;  // the customer's rates as every row not on campaign shows them
    bool campaigns_;
};
wire::Value stockPacket(const std::vector<Stock>& rows, const Rates& customerRates, bool campaignsAllowed);

// ----- order-line tables (cart, order detail, balances, all order lines)
struct LineRow {
    int sirano = 0, carino = 0, stokno = 0, siparisno = 0, stokharNo = 0, verenId = 0, selected = 0;
    double date = 0, qty = 0, price = 0, firstPrice = 0, delivered = 0, remaining = 0;
    int vat = 0;
    Rates rates{};
    std::string code, name, veren, note, customerCode, customerName, delivery, cargo;
    const Stock* item = nullptr;
};

const Columns& lineColumns();
Table lineTable();
void appendLineRow(Table& t, const LineRow& r, bool cartKalanIsStock);
LineRow fromCart(const CartLine& l, const Customer& c);
LineRow fromOrderLine(const OrderLine& l, const std::string& delivery = {}, const std::string& cargo = {});

// ----- customers
const Columns& customerColumns();
Table customerTable();
// "B" debit, "A" credit, " " settled.
std::string balanceMarker(double balance);
void appendCustomerRow(Table& t, const CustomerSummary& s);

const Columns& kindColumns();
Value kindRows(const std::vector<Kind>& kinds);
TAcilisEkran screenEntry(const Announcement& a);

}  // namespace server::methods
