#include "server/methods/Tables.h"

#include <cmath>
#include <array>
#include <optional>
#include <unordered_map>

namespace server::methods {

void registerCatalogueMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ catalogue
    // Prices for the session's customer; staff without a customer see list prices.
    auto priceContext = [&db](const TSonucBilgisi& s, const Caller& who, Rates& rates, bool& campaigns) {
        rates = {};
        campaigns = who.user.type != 4;
        if (s.CARINO() > 0) {
            Customer cu = customerFor(db, who, s.CARINO());
            rates = cu.discounts;
            campaigns = campaigns && db.campaignsAllowed(cu.carino);
        } else if (!isStaff(who.user)) {
            refuse("Cari seçilmedi");
        }
    };

    r.add("StokAraGetirTarvo", "to", [&db, priceContext](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 1, who);
        Rates rates;
        bool campaigns = true;
        priceContext(s, who, rates, campaigns);
        auto words = searchWords(argText(c, 0));
        StockPacket packet(rates, campaigns, kSearchRowCap);
        db.eachStockFound(words, kSearchRowCap, [&packet](const StockView& s) { packet.add(s); });
        return packet.finish();
    });

    r.add("ResimVer5", "iL", [&db](const wire::Call& c, const Caller&) {
        int stokno = argInt(c, 0);
        if (stokno <= 0) refuse("Geçersiz stok numarası: " + std::to_string(stokno));
        auto p = db.picture(stokno);
        if (!p || p->mime != "image/jpeg") return Value::stream({});
        return Value::stream(std::move(p->bytes));
    });

    r.add("StokHareketVer", "ii", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int stokno = argInt(c, 1);
        auto item = db.stock(stokno);
        if (!item) refuse("Stok bulunamadı: " + std::to_string(stokno));
        Table t = makeTable({{"BARKOD", kText, 50},      {"TARIH", kDate},          {"TURU", kText, 50},
                             {"EVRAKSERI", kText, 10},   {"EVRAKSIRA", kText, 20},  {"MIKTAR", kFloat},
                             {"TLBIRIMFIYAT", kFloat},   {"TLVERGI", kFloat},       {"TLTUTAR", kFloat},
                             {"INDIRIM1", kFloat},       {"INDIRIM2", kFloat},      {"INDIRIM3", kFloat},
                             {"INDIRIM4", kFloat},       {"INDIRIM5", kFloat},      {"INDIRIM6", kFloat},
                             {"INDIRIM7", kFloat},       {"INDIRIM8", kFloat},      {"TOPLAMINDIRIM", kFloat},
                             {"MASRAF1", kFloat},        {"MASRAF2", kFloat},       {"TOPLAMMASRAF", kFloat},
                             {"NETBIRIMFIYAT", kFloat},  {"NETTLTUTAR", kFloat},    {"VADE", kDate},
                             {"STOKCARIKOD", kText, 25}, {"KDVDAHILBIRIMFIYAT", kFloat},
                             {"KDVDAHILTUTAR", kFloat},  {"SATICI", kText, 50}});
        std::unordered_map<int, std::optional<Invoice>> docs;
        for (const InvoiceLine& l : db.invoiceLinesOf(cu.carino, stokno)) {
            auto& doc = docs[l.idno];
            if (!doc) doc = db.invoice(l.idno);
            if (!doc) continue;
            const Movement& m = doc->movement;
            LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
            // Each cascaded rate's own amount.
            std::array<double, 8> steps{};
            double g = a.gross;
            for (std::size_t i = 0; i < 4; ++i)
                if (l.discounts[i] > 0) {
                    steps[i] = round2(g * l.discounts[i] / 100.0);
                    g -= g * l.discounts[i] / 100.0;
                }
            std::string series = m.docNo.substr(0, std::min<std::size_t>(3, m.docNo.size()));
            std::string number = m.docNo.size() > 3 ? m.docNo.substr(3) : m.docNo;
            double unitWithVat = l.qty != 0 ? round2(a.total / l.qty) : 0;
            t.appendRow({S(item->code), D(m.date), S(m.type), S(series), S(number), F(l.qty), F(l.price), F(a.vat),
                         F(a.gross), F(steps[0]), F(steps[1]), F(steps[2]), F(steps[3]), F(0), F(0), F(0), F(0),
                         F(a.discount), F(0), F(0), F(0), F(a.netUnit), F(a.net), D(m.dueDate), S(cu.code),
                         F(unitWithVat), F(a.total), S(doc->repName)});
        }
        return Value::dataPacket(std::move(t));
    });

    r.add("YenilerVer2", "i", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        bool campaigns = db.campaignsAllowed(cu.carino);
        return stockPacket(db.newStocks(kSearchRowCap), cu.discounts, campaigns);
    });

    r.add("KampanyaliVer2", "ii", [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int type = argInt(c, 1);
        if (type != 4 && db.campaignsAllowed(cu.carino))
            return stockPacket(db.campaignStocks(1000), cu.discounts, true);
        return Value::dataPacket(stockTable());
    });

}

}  // namespace server::methods
