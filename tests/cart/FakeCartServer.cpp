/*
 * Serves the cart page's server methods from in-memory state that tests edit between actions. Each
 * call to dispatch is first written to the shared event log as "call:<Method>" and recorded in
 * calls under the mutex m_, then routed by method name. SepetVer2 builds its answer table from
 * lines while holding the lock, but waits on cartGate only after releasing it, so a held answer
 * shows the cart as it was when asked while the test keeps changing lines. Every other method
 * reads or edits lines, changeResult or orderResult under the same lock, and an unknown method
 * name gives a failure answer.
 */
#include "FakeCartServer.h"

#include <algorithm>

namespace cart_test {

namespace {

// Builds the two-column ID/ADI table used by TeslimVer and KargoVer, with one row per pair in the
// given order.
wire::Table kinds(const std::vector<std::pair<int, std::string>>& entries) {
    wire::Table t;
    t.columns = {{"ID", wire::FieldType::Integer, 0}, {"ADI", wire::FieldType::Text, 50}};
    for (const auto& [id, name] : entries) t.appendRow({std::int64_t{id}, name});
    return t;
}

}  // namespace

// Builds the SepetVer2 table with one row per CartLine. The date, brand, model, discount text,
// giver, status and remaining columns are fixed, and FINISHKOD and OEMNO are the barcode with a
// prefix.
wire::Table FakeCartServer::cartTable(const std::vector<CartLine>& lines) {
    using wire::FieldType;
    wire::Table t;
    t.columns = {{"SEC", FieldType::Integer, 0},          {"SIRANO", FieldType::Integer, 0},
                 {"STOKNO", FieldType::Integer, 0},       {"VERILISTARIHI", FieldType::DateTime, 0},
                 {"BARKOD", FieldType::Text, 30},         {"FINISHKOD", FieldType::Text, 30},
                 {"OEMNO", FieldType::Text, 30},          {"STOKADI", FieldType::Text, 100},
                 {"MARKA", FieldType::Text, 30},          {"MODEL", FieldType::Text, 30},
                 {"MIKTAR", FieldType::Float, 0},         {"BIRIMFIYAT", FieldType::Float, 0},
                 {"TUTAR", FieldType::Float, 0},          {"INDIRIMYAZI", FieldType::Text, 30},
                 {"INDIRIMORANI1", FieldType::Float, 0},  {"INDIRIMORANI2", FieldType::Float, 0},
                 {"INDIRIMORANI3", FieldType::Float, 0},  {"INDIRIMORANI4", FieldType::Float, 0},
                 {"INDIRIMTUTAR", FieldType::Float, 0},   {"NETBIRIMFIYAT", FieldType::Float, 0},
                 {"KDV", FieldType::Integer, 0},          {"VERGITUTARI", FieldType::Float, 0},
                 {"NETTUTAR", FieldType::Float, 0},       {"VEREN", FieldType::Text, 30},
                 {"DURUM", FieldType::Integer, 0},        {"KALAN", FieldType::Float, 0}};
    for (const CartLine& l : lines) {
        // Net is the line total less its discount. For example tutar 100, indirimtutar 10 and
        // miktar 3 give a net unit price of 30, and with vergitutari 16.2 a NETTUTAR of 106.2.
        const double net = l.tutar - l.indirimtutar;
        // The values must follow the column order above. A quantity of zero or less gives a net
        // unit price of 0 instead of a division by zero.
        t.appendRow({std::int64_t{l.sec}, std::int64_t{l.sirano}, std::int64_t{l.stokno}, 46000.5, l.barkod,
                     std::string("F-") + l.barkod, std::string("OEM-") + l.barkod, l.stokadi, std::string("BOSCH"),
                     std::string("M1"), l.miktar, l.birimfiyat, l.tutar, std::string("10+5"), l.ind[0], l.ind[1],
                     l.ind[2], l.ind[3], l.indirimtutar, l.miktar > 0 ? net / l.miktar : 0.0, std::int64_t{l.kdv},
                     l.vergitutari, net + l.vergitutari, std::string("ALI"), std::int64_t{1}, 5.0});
    }
    return t;
}

wire::Answer FakeCartServer::dispatch(const wire::Call& call) {
    const std::string method = methodOf(call);
    // The event log takes its own lock, so this entry is written before the server's mutex is
    // taken.
    log_.add("call:" + method);
    {
        std::lock_guard lock(m_);
        calls.push_back(call);
    }
    // SepetVer2 fails with cartError before any table is built or the gate is reached.
    if (method == "SepetVer2") {
        wire::Table cart;
        {
            std::lock_guard lock(m_);
            if (!cartError.empty()) return wire::Answer::failure(cartError);
            cart = cartTable(lines);
        }
        // Waits here only when a test has armed the gate. Since the lock is already released,
        // other calls and the test's own edits to lines go on while this answer is held.
        cartGate.pass();
        return reply(call, wire::Value::dataPacket(std::move(cart)));
    }
    if (method == "CariVadeGunGecmismiBul") {
        // The hook runs outside the lock, so it can block without stopping other calls. Without
        // the hook, the answer is overdueText.
        if (overdueAnswer) return reply(call, wire::Value::text(overdueAnswer()));
        std::lock_guard lock(m_);
        return reply(call, wire::Value::text(overdueText));
    }
    // Every method from here on runs with the lock held until it returns.
    std::lock_guard lock(m_);
    // Finds the first line with the given SIRANO, or returns lines.end() when there is none.
    auto find = [&](int sirano) {
        return std::find_if(lines.begin(), lines.end(), [&](const CartLine& l) { return l.sirano == sirano; });
    };
    if (method == "SepetSecimGuncelle") {
        // Parameter 0 is the line's SIRANO and parameter 1 its new SEC. An unknown SIRANO changes
        // nothing but still gets the empty answer.
        if (auto it = find(call.params.at(0).asInt32()); it != lines.end()) it->sec = call.params.at(1).asInt32();
        return reply(call, wire::Value());
    }
    if (method == "SepetSatirSil") {
        // The SIRANO is parameter 1. The answer is 0 when no line matches and 1 when the first
        // match has been erased.
        auto it = find(call.params.at(1).asInt32());
        if (it == lines.end()) return reply(call, wire::Value::int32(0));
        lines.erase(it);
        return reply(call, wire::Value::int32(1));
    }
    if (method == "SepetEkle2") {
        // Adds nothing to lines. It only arms the later SepetVer2 failure, so the next cart fetch
        // fails.
        if (!cartErrorAfterAdd.empty()) cartError = cartErrorAfterAdd;
        return reply(call, wire::Value::int32(1));
    }
    if (method == "SepetHepsiniSil") {
        lines.clear();
        return reply(call, wire::Value::int32(1));
    }
    if (method == "SepetGuncelle2") {
        // The line changes only when changeResult is 1. Parameter 10 is the SIRANO, 5 the quantity
        // and 7 the unit price, and tutar is recomputed from them (for example 2 × 12.5 = 25). The
        // discount and tax fields are left as they were.
        if (changeResult == 1)
            if (auto it = find(call.params.at(10).asInt32()); it != lines.end()) {
                it->miktar = call.params.at(5).asDouble();
                it->birimfiyat = call.params.at(7).asDouble();
                it->tutar = it->miktar * it->birimfiyat;
            }
        return reply(call, wire::Value::int32(changeResult));
    }
    if (method == "ResimVer5") {  // no picture: announced length 0, no stream
        wire::Answer a = reply(call, wire::Value());
        a.values.at(1) = wire::Value::int64(0);
        return a;
    }
    if (method == "TeslimVer") return reply(call, wire::Value::rowSet(kinds(deliveryKinds)));
    if (method == "KargoVer") return reply(call, wire::Value::rowSet(kinds(cargoKinds)));
    if (method == "KargolarVer") {
        wire::Table t;
        t.columns = {{"ADI", wire::FieldType::Text, 50},
                     {"SIRANO", wire::FieldType::Integer, 0},
                     {"UYARI", wire::FieldType::Text, 200}};
        // Uses the map's operator[], so a kind with no entry is added with an empty list and the
        // answer is an empty table.
        for (const Company& c : companies[call.params.at(0).asInt32()])
            t.appendRow({c.adi, std::int64_t{c.sirano}, c.uyari});
        return reply(call, wire::Value::rowSet(std::move(t)));
    }
    if (method == "SiparisKaydet") {
        // A successful order removes only the lines with SEC 1 and keeps the rest. When
        // orderResult is false the cart is left unchanged.
        if (orderResult) lines.erase(std::remove_if(lines.begin(), lines.end(), [](const CartLine& l) { return l.sec == 1; }),
                                     lines.end());
        return reply(call, wire::Value::boolean(orderResult));
    }
    // Any method name not handled above fails.
    return wire::Answer::failure("unknown method " + call.command);
}

}  // namespace cart_test
