/*
 * Registers the balance methods: two listings that turn a customer's stored order lines into the
 * shared line table, and three commands that close, resize or reprice one open order line. The
 * three commands share one argument layout, built by balanceMethod, and one lookup, balanceLine.
 * That lookup resolves the line through the session's customer and refuses before any write is
 * attempted. Each command answers 1 only when its storage call reports a change, and 0 otherwise.
 */
#include "server/methods/Tables.h"

#include <cmath>

namespace server::methods {

void registerBalanceMethods(Registry& r) {
    Storage& db = r.storage();

    r.add(Method("BakiyelerVer2",
                 "The customer's open balances: order lines not closed whose ordered quantity is above the "
                 "delivered one; `KALAN` is the outstanding quantity, `STOKHAR_NO` the order line.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returnsTable(wire::Kind::RowSet, "one row per open order line", lineColumns(), kLineTableTitle)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        // The customer comes from customerFor rather than straight from the argument, so every row
        // below belongs to the resolved customer's carino.
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = lineTable();
        auto lines = db.balances(cu.carino);
        // The same row builder serves the cart listing, which passes true here instead of false.
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l), false);
        return Value::rowSet(std::move(t));
    });

    // The three balance commands find the order line by `siparissirano` within the session's customer.
    auto balanceLine = [&db](const wire::Call& c, const Caller& who) -> OrderLine {
        // The session sits at position 0, and its CARINO, not a separate argument, picks the
        // customer whose line may be touched.
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        // Positions follow balanceMethod's layout: 1 is stokno and 3 is siparissirano, while 2, 4
        // and 6 are never read.
        int id = argInt(c, 3), stokno = argInt(c, 1);
        auto l = db.orderLine(id);
        // A line of another customer gets the same refusal as a missing one. A stokno of 0 or
        // below skips the part check, so id 77 with stokno 0 passes for any part.
        if (!l || l->carino != cu.carino || (stokno > 0 && l->stokno != stokno))
            refuse("Sipariş satırı bulunamadı: " + std::to_string(id));
        // The closed check runs after the ownership check, so a closed line of another customer is
        // reported as not found rather than as closed.
        if (l->closed) refuse("Bu sipariş bakiyesi kapatılmış: " + std::to_string(id));
        return *l;
    };
    // The seven positions the three balance commands share.
    auto balanceMethod = [](const char* name, const char* what, const char* bakiyeMeaning) {
        // Positions 0 to 6 are fixed here, and methods that need more append them after, which is
        // why BakiyeFiyatDegistir reads its price and rate at 7 and 8.
        return Method(name, what)
            .session("k", "the session record; its `CARINO` is the order line's customer")
            .in("stokno", wire::Kind::Int32, "the line's part; 0 skips this check")
            .in("sepetsirano", wire::Kind::Int32, "the cart line the order line came from; not read")
            .in("siparissirano", wire::Kind::Int32, "the order line (`STOKHAR_NO`)")
            .in("Adet", wire::Kind::Double, "the ordered quantity as the client shows it; not read")
            .in("Bakiye", wire::Kind::Double, bakiyeMeaning)
            .in("barkod", wire::Kind::Text, "the part's code; not read")
            .returns(wire::Kind::Int32, "1: changed, 0: not")
            .forCustomer()
            .refuses({"Sipariş satırı bulunamadı: <siparissirano>", "Bu sipariş bakiyesi kapatılmış: <siparissirano>"});
    };
    r.add(balanceMethod("BakiyeDuzenle", "Closes the balance of an open order line.", "not read"),
          [&db, balanceLine](const wire::Call& c, const Caller& who) {
        OrderLine l = balanceLine(c, who);
        return Value::int32(db.closeBalance(l.id) ? 1 : 0);
    });
    r.add(balanceMethod("BakiyeDegistir",
                        "Sets the outstanding quantity of an open order line (ordered = delivered + `Bakiye`).",
                        "the new outstanding quantity, above 0 and at most 100,000")
              .numbers()
              .quantityChecked(),
          [&db, balanceLine](const wire::Call& c, const Caller& who) {
        OrderLine l = balanceLine(c, who);
        // Position 5 is Bakiye, the new outstanding quantity; it is checked before setBalance is
        // called.
        double q = argDouble(c, 5);
        checkQuantity(q);
        return Value::int32(db.setBalance(l.id, q) ? 1 : 0);
    });
    r.add(balanceMethod("BakiyeFiyatDegistir",
                        "Sets the unit price and the first discount rate of an open order line; the first price "
                        "stays in `ILKFIYAT`.",
                        "not read")
              .in("fiyat", wire::Kind::Double, "the new unit price, 0 to 1,000,000,000")
              .in("ind", wire::Kind::Double, "the new first discount rate, 0 to 100")
              .who(Access::Manager)
              .numbers()
              .priceChecked()
              .refuses({"İndirim oranı 0 ile 100 arasında olmalı"}),
          [&db, balanceLine](const wire::Call& c, const Caller& who) {
        OrderLine l = balanceLine(c, who);
        // Positions 7 and 8 are the fiyat and ind arguments appended after the shared seven.
        double price = argDouble(c, 7), rate = argDouble(c, 8);
        checkPrice(price);
        // Both bounds are inclusive: 0 and 100 pass, and 100.5 is refused. Because the price is
        // checked first, a call with both values bad reports the price.
        if (rate < 0 || rate > 100) refuse("İndirim oranı 0 ile 100 arasında olmalı");
        return Value::int32(db.setLinePrice(l.id, price, rate) ? 1 : 0);
    });

    r.add(Method("TumSiparislerVer",
                 "Every order line of the customer, newest order first, closed lines included with `KALAN` 0.")
              .in("carino", wire::Kind::Int32, "the customer")
              .in("stokno", wire::Kind::Int32, "a part, or 0 for all parts")
              .returnsTable(wire::Kind::RowSet, "one row per order line", lineColumns(), kLineTableTitle)
              .forCustomer()
              .refuses({"Geçersiz stok numarası: <stokno>"}),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int stokno = argInt(c, 1);
        // A stokno of 0 is passed on to orderLinesOf as is, and there it stands for all parts;
        // only negative values are refused.
        if (stokno < 0) refuse("Geçersiz stok numarası: " + std::to_string(stokno));
        Table t = lineTable();
        auto lines = db.orderLinesOf(cu.carino, stokno);
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l), false);
        return Value::rowSet(std::move(t));
    });

}

}  // namespace server::methods
