#pragma once
// A server side for the order window tests: earlier orders, order lines, footers and balances
// held in memory, every call recorded, and a switch that makes the list methods fail.

#include <mutex>
#include <string>
#include <vector>

#include "RecordingServer.h"
#include "wire/Value.h"

namespace orders_test {

struct Line {
    int idno = 0;       // the order
    int stokharNo = 0;  // the order line
    int sirano = 0;
    int stokno = 0;
    std::string barkod, aciklama = "FREN BALATASI", eldeki = "12";
    double miktar = 1, teslimedilen = 0, kalan = 1, birimfiyat = 0, indirim1 = 0;
    double tutar = 0, indirimtutar = 0, vergitutari = 0;
    int kdv = 18;  // the line's VAT rate in percent
};

struct Footer {
    std::string durumu = "Alındı", teslim = "Kargo ile", kargoCinsi = "Anlaşmalı", kargo = "Hızlı & Güvenli",
                veren = "ALI", sizin = "Acele", bizim = "Hazırlanıyor", satici;
};

class FakeOrdersServer final : public testing_support::RecordingServer {
public:
    // Guarded by mutex().
    std::vector<int> orders{501, 502};
    std::vector<Line> lines;     // the order detail's lines (SiparisAyrintisi2)
    std::vector<Line> balances;  // BakiyelerVer2 and TumSiparislerVer
    Footer footer;
    std::string failWith;        // when set, the list methods fail with this text

    wire::Answer dispatch(const wire::Call& call) override;

    static wire::Table lineTable(const std::vector<Line>& lines);
};

}  // namespace orders_test
