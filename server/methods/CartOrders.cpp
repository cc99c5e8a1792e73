/*
 * Registers the cart, order-placing and order-reading methods. Cart writes go through cartWrite,
 * which validates every number and then either builds a new selected line, priced by the server
 * for customers or by staff themselves, or updates an existing line of the same customer. Selected
 * cart lines are what SiparisKaydet asks storage to turn into one order. Before that, it checks
 * the delivery kind, the cargo kind, and a cargo company belonging to that kind against the same
 * lists that TeslimVer, KargoVer and KargolarVer return. The readers list orders with totals
 * recomputed from their lines, one order's lines, and one order's footer. The two readers that
 * take an order number refuse an order out of the caller's reach with the same message as a
 * missing one.
 */
#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>

namespace server::methods {

void registerCartAndOrderMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ cart
    // SepetEkle2 and SepetGuncelle2 share their argument layout; `sirano` 0 adds a line.
    // `verenid` (position 9) is not trusted: the line is given by the connection's user.
    auto cartWrite = [&db](const wire::Call& c, const Caller& who, bool add) {
        // The session record is read only for the checks sessionArg makes; the customer comes from
        // carino at position 1, not from the session.
        sessionArg(c, 0, who);
        const User& u = who.user;
        Customer cu = customerFor(db, who, argInt(c, 1));
        // Positions 5, 6 and 7 are miktar, kdv and fiyat.
        double qty = argDouble(c, 5), vat = argDouble(c, 6), price = argDouble(c, 7);
        // The four rates are gathered from ind1 at 8 and ind2 to ind4 at 11 to 13, skipping
        // verenid at 9 and the position-10 argument, which differs between the two methods.
        Rates rates{argDouble(c, 8), argDouble(c, 11), argDouble(c, 12), argDouble(c, 13)};
        // Every value is checked for every caller, so a customer whose price, VAT or rates will be
        // ignored is still refused when one of them is out of range.
        checkQuantity(qty);
        checkPrice(price);
        checkVat(vat);
        for (double r : rates) checkRate(r);
        bool staff = isStaff(u);
        if (add) {
            // Only adding reads stokno; an update keeps the line's part.
            int stokno = argInt(c, 2);
            auto item = db.stock(stokno);
            if (!item) refuse("Stok bulunamadı: " + std::to_string(stokno));
            CartLine l;
            l.carino = cu.carino;
            l.stokno = stokno;
            l.code = item->code;
            l.name = item->name;
            l.qty = qty;
            // The part's own VAT is the default; only staff replace it below.
            l.vat = item->vat;
            // Campaign pricing applies only when the user's type is not 4 and storage allows
            // campaigns for this customer. The customer's discount rates feed the price either
            // way.
            CustomerPrice p = customerPrice(*item, cu.discounts, u.type != 4 && db.campaignsAllowed(cu.carino));
            // The campaign flag comes from server pricing even when staff then set their own price
            // and rates.
            l.campaign = p.campaign ? 1 : 0;
            if (staff) {
                l.price = price;
                l.discounts = rates;
                // The VAT argument is a double but the line keeps an int, so lround rounds half
                // away from zero: 17.5 becomes 18 and 17.4 becomes 17.
                l.vat = static_cast<int>(std::lround(vat));
            } else {
                // Customers get the prices the server gives them, whatever the client sent.
                l.price = p.price;
                l.discounts = p.rates;
            }
            // A new line starts selected, so the next SiparisKaydet picks it up unless it is
            // unselected first.
            l.selected = 1;
            // The line is recorded under the connection's user and today's day count, whatever
            // verenid says.
            l.addedBy = u.id;
            l.addedAt = nowAsDays();
            // The result of addCartLine is not inspected, so reaching this point always answers 1.
            db.addCartLine(l);
            return Value::int32(1);
        }
        // For SepetGuncelle2, position 10 is _sepetsirano, the cart line to change.
        int sirano = argInt(c, 10);
        auto line = db.cartLine(sirano);
        // A line belonging to another customer is refused exactly like a missing one.
        if (!line || line->carino != cu.carino) refuse("Sepet satırı bulunamadı: " + std::to_string(sirano));
        // The quantity always changes. Price, rates and VAT change only for staff, so a customer's
        // update keeps the stored prices.
        line->qty = qty;
        if (staff) {
            line->price = price;
            line->discounts = rates;
            line->vat = static_cast<int>(std::lround(vat));
        }
        // The answer is 0 when storage reports that the line was not updated.
        return Value::int32(db.updateCartLine(*line) ? 1 : 0);
    };
    // The fourteen positions both share; only position 10 differs.
    auto cartMethod = [](const char* name, const char* what, const char* at10, const char* at10Meaning,
                         const char* resultMeaning) {
        // The fourteen positions, 0 to 13, must stay in the order cartWrite reads them by index;
        // moving one argument here shifts every value read after it.
        return Method(name, what)
            .session("bilgim")
            .in("carino", wire::Kind::Int32, "the customer whose cart it is")
            .in("stokno", wire::Kind::Int32, "the part (`STOK_STOKNO`); read by `SepetEkle2` only")
            .in("barkod", wire::Kind::Text, "the part's code; not read (the server takes the part's own)")
            .in("stokadi", wire::Kind::Text, "the part's name; not read")
            .in("miktar", wire::Kind::Double, "the quantity, above 0 and at most 100,000")
            .in("kdv", wire::Kind::Double, "the VAT rate in percent, 0 to 100; staff only, customers get the part's")
            .in("fiyat", wire::Kind::Double, "the unit price, 0 to 1,000,000,000; staff only, customers get the server's")
            .in("ind1", wire::Kind::Double, "the first discount rate, -100 to 100; staff only")
            .in("verenid", wire::Kind::Int32,
                "the acting user's number; not trusted: the line is recorded as given by the connection's user")
            .in(at10, wire::Kind::Int32, at10Meaning)
            .in("ind2", wire::Kind::Double, "the second discount rate, -100 to 100; staff only")
            .in("ind3", wire::Kind::Double, "the third discount rate, -100 to 100; staff only")
            .in("ind4", wire::Kind::Double, "the fourth discount rate, -100 to 100; staff only")
            .returns(wire::Kind::Int32, resultMeaning)
            .forCustomer()
            .numbers()
            .quantityChecked()
            .priceChecked()
            .vatAndRatesChecked();
    };
    r.add(cartMethod("SepetEkle2",
                     "Adds a line to the customer's cart (each call a new line, selected). For customers (types 3 "
                     "and 4) the server sets price, rates and VAT itself from the part and the customer's rates "
                     "whatever the call carries; sales staff (types 1 and 2) set their own.",
                     "k", "not read (the server decides the campaign price itself)", "1: the line was added")
              .refuses({"Stok bulunamadı: <stokno>"})
              .showing("A customer adding 2 of part 11: `[Object session, Int32 1, Int32 11, Text \"\", Text \"\", "
                       "Double 2, Double 20, Double 0, Double 0, Int32 0, Int32 0, Double 0, Double 0, Double 0]`; "
                       "answer: 14 Nulls, then `Int32 1`."),
          [cartWrite](const wire::Call& c, const Caller& who) { return cartWrite(c, who, true); });
    r.add(cartMethod("SepetGuncelle2",
                     "Changes a cart line's quantity; for sales staff also its unit price, rates and VAT.",
                     "_sepetsirano", "the cart line to change (`SIRANO`)", "1: the line was changed, 0: it was not")
              .refuses({"Sepet satırı bulunamadı: <_sepetsirano>"}),
          [cartWrite](const wire::Call& c, const Caller& who) { return cartWrite(c, who, false); });

    r.add(Method("SepetVer2", "The customer's cart, one row per line in the order added; `SEC` 1 marks a selected "
                              "line and `KALAN` holds the part's stock on hand.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returnsTable(wire::Kind::DataPacket, "the cart lines", lineColumns(), kLineTableTitle)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = lineTable();
        auto lines = db.cart(cu.carino);
        // Each row is built with the customer as well, and the flag is true, unlike the order-line
        // listings.
        for (const CartLine& l : lines) appendLineRow(t, fromCart(l, cu), true);
        return Value::dataPacket(std::move(t));
    });

    r.add(Method("SepetSecimGuncelle", "Selects or unselects a cart line for the next order.")
              .in("sirano", wire::Kind::Int32, "the cart line (`SIRANO`) of a customer the user may act for")
              .in("secim", wire::Kind::Int32, "1 selected, 0 not")
              .refuses({"Seçim 0 ya da 1 olmalı", "Sepet satırı bulunamadı: <sirano>"}),
          [&db](const wire::Call& c, const Caller& who) {
        // No session argument is taken here; access is decided from the cart line's own customer.
        int sirano = argInt(c, 0), secim = argInt(c, 1);
        if (secim != 0 && secim != 1) refuse("Seçim 0 ya da 1 olmalı");
        // Only lines of a customer the caller may act for; others look the same as missing ones.
        auto line = db.cartLine(sirano);
        // A missing line leaves cu empty, which the next check turns into the not-found refusal.
        auto cu = line ? db.customer(line->carino) : std::nullopt;
        // A failing setCartSelection is reported as a missing line too, so the caller cannot tell
        // a foreign line, a missing line and a failed write apart.
        if (!cu || !mayActFor(who.user, *cu) || !db.setCartSelection(sirano, secim)) refuse("Sepet satırı bulunamadı: " + std::to_string(sirano));
        // Success returns an empty value; the method declares no result.
        return Value();
    });

    r.add(Method("SepetSatirSil", "Deletes one line of the session's customer's cart.")
              .session("bilgi", "the session record; its `CARINO` is the customer")
              .in("satirno", wire::Kind::Int32, "the cart line (`SIRANO`)")
              .in("aciklamam", wire::Kind::Text, "the line's part code for the client's message; not read")
              .returns(wire::Kind::Int32, "1: deleted, 0: the line was already gone (no error)")
              .forCustomer()
              .refuses({"Geçersiz sepet satırı: <satirno>"}),
          [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        int sirano = argInt(c, 1);
        // Zero and negative line numbers are refused before storage is asked.
        if (sirano <= 0) refuse("Geçersiz sepet satırı: " + std::to_string(sirano));
        // A line someone else already removed is no error: the cart is as the caller wanted it.
        return Value::int32(db.deleteCartLine(sirano, cu.carino) ? 1 : 0);
    });

    r.add(Method("SepetHepsiniSil", "Empties the session's customer's cart.")
              .session("bilgi", "the session record; its `CARINO` is the customer")
              .returns(wire::Kind::Int32, "the number of lines deleted")
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        // The count comes straight from clearCart, so an already empty cart answers 0.
        return Value::int32(db.clearCart(cu.carino));
    });

    r.add(Method("TeslimVer", "The delivery kinds an order may name (`_teslim` of `SiparisKaydet`).")
              .returnsTable(wire::Kind::RowSet, "one row per delivery kind", kindColumns(), kKindTableTitle),
          [&db](const wire::Call&, const Caller&) { return kindRows(db.deliveryKinds()); });
    r.add(Method("KargoVer", "The cargo kinds an order may name (`_kargo` of `SiparisKaydet`).")
              .returnsTable(wire::Kind::RowSet, "one row per cargo kind", kindColumns(), kKindTableTitle),
          [&db](const wire::Call&, const Caller&) { return kindRows(db.cargoKinds()); });
    // The column set is built once and shared by every call; appendRow below must give its values
    // in the same order: ADI, SIRANO, UYARI.
    static const Columns companyColumns = {{"ADI", kText, 50}, {"SIRANO", kInt}, {"UYARI", kText, 250}};
    r.add(Method("KargolarVer", "The cargo companies of one cargo kind (`_kargoyeni` of `SiparisKaydet`), by name; "
                                "`UYARI` is a warning the client shows when the company is picked, or empty.")
              .in("gn", wire::Kind::Int32, "the cargo kind (`SIRANO` of `KargoVer`)")
              .returnsTable(wire::Kind::RowSet, "one row per cargo company", companyColumns)
              .refuses({"Kargo türü bulunamadı: <gn>"}),
          [&db](const wire::Call& c, const Caller&) {
        int kind = argInt(c, 0);
        bool known = false;
        // Once a match is seen, known stays true. An unknown kind is refused, while a known kind
        // without companies gives an empty table.
        for (auto& k : db.cargoKinds()) known = known || k.id == kind;
        if (!known) refuse("Kargo türü bulunamadı: " + std::to_string(kind));
        Table t = makeTable(companyColumns);
        for (auto& k : db.cargoCompanies(kind)) t.appendRow({S(k.name), I(k.id), S(k.warning)});
        return Value::rowSet(std::move(t));
    });

    r.addWithOutputs(
        Method("SiparisKaydet",
               "Sends the customer's selected cart lines (`SEC` 1) as one new order in state \"Alındı\" and "
               "removes them from the cart, in one transaction. With no selected line nothing changes.")
            .session("BB")
            .in("_carino", wire::Kind::Int32, "the customer")
            .in("_teslim", wire::Kind::Int32, "the delivery kind (`SIRANO` of `TeslimVer`)")
            .in("_kargo", wire::Kind::Int32, "the cargo kind (`SIRANO` of `KargoVer`)")
            .in("_aciklama", wire::Kind::Text, "the customer's message with the order, at most 4,000 bytes")
            .inOut("_verenid", wire::Kind::Int32,
                   "in: the acting user's number, not trusted (the order is recorded as given by the connection's "
                   "user); out: the new order's number (`IDNO` of `OncekiSiparisler`), 0 when nothing was saved")
            .in("_kargoyeni", wire::Kind::Int32, "the cargo company (`SIRANO` of `KargolarVer` for `_kargo`)")
            .returns(wire::Kind::Bool, "true: the order was saved; false: no line was selected")
            .forCustomer()
            .refuses({"Mesaj çok uzun (en fazla 4000 karakter)", "Teslim şekli bulunamadı: <_teslim>",
                      "Kargo türü bulunamadı: <_kargo>", "Kargo firması bu kargo türünde yok: <_kargoyeni>"})
            .showing("An order saved as number 512: the answer is `[Null, Null, Null, Null, Null, Int32 512, Null, "
                     "Bool true]`. A client that reads only the result (position 7) works as before; the number is "
                     "at position 5."),
        [&db](const wire::Call& c, const Caller& who, Outputs& out) {
        // The session is only checked; the customer comes from _carino at position 1.
        sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, argInt(c, 1));
        Order o;
        o.carino = cu.carino;
        o.deliveryKind = argInt(c, 2);
        o.cargoKind = argInt(c, 3);
        o.message = argText(c, 4);
        o.cargoCompany = argInt(c, 6);
        // The length limit is applied before any list is loaded.
        if (o.message.size() > 4000) refuse("Mesaj çok uzun (en fazla 4000 karakter)");
        bool known = false;
        // Delivery kind, cargo kind and cargo company are checked in that order, and the first
        // failure is the one reported.
        for (auto& k : db.deliveryKinds()) known = known || k.id == o.deliveryKind;
        if (!known) refuse("Teslim şekli bulunamadı: " + std::to_string(o.deliveryKind));
        known = false;
        for (auto& k : db.cargoKinds()) known = known || k.id == o.cargoKind;
        if (!known) refuse("Kargo türü bulunamadı: " + std::to_string(o.cargoKind));
        known = false;
        // Companies are looked up within the chosen cargo kind, so a company that exists under
        // another kind is refused.
        for (auto& k : db.cargoCompanies(o.cargoKind)) known = known || k.id == o.cargoCompany;
        if (!known) refuse("Kargo firması bu kargo türünde yok: " + std::to_string(o.cargoCompany));
        // `_verenid` (position 5) is not trusted: the order is given by the connection's user.
        o.givenBy = who.user.id;
        o.date = nowAsDays();
        // An empty result means nothing was saved, which per the method's contract happens when no
        // line was selected.
        std::optional<int> idno = db.saveOrder(o);
        // The inOut position 5 always receives a value. For an order saved as 512 the caller reads
        // Int32 512 there and true as the result; with nothing saved it reads 0 and false.
        out.set(5, Value::int32(idno.value_or(0)));
        return Value::boolean(idno.has_value());
    });

    // ------------------------------------------------------------ orders
    static const Columns orderColumns = {{"CARINO", kInt},       {"IDNO", kInt},            {"TARIH", kDate},
                             {"KUR", kText, 5},      {"KURTL", kFloat},         {"VERENIDNO", kInt},
                             {"KARGO", kText, 50},   {"TESLIM", kText, 50},     {"VEREN", kText, 50},
                             {"CARIKOD", kText, 25}, {"CARIADI", kText, 100},   {"VERGI", kFloat},
                             {"NETTUTAR", kFloat},   {"TUTAR", kFloat},         {"DURUM", kText, 50},
                             {"KARGOADI", kText, 50}, {"VERENINNOTU", kText, 4000}, {"ALANNOTU", kText, 4000}};
    r.add(Method("OncekiSiparisler",
                 "The customer's orders, newest first: `IDNO` the order number, `KARGO` the cargo kind, `TESLIM` "
                 "the delivery kind, `VEREN` who sent it, `VERGI`, `NETTUTAR` and `TUTAR` the sums of its lines, "
                 "`DURUM` its state (\"Alındı\", \"Onaylandı\", \"Görüldü\", \"Parçalı Hazırlandı\", "
                 "\"Hazırlandı\", \"Sevk Edildi\"), `KARGOADI` the cargo company, `VERENINNOTU` the sender's "
                 "message and `ALANNOTU` the order taker's note.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returnsTable(wire::Kind::RowSet, "one row per order", orderColumns)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = makeTable(orderColumns);
        for (const Order& o : db.orders(cu.carino)) {
            // Totals are recomputed from the lines on every call, with one orderLines query per
            // order. Rounding is applied only to the three sums, not to each line.
            double gross = 0, net = 0, vat = 0;
            for (const OrderLine& l : db.orderLines(o.idno)) {
                LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
                gross += a.gross;
                net += a.net;
                vat += a.vat;
            }
            // KUR is always "TL" and KURTL 1.0. VERGI, NETTUTAR and TUTAR take the VAT, net and
            // gross sums in that order, matching the position of each column in orderColumns.
            t.appendRow({I(o.carino), I(o.idno), D(o.date), S("TL"), F(1.0), I(o.givenBy), S(o.cargoKindName),
                         S(o.deliveryName), S(o.givenByName), S(o.customerCode), S(o.customerName), F(round2(vat)),
                         F(round2(net)), F(round2(gross)), S(orderStateName(o.state)), S(o.cargoCompanyName),
                         S(o.message), S(o.note)});
        }
        return Value::rowSet(std::move(t));
    });

    r.add(Method("SiparisAyrintisi2", "The lines of one order, `TESLIM` and `KARGO` filled.")
              .in("carino", wire::Kind::Int32, "the customer")
              .in("idnosu", wire::Kind::Int32, "the order (`IDNO`), which must be the customer's")
              .returnsTable(wire::Kind::RowSet, "one row per order line", lineColumns(), kLineTableTitle)
              .forCustomer()
              .refuses({"Sipariş bulunamadı: <idnosu>"}),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int idno = argInt(c, 1);
        auto o = db.order(idno);
        // An order of another customer is refused exactly like a missing one.
        if (!o || o->carino != cu.carino) refuse("Sipariş bulunamadı: " + std::to_string(idno));
        Table t = lineTable();
        auto lines = db.orderLines(idno);
        // The order's delivery and cargo kind names are passed along, so every line carries them
        // in TESLIM and KARGO.
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l, o->deliveryName, o->cargoKindName), false);
        return Value::rowSet(std::move(t));
    });

    r.add(Method("SiparisAytintisiDip",
                 "The footer of one order: state, delivery kind, cargo kind, cargo company, sender, the sender's "
                 "message, the order taker's note and the seller's note.")
              .in("carino", wire::Kind::Int32, "the order's customer; 0: whatever its customer")
              .in("siranosu", wire::Kind::Int32, "the order (`IDNO`) of a customer the user may act for")
              .returnsRecord(TSiparisDipAyrinti::kTypeName, "the order's footer")
              .refuses({"Sipariş bulunamadı: <siranosu>"}),
          [&db](const wire::Call& c, const Caller& who) {
        // A carino of 0 or below skips the customer match, but access is still checked against the
        // order's own customer through mayActFor.
        int carino = argInt(c, 0), idno = argInt(c, 1);
        auto o = db.order(idno);
        auto cu = o ? db.customer(o->carino) : std::nullopt;
        // A missing order, a customer mismatch, a missing customer or no right to act all give the
        // same refusal.
        if (!o || (carino > 0 && o->carino != carino) || !cu || !mayActFor(who.user, *cu))
            refuse("Sipariş bulunamadı: " + std::to_string(idno));
        TSiparisDipAyrinti d;
        d.SetDurumu(orderStateName(o->state));
        d.SetTeslimCinsi(o->deliveryName);
        d.SetKargoCinsi(o->cargoKindName);
        d.SetKargo(o->cargoCompanyName);
        d.SetVeren(o->givenByName);
        d.SetSizinMesaj(o->message);
        d.SetBizimMesaj(o->note);
        d.SetSaticiNotu(o->sellerNote);
        // The footer record travels as a JSON object.
        return Value::object(d.toJson());
    });

}

}  // namespace server::methods
