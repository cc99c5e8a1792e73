/*
 * Registers the sales staff's remote methods: the customer picker's search, counts and
 * status-button lists, a PDF report, and two sales reports over a span of days. Each registration
 * pairs a Method declaration, which the dispatcher checks calls against and the reference is
 * written from, with a handler lambda that reads arguments by position. Most handlers first check
 * the session record against the connection's caller, then narrow every storage query with
 * repFilter, so a type 1 user sees only their own representative's customers. Customer rows come
 * from the shared customer table; report sums come from lineAmounts over each order line.
 */
#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

#include "server/Documents.h"

namespace server::methods {

// Every handler captures the registry's Storage by reference, so that Storage must outlive the
// registered handlers.
void registerStaffMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ customer picker
    r.add(Method("CariAra",
                 "The customer picker's search: the customers whose stored search text (code, name and address "
                 "details, folded like the catalogue search) holds the folded `aranan` as one piece; a "
                 "representative (type 1) sees their own customers only. "
                 "`SEPET` counts cart lines, `ALINDI`...`PARCALIHAZIRLANDI` orders by state, `TLBAKIYE` and `DURUM` "
                 "the balance and its side.")
              .session("bil")
              .in("aranan", wire::Kind::Text, "the search text; empty lists every customer")
              .returnsTable(wire::Kind::RowSet, "one row per customer", customerColumns(), kCustomerTableTitle)
              .who(Access::Staff),
          [&db](const wire::Call& c, const Caller& who) {
        // Called for its refusals only: it throws kInvalidSession unless the record at position 0
        // names the connection's verified user and password; the returned record is not needed
        // here.
        sessionArg(c, 0, who);
        const User& u = who.user;
        Table t = customerTable();
        // The search text is folded before matching, and repFilter gives a type 1 user's
        // representative number or 0 for every other user, so a type 2 user searches all
        // customers.
        for (auto& s : db.searchCustomers(foldSearchText(argText(c, 1)), repFilter(u))) appendCustomerRow(t, s);
        return Value::rowSet(std::move(t));
    });
    r.add(Method("SepetSayisi", "How many of the user's customers have cart lines.")
              .session("bil")
              .returns(wire::Kind::Int32, "the number of customers with at least one cart line")
              .who(Access::Staff),
          [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        const User& u = who.user;
        return Value::int32(db.customersWithCart(repFilter(u)));
    });
    r.add(Method("TusSonuclariVer", "The number of orders in each state over the user's customers.")
              .session("bil")
              .returnsRecord(TTusSonuclari::kTypeName, "the six counters")
              .who(Access::Staff),
          [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        const User& u = who.user;
        // The counters are taken by index in the order the setters below use: 0 received, 1
        // approved, 2 seen, 3 partly prepared, 4 prepared, 5 shipped.
        auto n = db.orderStateCounts(repFilter(u));
        TTusSonuclari r;
        r.SetAlindi(n[0]);
        r.SetOnaylandi(n[1]);
        r.SetGoruldu(n[2]);
        r.SetParcaliHazirlandi(n[3]);
        r.SetHazirlandi(n[4]);
        r.SetSevkEdildi(n[5]);
        return Value::object(r.toJson());
    });
    r.add(Method("CariSepetVer", "The user's customers behind one status button of the customer picker.")
              .session("bil")
              .in("n", wire::Kind::Int32,
                  "1: customers with cart lines; 2 to 7: customers with orders in state \"Alındı\", \"Onaylandı\", "
                  "\"Görüldü\", \"Parçalı Hazırlandı\", \"Hazırlandı\", \"Sevk Edildi\"")
              .returnsTable(wire::Kind::RowSet, "one row per customer", customerColumns(), kCustomerTableTitle)
              .who(Access::Staff)
              .refuses({"Durum 1 ile 7 arasında olmalı"}),
          [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        const User& u = who.user;
        int n = argInt(c, 1);
        // The range check must come before the table lookup, so stateOfButton is only read at 1 to
        // 7; n = 0 or 8 is refused rather than read outside the array.
        if (n < 1 || n > 7) refuse("Durum 1 ile 7 arasında olmalı");
        // Buttons 2..7 list by order state: received, approved, seen, partly prepared, prepared, shipped.
        static const int stateOfButton[8] = {0, 1, kReceived, kApproved, kSeen, kPartlyPrepared, kPrepared, kShipped};
        Table t = customerTable();
        // Button n selects stateOfButton[n]: n = 6 passes kPrepared, while n = 1 passes the plain
        // number 1 to customersByState.
        for (auto& s : db.customersByState(stateOfButton[n], repFilter(u))) appendCustomerRow(t, s);
        return Value::rowSet(std::move(t));
    });

    r.add(Method("RaporGetir",
                 "A report as a PDF file. Report 6: with a customer, the customer's account summary up to "
                 "`tarih1`; with `carino` 0 (staff only), the receivables of the representative's customers. "
                 "Report 7: the customer's purchases and sales between the two dates.")
              .in("raporno", wire::Kind::Int32, "the report: 6 or 7")
              .in("bolum", wire::Kind::Int32, "the client's report section; not read")
              .in("idno", wire::Kind::Int32, "not read")
              .in("carino", wire::Kind::Int32, "the customer, or 0 for all customers (report 6, staff only)")
              .in("saticiadi", wire::Kind::Text,
                  "the representative whose customers report 6 over all customers lists; a representative (type "
                  "1) always gets their own")
              .in("tarih1", wire::Kind::Double, "a date (days since 1899-12-30)")
              .in("tarih2", wire::Kind::Double, "a date (days since 1899-12-30); report 7 spans the two")
              .streamLength("size")
              .returns(wire::Kind::Stream, "the PDF file")
              .forNonZeroCustomer()
              .numbers()
              .refuses({"Bilinmeyen rapor: <raporno>", "Geçersiz tarih", "Rapor için cari seçilmedi",
                        kStaffOnly}),
          [&db](const wire::Call& c, const Caller& who) {
        // Positions read here are 0 the report, 3 the customer, 4 the representative name, and 5
        // and 6 the dates.
        int report = argInt(c, 0);
        int carino = argInt(c, 3);
        double d1 = argDouble(c, 5), d2 = argDouble(c, 6);
        if (report != 6 && report != 7) refuse("Bilinmeyen rapor: " + std::to_string(report));
        // Customer number 0 means every customer, so only negative numbers are refused here, with
        // the unknown-customer text.
        if (carino < 0) refuse("Cari bulunamadı: " + std::to_string(carino));
        // A positive number goes through customerFor only for its refusals (unknown customer, or
        // one the caller may not act for); 0 skips it, which is why the declaration uses
        // forNonZeroCustomer.
        if (carino > 0) customerFor(db, who, carino);
        // argDouble has already refused non-finite dates; this also refuses any date whose
        // magnitude exceeds 2958465 days.
        if (std::fabs(d1) > 2958465 || std::fabs(d2) > 2958465) refuse("Geçersiz tarih");
        std::string repText = argText(c, 4);
        if (carino == 0) {
            // The list over many customers: staff only, a representative over their own customers.
            staffOnly(who);
            // A type 1 user's own name replaces whatever `saticiadi` was sent, so they cannot list
            // another representative's customers; a type 2 user keeps the sent name.
            if (who.user.type == 1) repText = who.user.name;
        }
        return Value::stream(reportPdf(db, report, carino, repText, d1, d2));
    });


    // ------------------------------------------------------------ reports
    static const Columns receivedColumns = {
        {"SATICIADI", kText, 50}, {"IDNO", kFloat},       {"CARINO", kInt},       {"TARIH", kDate},
        {"KUR", kText, 5},        {"KURTL", kFloat},      {"VERENIDNO", kInt},    {"KARGO", kText, 50},
        {"TESLIM", kText, 50},    {"VEREN", kText, 50},   {"CARIKOD", kText, 25}, {"CARIADI", kText, 100},
        {"DURUM", kText, 100},    {"KARGOADI", kText, 50}, {"VERGI", kFloat},     {"NETTUTAR", kFloat},
        {"TUTAR", kFloat}};
    r.add(Method("RaporAlinanSiparisler",
                 "The orders received from the user's customers between two days (both whole days included), "
                 "with the representative, state and the sums of their lines.")
              .session("bilgi")
              .in("tarih1", wire::Kind::Double, "the first day (days since 1899-12-30)")
              .in("tarih2", wire::Kind::Double, "the last day")
              .returnsTable(wire::Kind::RowSet, "one row per order", receivedColumns)
              .who(Access::Staff)
              .numbers(),
          [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        const User& u = who.user;
        // Both dates are cut to whole days and the end moved one day on, so both named days are
        // covered in full: tarih1 45000.7 and tarih2 45002.2 give 45000 and 45003, spanning
        // midnight before the first day to midnight after the last.
        double d1 = std::floor(argDouble(c, 1)), d2 = std::floor(argDouble(c, 2)) + 1;
        Table t = makeTable(receivedColumns);
        // Each order's lines are fetched and summed separately; the sums are rounded to two
        // decimals only once, when the row is written, not line by line.
        for (const Order& o : db.ordersBetween(d1, d2, repFilter(u))) {
            double gross = 0, net = 0, vat = 0;
            for (const OrderLine& l : db.orderLines(o.idno)) {
                LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
                gross += a.gross;
                net += a.net;
                vat += a.vat;
            }
            // Cells follow receivedColumns one for one; currency is always TL at rate 1.0, and the
            // last three cells put VAT under VERGI, net under NETTUTAR and gross under TUTAR.
            t.appendRow({S(o.repName), F(o.idno), I(o.carino), D(o.date), S("TL"), F(1.0), I(o.givenBy),
                         S(o.cargoKindName), S(o.deliveryName), S(o.givenByName), S(o.customerCode),
                         S(o.customerName), S(orderStateName(o.state)), S(o.cargoCompanyName), F(round2(vat)),
                         F(round2(net)), F(round2(gross))});
        }
        return Value::rowSet(std::move(t));
    });

    static const Columns bestSellerColumns = {
        {"BARKOD", kText, 50}, {"KOD", kText, 50},   {"ADI", kText, 100},    {"DEPARTMAN", kText, 50},
        {"MIKTAR", kFloat},    {"NETTUTAR", kFloat}, {"TLVERGI", kFloat},    {"TUTAR", kFloat}};
    r.add(Method("RaporEnCokSatilanStoklar",
                 "The parts ordered by the user's customers between two days, most ordered quantity first: "
                 "`BARKOD` the part's code, `KOD` its number, `DEPARTMAN` its group.")
              .session("bilgi")
              .in("tarih1", wire::Kind::Double, "the first day (days since 1899-12-30)")
              .in("tarih2", wire::Kind::Double, "the last day")
              .returnsTable(wire::Kind::RowSet, "one row per part", bestSellerColumns)
              .who(Access::Staff)
              .numbers(),
          [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        const User& u = who.user;
        double d1 = std::floor(argDouble(c, 1)), d2 = std::floor(argDouble(c, 2)) + 1;
        // Keyed by stock number, so the rows start in ascending stock number before sorting.
        std::map<int, SoldStock> sold;
        for (const OrderLine& l : db.orderLinesBetween(d1, d2, repFilter(u))) {
            // operator[] creates the entry on a part's first line; the code, name and group are
            // then rewritten by each later line of the same part, and the last line's values stay.
            auto& s = sold[l.stokno];
            s.code = l.item.code;
            s.name = l.item.name;
            s.group = l.item.group;
            LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
            s.qty += l.qty;
            s.net += a.net;
            s.vat += a.vat;
            s.gross += a.gross;
        }
        std::vector<std::pair<int, SoldStock>> rows(sold.begin(), sold.end());
        // stable_sort keeps equal quantities in ascending stock number: parts 7 and 3 at 5 each
        // and part 9 at 8 come out as 9, 3, 7.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.qty > b.second.qty; });
        Table t = makeTable(bestSellerColumns);
        for (auto& [stokno, s] : rows)
            t.appendRow({S(s.code), S(std::to_string(stokno)), S(s.name), S(s.group), F(s.qty), F(round2(s.net)),
                         F(round2(s.vat)), F(round2(s.gross))});
        return Value::rowSet(std::move(t));
    });

}

}  // namespace server::methods
