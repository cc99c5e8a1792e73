/*
 * Registers the catalogue methods: a word search, a part's picture, a customer's invoice history
 * for one part, and the lists of new and campaign parts. The search and both lists price each part
 * for a customer by feeding that customer's discount rates and a campaign switch into StockPacket
 * or stockPacket. For the search, priceContext derives both values from the session record. The
 * invoice history rebuilds each line's amounts with lineAmounts and splits its cascaded discounts
 * into one amount per rate.
 */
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
        // Rates start empty, meaning list prices, and campaigns start on for every user type but
        // 4. A customer in the session brings its own rates and may switch campaigns off.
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

    r.add(Method("StokAraGetirTarvo",
                 "Searches the catalogue: the parts whose folded text (code, barcodes, OEM numbers, names, brand, "
                 "maker and finish codes; ç ğ ı ş ö ü İ folded to C G I S O U I, upper case) holds every word of "
                 "`kod`; an exact code or barcode first, then in part-number order; at most 500 rows, priced for "
                 "the session's customer. Sales staff without a customer (`CARINO` 0) see list prices.")
              .in("kod", wire::Kind::Text, "the search text; words of fewer than three letters only narrow longer ones")
              .session("bilgi", "the session record; its `CARINO` is the customer whose prices are shown")
              .returnsTable(wire::Kind::DataPacket, "the parts found", stockColumns(), kStockTableTitle)
              .forCustomer(),
          [&db, priceContext](const wire::Call& c, const Caller& who) {
        // Here the session is at position 1 and the search text at 0, the reverse of the other
        // session methods.
        TSonucBilgisi s = sessionArg(c, 1, who);
        Rates rates;
        // The initial true is always overwritten by priceContext before use.
        bool campaigns = true;
        priceContext(s, who, rates, campaigns);
        auto words = searchWords(argText(c, 0));
        // The same cap limits both the storage search and the packet, so neither holds more than
        // kSearchRowCap rows.
        StockPacket packet(rates, campaigns, kSearchRowCap);
        db.eachStockFound(words, kSearchRowCap, [&packet](const StockView& s) { packet.add(s); });
        return packet.finish();
    });

    r.add(Method("ResimVer5", "A part's picture.")
              .in("stokno", wire::Kind::Int32, "the part (`STOK_STOKNO`)")
              .streamLength("boy")
              .returns(wire::Kind::Stream, "the JPEG picture; empty (length 0) when the part has none")
              .refuses({"Geçersiz stok numarası: <stokno>"})
              .showing("Call `[Int32 17, Null]`; answer `[Null, Int64 48213, Stream (48,213 bytes)]`."),
          [&db](const wire::Call& c, const Caller&) {
        int stokno = argInt(c, 0);
        // Zero and negative numbers are refused, but a part with no picture, or one that is not
        // JPEG, gets an empty stream rather than a refusal.
        if (stokno <= 0) refuse("Geçersiz stok numarası: " + std::to_string(stokno));
        auto p = db.picture(stokno);
        if (!p || p->mime != "image/jpeg") return Value::stream({});
        return Value::stream(std::move(p->bytes));
    });

    static const Columns movementColumns = {{"BARKOD", kText, 50},      {"TARIH", kDate},          {"TURU", kText, 50},
                             {"EVRAKSERI", kText, 10},   {"EVRAKSIRA", kText, 20},  {"MIKTAR", kFloat},
                             {"TLBIRIMFIYAT", kFloat},   {"TLVERGI", kFloat},       {"TLTUTAR", kFloat},
                             {"INDIRIM1", kFloat},       {"INDIRIM2", kFloat},      {"INDIRIM3", kFloat},
                             {"INDIRIM4", kFloat},       {"INDIRIM5", kFloat},      {"INDIRIM6", kFloat},
                             {"INDIRIM7", kFloat},       {"INDIRIM8", kFloat},      {"TOPLAMINDIRIM", kFloat},
                             {"MASRAF1", kFloat},        {"MASRAF2", kFloat},       {"TOPLAMMASRAF", kFloat},
                             {"NETBIRIMFIYAT", kFloat},  {"NETTLTUTAR", kFloat},    {"VADE", kDate},
                             {"STOKCARIKOD", kText, 25}, {"KDVDAHILBIRIMFIYAT", kFloat},
                             {"KDVDAHILTUTAR", kFloat},  {"SATICI", kText, 50}};
    r.add(Method("StokHareketVer",
                 "The customer's invoice lines of one part, one row per line: document series (`EVRAKSERI`, the "
                 "number's first three characters) and number, quantity, prices, VAT, each cascaded discount's "
                 "own amount (`INDIRIM1`-`INDIRIM4`; 5-8 and the `MASRAF` columns are 0), net and VAT-inclusive "
                 "amounts, due date and the sales representative.")
              .in("carino", wire::Kind::Int32, "the customer")
              .in("stokno", wire::Kind::Int32, "the part")
              .returnsTable(wire::Kind::DataPacket, "the invoice lines", movementColumns)
              .forCustomer()
              .refuses({"Stok bulunamadı: <stokno>"}),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int stokno = argInt(c, 1);
        auto item = db.stock(stokno);
        if (!item) refuse("Stok bulunamadı: " + std::to_string(stokno));
        Table t = makeTable(movementColumns);
        // An invoice that is found is fetched once per call and reused for its other lines. One
        // that is not found is asked for again on each of its lines, and those lines are skipped.
        std::unordered_map<int, std::optional<Invoice>> docs;
        for (const InvoiceLine& l : db.invoiceLinesOf(cu.carino, stokno)) {
            auto& doc = docs[l.idno];
            if (!doc) doc = db.invoice(l.idno);
            if (!doc) continue;
            const Movement& m = doc->movement;
            LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
            // Each cascaded rate's own amount.
            std::array<double, 8> steps{};
            // Each step takes its rate from what the previous rates left over. With gross 200 and
            // rates 10 and 5, the steps are 20 and then 9, leaving 171. A rate of zero or below
            // adds no step, and only the recorded step is rounded, not the running amount.
            double g = a.gross;
            for (std::size_t i = 0; i < 4; ++i)
                if (l.discounts[i] > 0) {
                    steps[i] = round2(g * l.discounts[i] / 100.0);
                    g -= g * l.discounts[i] / 100.0;
                }
            // "ABC123" splits into series "ABC" and number "123"; a document number of three
            // characters or fewer fills both columns whole.
            std::string series = m.docNo.substr(0, std::min<std::size_t>(3, m.docNo.size()));
            std::string number = m.docNo.size() > 3 ? m.docNo.substr(3) : m.docNo;
            // A zero quantity gives 0 instead of dividing by zero.
            double unitWithVat = l.qty != 0 ? round2(a.total / l.qty) : 0;
            // The values follow movementColumns in order; INDIRIM5 to INDIRIM8 and the three
            // MASRAF columns are always 0.
            t.appendRow({S(item->code), D(m.date), S(m.type), S(series), S(number), F(l.qty), F(l.price), F(a.vat),
                         F(a.gross), F(steps[0]), F(steps[1]), F(steps[2]), F(steps[3]), F(0), F(0), F(0), F(0),
                         F(a.discount), F(0), F(0), F(0), F(a.netUnit), F(a.net), D(m.dueDate), S(cu.code),
                         F(unitWithVat), F(a.total), S(doc->repName)});
        }
        return Value::dataPacket(std::move(t));
    });

    r.add(Method("YenilerVer2",
                 "The parts marked new, newest part number first, at most 500, priced for the customer; "
                 "`ESKIFIYAT` is the list price.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returnsTable(wire::Kind::DataPacket, "the new parts", stockColumns(), kStockTableTitle)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        // Campaign prices depend only on the customer's setting here; the user's type is not
        // consulted.
        bool campaigns = db.campaignsAllowed(cu.carino);
        return stockPacket(db.newStocks(kSearchRowCap), cu.discounts, campaigns);
    });

    r.add(Method("KampanyaliVer2",
                 "The parts on campaign in part-number order, at most 1,000, each with `K` 1, the campaign price "
                 "in `FIYAT` and `KAMPFIYAT` and the former list price in `ESKIFIYAT`. Empty for a customer "
                 "without campaigns.")
              .in("cario", wire::Kind::Int32, "the customer")
              .in("satici", wire::Kind::Int32, "the session's customer type (`MusteriTipi`); 4 gets an empty table")
              .returnsTable(wire::Kind::DataPacket, "the campaign parts", stockColumns(), kStockTableTitle)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        // The type that blocks campaigns is read from position 1 of the call, not from the
        // connection's user.
        int type = argInt(c, 1);
        if (type != 4 && db.campaignsAllowed(cu.carino))
            return stockPacket(db.campaignStocks(1000), cu.discounts, true);
        // The empty answer keeps the same columns as a filled one.
        return Value::dataPacket(stockTable());
    });

}

}  // namespace server::methods
