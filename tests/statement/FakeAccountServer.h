#pragma once
// A server side for the statement tests: the statement, invoices and collections of one
// customer held in memory and served with the methods the statement page and the detail
// windows call. Every call is recorded.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RecordingServer.h"
#include "wire/Value.h"

namespace statement_test {

struct StatementLine {
    std::string turadi;
    double borc = 0, alacak = 0;
    int idno = 0;
    double bakiye = 999.99;  // what the server puts into BAKIYE and D; the client replaces them
    std::string d = "X";
    double tarih = -1;  // the movement's date and time as days; one day apart from 46000 when not set
};

struct Receipt {
    std::string bytes;
    std::optional<std::int64_t> announced;  // the announced size; the byte count when not set
};

class FakeAccountServer final : public testing_support::RecordingServer {
public:
    // Guarded by mutex(); tests change them between actions.
    std::vector<StatementLine> statement;
    std::string statementError;                   // CariEkstreVer fails with this text when set
    std::map<int, wire::Table> invoices;          // FaturaGetir by IDNO
    std::map<int, wire::Table> invoiceTotals;     // FaturaAltGetir by IDNO
    std::map<int, wire::Table> collections;       // Tahsilat by IDNO
    std::map<int, int> cardSirano;                // SanalposSiranoVer by IDNO
    std::map<int, Receipt> receipts;              // SAnalPosPdfVer by sequence number

    static wire::Table statementTable(const std::vector<StatementLine>& lines, int carino) {
        using wire::FieldType;
        wire::Table t;
        t.columns = {{"CARINO", FieldType::Integer, 0}, {"TARIH", FieldType::DateTime, 0},
                     {"TURADI", FieldType::Text, 50},   {"EVRAK", FieldType::Text, 30},
                     {"BORC", FieldType::Float, 0},     {"ALACAK", FieldType::Float, 0},
                     {"KUR", FieldType::Text, 5},       {"BAKIYE", FieldType::Float, 0},
                     {"D", FieldType::Text, 1},         {"IDNO", FieldType::Integer, 0},
                     {"ACIKLAMA", FieldType::Text, 250}};
        int n = 0;
        for (const StatementLine& l : lines) {
            const double tarih = l.tarih >= 0 ? l.tarih : 46000.0 + n;
            ++n;
            t.appendRow({std::int64_t{carino}, tarih, l.turadi, "EVR" + std::to_string(l.idno), l.borc, l.alacak,
                         std::string("TL"), l.bakiye, l.d, std::int64_t{l.idno}, "Hareket " + std::to_string(l.idno)});
        }
        return t;
    }

    wire::Answer dispatch(const wire::Call& call) override {
        const std::string method = methodOf(call);
        std::lock_guard lock(m_);
        calls.push_back(call);
        auto idno = [&] { return call.params.at(method == "FaturaGetir" ? 1 : 0).asInt32(); };
        if (method == "CariEkstreVer") {
            if (!statementError.empty()) return wire::Answer::failure(statementError);
            return reply(call, wire::Value::rowSet(statementTable(statement, call.params.at(0).asInt32())));
        }
        if (method == "FaturaGetir" || method == "FaturaAltGetir" || method == "Tahsilat") {
            auto& source = method == "FaturaGetir" ? invoices : method == "FaturaAltGetir" ? invoiceTotals : collections;
            auto it = source.find(idno());
            if (it == source.end()) return wire::Answer::failure("Evrak bulunamadı: " + std::to_string(idno()));
            return reply(call, wire::Value::rowSet(it->second));
        }
        if (method == "SanalposSiranoVer") {
            auto it = cardSirano.find(idno());
            return reply(call, wire::Value::int32(it == cardSirano.end() ? 0 : it->second));
        }
        if (method == "SAnalPosPdfVer") {
            wire::Answer a;
            a.values.resize(2);
            auto it = receipts.find(call.params.at(0).asInt32());
            const Receipt r = it == receipts.end() ? Receipt{} : it->second;
            a.values[1] = wire::Value::int64(r.announced.value_or(static_cast<std::int64_t>(r.bytes.size())));
            a.values.push_back(wire::Value::stream(r.bytes));
            return a;
        }
        return wire::Answer::failure("unknown method " + method);
    }
};

}  // namespace statement_test
