// The order windows' plain computations: totals with the fixed VAT, the price dialog's net,
// plain number texts and the seller's note.

#include <gtest/gtest.h>
#include <memory>

#include "cart/OrderLines.h"
#include "data/MemTable.h"
#include "data/NumberFormat.h"

namespace {

std::unique_ptr<data::MemTable> linesOf(const std::vector<std::pair<double, double>>& amounts) {
    wire::Table t;
    t.columns = {{"TUTAR", wire::FieldType::Float, 0}, {"INDIRIMTUTAR", wire::FieldType::Float, 0}};
    for (auto [tutar, indirim] : amounts) t.appendRow({tutar, indirim});
    auto m = std::make_unique<data::MemTable>("lines");
    m->load(t);
    return m;
}

double round2(double x) { return data::roundHalfAwayFromZero(x, 2); }

TEST(OrderTotals, NetVatAndGeneralTotalFromTheLines) {
    struct Case {
        std::vector<std::pair<double, double>> lines;
        double A, I, N, V, G;
    };
    const Case cases[] = {
        {{{100, 10}}, 100, 10, 90, 16.20, 106.20},
        {{{100, 0}, {50, 10}}, 150, 10, 140, 25.20, 165.20},
        {{}, 0, 0, 0, 0, 0},
        // Rounded after every addition: 0.125 three times is 0.39, not round(0.375) = 0.38.
        {{{0.125, 0}, {0.125, 0}, {0.125, 0}}, 0.39, 0, 0.39, 0.07, 0.46},
    };
    for (const Case& c : cases) {
        auto m = linesOf(c.lines);
        const cart::SiparisToplamlari t = cart::siparisToplamlari(*m, round2);
        EXPECT_DOUBLE_EQ(t.aratoplam, c.A);
        EXPECT_DOUBLE_EQ(t.indirim, c.I);
        EXPECT_DOUBLE_EQ(t.nettutar, c.N);
        EXPECT_NEAR(t.vergi, c.V, 1e-9);
        EXPECT_DOUBLE_EQ(t.geneltoplam, c.G);
    }
}

TEST(OrderTotals, GeneralTotalBelowTenKeepsTwoDigits) {
    auto m = linesOf({{4.24, 0}});
    const cart::SiparisToplamlari t = cart::siparisToplamlari(*m, round2);
    EXPECT_EQ(data::formatNumber(t.geneltoplam, data::kTotalFormat, data::NumberLocale::turkish()), "05,00");
    EXPECT_EQ(data::formatNumber(t.vergi, data::kAmountFormat, data::NumberLocale::turkish()), "0,76");
}

TEST(OrderTotals, ClosedTableGivesZeros) {
    data::MemTable closed("x");
    const cart::SiparisToplamlari t = cart::siparisToplamlari(closed, round2);
    EXPECT_EQ(t.geneltoplam, 0);
}

TEST(PriceDialog, NetAndVatInclusivePrice) {
    struct Case {
        double fiyat, iskonto, net, kdv;
    };
    const Case cases[] = {{200, 10, 180, 212.40}, {200, 0, 200, 236}, {200, -3, 200, 236}, {5, 0, 5, 5.90},
                          {80, 100, 0, 0}};
    for (const Case& c : cases) {
        const cart::NetFiyat n = cart::netHesapla(c.fiyat, c.iskonto);
        EXPECT_NEAR(n.net, c.net, 1e-9) << c.fiyat << " " << c.iskonto;
        EXPECT_NEAR(n.kdvDahil, c.kdv, 1e-9) << c.fiyat << " " << c.iskonto;
    }
}

TEST(PlainNumbers, ShortestDecimalWithoutGrouping) {
    const std::pair<double, const char*> cases[] = {{10, "10"}, {4, "4"}, {2.5, "2.5"}, {0.1, "0.1"},
                                                   {12345, "12345"}, {-0.0, "0"}, {1.0 / 3, "0.3333333333333333"}};
    for (auto [v, text] : cases) EXPECT_EQ(cart::sadeSayi(v).toStdString(), text);
}

TEST(SellerNote, AppendedUnderDashesOnlyWhenNotBlank) {
    const QString dashes(22, '-');
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", ""), "Alan notu");
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", " \t "), "Alan notu");
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", " Pazartesi "), "Alan notu\n" + dashes + "\nSatıcı Notu:\n Pazartesi ");
    EXPECT_EQ(cart::notlaBirlestir("", "Not"), dashes + "\nSatıcı Notu:\nNot");
}

}  // namespace
