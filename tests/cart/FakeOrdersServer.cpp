/*
 * Answers the order windows' server methods from in-memory orders, lines, balances and footer
 * fields that tests set up. dispatch takes the mutex m_ for the whole call, records the call and
 * routes by method name. When failWith is set, the four list methods fail before any table is
 * built, while the footer and balance edit methods still answer. lineTable shapes both the order
 * detail lines and the balance lists, so both share one column layout.
 */
#include "FakeOrdersServer.h"

#include "records/Records.h"

namespace orders_test {

// ACIKLAMA fills both ACIKLAMA and STOKADI, and birimfiyat fills both BIRIMFIYAT and ILKFIYAT. The
// status, ordered and given columns are fixed values.
wire::Table FakeOrdersServer::lineTable(const std::vector<Line>& lines) {
    using wire::FieldType;
    wire::Table t;
    t.columns = {{"IDNO", FieldType::Integer, 0},        {"STOKHAR_NO", FieldType::Integer, 0},
                 {"SIRANO", FieldType::Integer, 0},      {"STOK_STOKNO", FieldType::Integer, 0},
                 {"VERILISTARIHI", FieldType::DateTime, 0}, {"BARKOD", FieldType::Text, 30},
                 {"ACIKLAMA", FieldType::Text, 100},     {"STOKADI", FieldType::Text, 100},
                 {"FINISHKOD", FieldType::Text, 30},     {"MARKA", FieldType::Text, 30},
                 {"MODEL", FieldType::Text, 30},         {"MIKTAR", FieldType::Float, 0},
                 {"TESLIMEDILEN", FieldType::Float, 0},  {"KALAN", FieldType::Float, 0},
                 {"ELDEKI", FieldType::Text, 20},        {"BIRIMFIYAT", FieldType::Float, 0},
                 {"ILKFIYAT", FieldType::Float, 0},      {"INDIRIMORANI1", FieldType::Float, 0},
                 {"INDIRIMYAZI", FieldType::Text, 20},   {"TUTAR", FieldType::Float, 0},
                 {"INDIRIMTUTAR", FieldType::Float, 0},  {"VERGITUTARI", FieldType::Float, 0},
                 {"NETTUTAR", FieldType::Float, 0},      {"KDV", FieldType::Integer, 0},
                 {"DURUM", FieldType::Integer, 0},       {"ALINANSIPARIS", FieldType::Float, 0},
                 {"VERILENSIPARIS", FieldType::Float, 0}};
    // NETTUTAR is derived: tutar 100, indirimtutar 10 and vergitutari 16.2 give 106.2.
    for (const Line& l : lines)
        t.appendRow({std::int64_t{l.idno}, std::int64_t{l.stokharNo}, std::int64_t{l.sirano}, std::int64_t{l.stokno},
                     46000.5, l.barkod, l.aciklama, l.aciklama, "F-" + l.barkod, std::string("BOSCH"),
                     std::string("M1"), l.miktar, l.teslimedilen, l.kalan, l.eldeki, l.birimfiyat, l.birimfiyat,
                     l.indirim1, std::string("10"), l.tutar, l.indirimtutar, l.vergitutari,
                     l.tutar - l.indirimtutar + l.vergitutari, std::int64_t{l.kdv}, std::int64_t{1}, 2.0, 3.0});
    return t;
}

wire::Answer FakeOrdersServer::dispatch(const wire::Call& call) {
    const std::string method = methodOf(call);
    // Held until return. Nothing in this server waits, so no answer can be held back.
    std::lock_guard lock(m_);
    calls.push_back(call);
    const bool list = method == "OncekiSiparisler" || method == "BakiyelerVer2" || method == "TumSiparislerVer" ||
                      method == "SiparisAyrintisi2";
    // Only the four list methods fail with failWith.
    if (list && !failWith.empty()) return wire::Answer::failure(failWith);
    if (method == "OncekiSiparisler") {
        using wire::FieldType;
        wire::Table t;
        t.columns = {{"CARINO", FieldType::Integer, 0},   {"IDNO", FieldType::Integer, 0},
                     {"TARIH", FieldType::DateTime, 0},   {"NETTUTAR", FieldType::Float, 0},
                     {"VERENINNOTU", FieldType::Text, 4000}, {"ALANNOTU", FieldType::Text, 4000}};
        // One row per entry of orders, in order. CARINO echoes parameter 0, while the date, total
        // and two notes are the same on every row, and the giver's note has two lines.
        for (int idno : orders)
            t.appendRow({std::int64_t{call.params.at(0).asInt32()}, std::int64_t{idno}, 46000.0, 1234.5,
                         std::string("Satır bir\nSatır iki"), std::string("Tamam")});
        return reply(call, wire::Value::rowSet(std::move(t)));
    }
    if (method == "SiparisAyrintisi2") return reply(call, wire::Value::rowSet(lineTable(lines)));
    // Both methods list the same balances vector.
    if (method == "BakiyelerVer2" || method == "TumSiparislerVer")
        return reply(call, wire::Value::rowSet(lineTable(balances)));
    if (method == "SiparisAytintisiDip") {
        TSiparisDipAyrinti d;
        d.SetDurumu(footer.durumu);
        d.SetTeslimCinsi(footer.teslim);
        d.SetKargoCinsi(footer.kargoCinsi);
        d.SetKargo(footer.kargo);
        // The giver gets " #" and parameter 1 appended. For example parameter 1 of 501 turns "ALI"
        // into "ALI #501", so a test can see which order was asked for.
        d.SetVeren(footer.veren + " #" + std::to_string(call.params.at(1).asInt32()));
        d.SetSizinMesaj(footer.sizin);
        d.SetBizimMesaj(footer.bizim);
        d.SetSaticiNotu(footer.satici);
        return reply(call, wire::Value::object(d.toJson()));
    }
    // These balance edits are accepted with 1 but change no state, so lists fetched later still
    // show the old values.
    if (method == "BakiyeDuzenle" || method == "BakiyeDegistir" || method == "BakiyeFiyatDegistir")
        return reply(call, wire::Value::int32(1));
    // Any other method fails, naming the method.
    return wire::Answer::failure("Bilinmeyen metot: " + method);
}

}  // namespace orders_test
