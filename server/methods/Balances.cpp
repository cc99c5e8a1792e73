#include "server/methods/Tables.h"

#include <cmath>

namespace server::methods {

void registerBalanceMethods(Registry& r) {
    Storage& db = r.storage();

    r.add("BakiyelerVer2", "i", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = lineTable();
        auto lines = db.balances(cu.carino);
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l), false);
        return Value::rowSet(std::move(t));
    });

    // The three balance commands find the order line by `siparissirano` within the session's customer.
    auto balanceLine = [&db](const wire::Call& c, const Caller& who) -> OrderLine {
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        int id = argInt(c, 3), stokno = argInt(c, 1);
        auto l = db.orderLine(id);
        if (!l || l->carino != cu.carino || (stokno > 0 && l->stokno != stokno))
            refuse("Sipariş satırı bulunamadı: " + std::to_string(id));
        if (l->closed) refuse("Bu sipariş bakiyesi kapatılmış: " + std::to_string(id));
        return *l;
    };
    r.add("BakiyeDuzenle", "oiiiddt", [&db, balanceLine](const wire::Call& c, const Caller& who) {
        OrderLine l = balanceLine(c, who);
        return Value::int32(db.closeBalance(l.id) ? 1 : 0);
    });
    r.add("BakiyeDegistir", "oiiiddt", [&db, balanceLine](const wire::Call& c, const Caller& who) {
        OrderLine l = balanceLine(c, who);
        double q = argDouble(c, 5);
        checkQuantity(q);
        return Value::int32(db.setBalance(l.id, q) ? 1 : 0);
    });
    r.add("BakiyeFiyatDegistir", "oiiiddtdd", [&db, balanceLine](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        if (who.user.type != 2) refuse("Fiyat değiştirme yetkiniz yok");
        OrderLine l = balanceLine(c, who);
        double price = argDouble(c, 7), rate = argDouble(c, 8);
        checkPrice(price);
        if (rate < 0 || rate > 100) refuse("İndirim oranı 0 ile 100 arasında olmalı");
        return Value::int32(db.setLinePrice(l.id, price, rate) ? 1 : 0);
    });

    r.add("TumSiparislerVer", "ii", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int stokno = argInt(c, 1);
        if (stokno < 0) refuse("Geçersiz stok numarası: " + std::to_string(stokno));
        Table t = lineTable();
        auto lines = db.orderLinesOf(cu.carino, stokno);
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l), false);
        return Value::rowSet(std::move(t));
    });

}

}  // namespace server::methods
