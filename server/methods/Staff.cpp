#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

#include "server/Documents.h"

namespace server::methods {

void registerStaffMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ customer picker
    r.add("CariAra", "ot", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
        Table t = customerTable();
        for (auto& s : db.searchCustomers(foldSearchText(argText(c, 1)), repFilter(u))) appendCustomerRow(t, s);
        return Value::rowSet(std::move(t));
    });
    r.add("SepetSayisi", "o", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
        return Value::int32(db.customersWithCart(repFilter(u)));
    });
    r.add("TusSonuclariVer", "o", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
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
    r.add("CariSepetVer", "oi", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
        int n = argInt(c, 1);
        if (n < 1 || n > 7) refuse("Durum 1 ile 7 arasında olmalı");
        // Buttons 2..7 list by order state: received, approved, seen, partly prepared, prepared, shipped.
        static const int stateOfButton[8] = {0, 1, kReceived, kApproved, kSeen, kPartlyPrepared, kPrepared, kShipped};
        Table t = customerTable();
        for (auto& s : db.customersByState(stateOfButton[n], repFilter(u))) appendCustomerRow(t, s);
        return Value::rowSet(std::move(t));
    });

    r.add("RaporGetir", "iiiitddL", [&db](const wire::Call& c, const Caller& who) {
        int report = argInt(c, 0);
        int carino = argInt(c, 3);
        double d1 = argDouble(c, 5), d2 = argDouble(c, 6);
        if (report != 6 && report != 7) refuse("Bilinmeyen rapor: " + std::to_string(report));
        if (carino < 0) refuse("Cari bulunamadı: " + std::to_string(carino));
        if (carino > 0) customerFor(db, who, carino);
        if (std::fabs(d1) > 2958465 || std::fabs(d2) > 2958465) refuse("Geçersiz tarih");
        std::string repText = argText(c, 4);
        if (carino == 0) {
            // The list over many customers: staff only, a representative over their own customers.
            staffOnly(who);
            if (who.user.type == 1) repText = who.user.name;
        }
        return Value::stream(reportPdf(db, report, carino, repText, d1, d2));
    });


    // ------------------------------------------------------------ reports
    r.add("RaporAlinanSiparisler", "odd", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
        double d1 = std::floor(argDouble(c, 1)), d2 = std::floor(argDouble(c, 2)) + 1;
        Table t = makeTable({{"SATICIADI", kText, 50}, {"IDNO", kFloat}, {"CARINO", kInt}, {"TARIH", kDate},
                             {"KUR", kText, 5}, {"KURTL", kFloat}, {"VERENIDNO", kInt}, {"KARGO", kText, 50},
                             {"TESLIM", kText, 50}, {"VEREN", kText, 50}, {"CARIKOD", kText, 25},
                             {"CARIADI", kText, 100}, {"DURUM", kText, 100}, {"KARGOADI", kText, 50},
                             {"VERGI", kFloat}, {"NETTUTAR", kFloat}, {"TUTAR", kFloat}});
        for (const Order& o : db.ordersBetween(d1, d2, repFilter(u))) {
            double gross = 0, net = 0, vat = 0;
            for (const OrderLine& l : db.orderLines(o.idno)) {
                LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
                gross += a.gross;
                net += a.net;
                vat += a.vat;
            }
            t.appendRow({S(o.repName), F(o.idno), I(o.carino), D(o.date), S("TL"), F(1.0), I(o.givenBy),
                         S(o.cargoKindName), S(o.deliveryName), S(o.givenByName), S(o.customerCode),
                         S(o.customerName), S(orderStateName(o.state)), S(o.cargoCompanyName), F(round2(vat)),
                         F(round2(net)), F(round2(gross))});
        }
        return Value::rowSet(std::move(t));
    });

    r.add("RaporEnCokSatilanStoklar", "odd", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        staffOnly(who);
        const User& u = who.user;
        double d1 = std::floor(argDouble(c, 1)), d2 = std::floor(argDouble(c, 2)) + 1;
        std::map<int, SoldStock> sold;
        for (const OrderLine& l : db.orderLinesBetween(d1, d2, repFilter(u))) {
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
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.qty > b.second.qty; });
        Table t = makeTable({{"BARKOD", kText, 50}, {"KOD", kText, 50}, {"ADI", kText, 100}, {"DEPARTMAN", kText, 50},
                             {"MIKTAR", kFloat}, {"NETTUTAR", kFloat}, {"TLVERGI", kFloat}, {"TUTAR", kFloat}});
        for (auto& [stokno, s] : rows)
            t.appendRow({S(s.code), S(std::to_string(stokno)), S(s.name), S(s.group), F(s.qty), F(round2(s.net)),
                         F(round2(s.vat)), F(round2(s.gross))});
        return Value::rowSet(std::move(t));
    });

}

}  // namespace server::methods
