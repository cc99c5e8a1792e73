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
        sessionArg(c, 0, who);
        const User& u = who.user;
        Customer cu = customerFor(db, who, argInt(c, 1));
        double qty = argDouble(c, 5), vat = argDouble(c, 6), price = argDouble(c, 7);
        Rates rates{argDouble(c, 8), argDouble(c, 11), argDouble(c, 12), argDouble(c, 13)};
        checkQuantity(qty);
        checkPrice(price);
        checkVat(vat);
        for (double r : rates) checkRate(r);
        bool staff = isStaff(u);
        if (add) {
            int stokno = argInt(c, 2);
            auto item = db.stock(stokno);
            if (!item) refuse("Stok bulunamadı: " + std::to_string(stokno));
            CartLine l;
            l.carino = cu.carino;
            l.stokno = stokno;
            l.code = item->code;
            l.name = item->name;
            l.qty = qty;
            l.vat = item->vat;
            CustomerPrice p = customerPrice(*item, cu.discounts, u.type != 4 && db.campaignsAllowed(cu.carino));
            l.campaign = p.campaign ? 1 : 0;
            if (staff) {
                l.price = price;
                l.discounts = rates;
                l.vat = static_cast<int>(std::lround(vat));
            } else {
                // Customers get the prices the server gives them, whatever the client sent.
                l.price = p.price;
                l.discounts = p.rates;
            }
            l.selected = 1;
            l.addedBy = u.id;
            l.addedAt = nowAsDays();
            db.addCartLine(l);
            return Value::int32(1);
        }
        int sirano = argInt(c, 10);
        auto line = db.cartLine(sirano);
        if (!line || line->carino != cu.carino) refuse("Sepet satırı bulunamadı: " + std::to_string(sirano));
        line->qty = qty;
        if (staff) {
            line->price = price;
            line->discounts = rates;
            line->vat = static_cast<int>(std::lround(vat));
        }
        return Value::int32(db.updateCartLine(*line) ? 1 : 0);
    };
    r.add("SepetEkle2", "oiittddddiiddd", [cartWrite](const wire::Call& c, const Caller& who) { return cartWrite(c, who, true); });
    r.add("SepetGuncelle2", "oiittddddiiddd", [cartWrite](const wire::Call& c, const Caller& who) { return cartWrite(c, who, false); });

    r.add("SepetVer2", "i", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = lineTable();
        auto lines = db.cart(cu.carino);
        for (const CartLine& l : lines) appendLineRow(t, fromCart(l, cu), true);
        return Value::dataPacket(std::move(t));
    });

    r.add("SepetSecimGuncelle", "ii", [&db](const wire::Call& c, const Caller& who) {
        int sirano = argInt(c, 0), secim = argInt(c, 1);
        if (secim != 0 && secim != 1) refuse("Seçim 0 ya da 1 olmalı");
        // Only lines of a customer the caller may act for; others look the same as missing ones.
        auto line = db.cartLine(sirano);
        auto cu = line ? db.customer(line->carino) : std::nullopt;
        if (!cu || !mayActFor(who.user, *cu) || !db.setCartSelection(sirano, secim)) refuse("Sepet satırı bulunamadı: " + std::to_string(sirano));
        return Value();
    });

    r.add("SepetSatirSil", "oit", [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        int sirano = argInt(c, 1);
        if (sirano <= 0) refuse("Geçersiz sepet satırı: " + std::to_string(sirano));
        // A line someone else already removed is no error: the cart is as the caller wanted it.
        return Value::int32(db.deleteCartLine(sirano, cu.carino) ? 1 : 0);
    });

    r.add("SepetHepsiniSil", "o", [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, s.CARINO());
        return Value::int32(db.clearCart(cu.carino));
    });

    r.add("TeslimVer", "", [&db](const wire::Call&, const Caller&) { return kindRows(db.deliveryKinds()); });
    r.add("KargoVer", "", [&db](const wire::Call&, const Caller&) { return kindRows(db.cargoKinds()); });
    r.add("KargolarVer", "i", [&db](const wire::Call& c, const Caller&) {
        int kind = argInt(c, 0);
        bool known = false;
        for (auto& k : db.cargoKinds()) known = known || k.id == kind;
        if (!known) refuse("Kargo türü bulunamadı: " + std::to_string(kind));
        Table t = makeTable({{"ADI", kText, 50}, {"SIRANO", kInt}, {"UYARI", kText, 250}});
        for (auto& k : db.cargoCompanies(kind)) t.appendRow({S(k.name), I(k.id), S(k.warning)});
        return Value::rowSet(std::move(t));
    });

    r.add("SiparisKaydet", "oiiitii", [&db](const wire::Call& c, const Caller& who) {
        sessionArg(c, 0, who);
        Customer cu = customerFor(db, who, argInt(c, 1));
        Order o;
        o.carino = cu.carino;
        o.deliveryKind = argInt(c, 2);
        o.cargoKind = argInt(c, 3);
        o.message = argText(c, 4);
        o.cargoCompany = argInt(c, 6);
        if (o.message.size() > 4000) refuse("Mesaj çok uzun (en fazla 4000 karakter)");
        bool known = false;
        for (auto& k : db.deliveryKinds()) known = known || k.id == o.deliveryKind;
        if (!known) refuse("Teslim şekli bulunamadı: " + std::to_string(o.deliveryKind));
        known = false;
        for (auto& k : db.cargoKinds()) known = known || k.id == o.cargoKind;
        if (!known) refuse("Kargo türü bulunamadı: " + std::to_string(o.cargoKind));
        known = false;
        for (auto& k : db.cargoCompanies(o.cargoKind)) known = known || k.id == o.cargoCompany;
        if (!known) refuse("Kargo firması bu kargo türünde yok: " + std::to_string(o.cargoCompany));
        // `_verenid` (position 5) is not trusted: the order is given by the connection's user.
        o.givenBy = who.user.id;
        o.date = nowAsDays();
        return Value::boolean(db.saveOrder(o).has_value());
    });

    // ------------------------------------------------------------ orders
    r.add("OncekiSiparisler", "i", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = makeTable({{"CARINO", kInt},       {"IDNO", kInt},            {"TARIH", kDate},
                             {"KUR", kText, 5},      {"KURTL", kFloat},         {"VERENIDNO", kInt},
                             {"KARGO", kText, 50},   {"TESLIM", kText, 50},     {"VEREN", kText, 50},
                             {"CARIKOD", kText, 25}, {"CARIADI", kText, 100},   {"VERGI", kFloat},
                             {"NETTUTAR", kFloat},   {"TUTAR", kFloat},         {"DURUM", kText, 50},
                             {"KARGOADI", kText, 50}, {"VERENINNOTU", kText, 4000}, {"ALANNOTU", kText, 4000}});
        for (const Order& o : db.orders(cu.carino)) {
            double gross = 0, net = 0, vat = 0;
            for (const OrderLine& l : db.orderLines(o.idno)) {
                LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
                gross += a.gross;
                net += a.net;
                vat += a.vat;
            }
            t.appendRow({I(o.carino), I(o.idno), D(o.date), S("TL"), F(1.0), I(o.givenBy), S(o.cargoKindName),
                         S(o.deliveryName), S(o.givenByName), S(o.customerCode), S(o.customerName), F(round2(vat)),
                         F(round2(net)), F(round2(gross)), S(orderStateName(o.state)), S(o.cargoCompanyName),
                         S(o.message), S(o.note)});
        }
        return Value::rowSet(std::move(t));
    });

    r.add("SiparisAyrintisi2", "ii", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int idno = argInt(c, 1);
        auto o = db.order(idno);
        if (!o || o->carino != cu.carino) refuse("Sipariş bulunamadı: " + std::to_string(idno));
        Table t = lineTable();
        auto lines = db.orderLines(idno);
        for (const OrderLine& l : lines) appendLineRow(t, fromOrderLine(l, o->deliveryName, o->cargoKindName), false);
        return Value::rowSet(std::move(t));
    });

    r.add("SiparisAytintisiDip", "ii", [&db](const wire::Call& c, const Caller& who) {
        int carino = argInt(c, 0), idno = argInt(c, 1);
        auto o = db.order(idno);
        auto cu = o ? db.customer(o->carino) : std::nullopt;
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
        return Value::object(d.toJson());
    });

}

}  // namespace server::methods
