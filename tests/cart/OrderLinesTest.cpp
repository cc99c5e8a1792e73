// The order windows' plain computations: totals with each line's own VAT rate, the price
// dialog's net, plain number texts and the seller's note.

#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "cart/OrderLines.h"
#include "data/MemTable.h"
#include "data/NumberFormat.h"
#include "data/Vat.h"

namespace {

// One test line: its total, its discount and its KDV rate. An empty optional becomes an empty KDV
// cell.
struct OrderLine {
    double tutar, indirim;
    std::optional<double> kdv = 18;  // nothing: an empty KDV cell
};

// With withRate false the KDV column is left out entirely, which is a different case from a column
// holding empty cells.
std::unique_ptr<data::MemTable> linesOf(const std::vector<OrderLine>& lines, bool withRate = true) {
    wire::Table t;
    t.columns = {{"TUTAR", wire::FieldType::Float, 0}, {"INDIRIMTUTAR", wire::FieldType::Float, 0}};
    if (withRate) t.columns.push_back({"KDV", wire::FieldType::Float, 0});
    for (const OrderLine& l : lines) {
        std::vector<wire::Cell> row{l.tutar, l.indirim};
        if (withRate) row.push_back(l.kdv ? wire::Cell{*l.kdv} : wire::Cell{});
        t.appendRow(row);
    }
    auto m = std::make_unique<data::MemTable>("lines");
    m->load(t);
    return m;
}

// Passed to siparisToplamlari as the rounding it applies.
double round2(double x) { return data::roundHalfAwayFromZero(x, 2); }

TEST(OrderTotals, VatIsEachLinesOwnRateOnItsNet) {
    struct Case {
        const char* what;
        std::vector<OrderLine> lines;
        double A, I, N, V, G;
    };
    const Case cases[] = {
        {"one line at 18 %", {{100, 10}}, 100, 10, 90, 16.20, 106.20},
        {"two lines at 18 %", {{100, 0}, {50, 10}}, 150, 10, 140, 25.20, 165.20},
        {"two lines at 20 %", {{100, 0, 20}, {50, 10, 20}}, 150, 10, 140, 28.00, 168.00},
        {"mixed rates", {{100, 0, 20}, {50, 10, 8}, {30, 0, 0}}, 180, 10, 170, 23.20, 193.20},
        {"an empty rate is the default rate", {{100, 0, std::nullopt}}, 100, 0, 100, 18.00, 118.00},
        {"no lines", {}, 0, 0, 0, 0, 0},
        // Each line's VAT is rounded as the line shows it: 3 x R(0.13 x 18 %) = 3 x 0.02.
        {"rounded per line and after every addition", {{0.125, 0}, {0.125, 0}, {0.125, 0}}, 0.39, 0, 0.39, 0.06,
         0.45},
    };
    for (const Case& c : cases) {
        auto m = linesOf(c.lines);
        const cart::SiparisToplamlari t = cart::siparisToplamlari(*m, round2);
        EXPECT_DOUBLE_EQ(t.aratoplam, c.A) << c.what;
        EXPECT_DOUBLE_EQ(t.indirim, c.I) << c.what;
        EXPECT_DOUBLE_EQ(t.nettutar, c.N) << c.what;
        // Only the VAT is compared with a tolerance.
        EXPECT_NEAR(t.vergi, c.V, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(t.geneltoplam, c.G) << c.what;
    }
}

TEST(OrderTotals, LinesWithoutARateColumnAreTakenAtTheDefaultRate) {
    auto m = linesOf({{100, 0}, {50, 10}}, false);
    const cart::SiparisToplamlari t = cart::siparisToplamlari(*m, round2);
    EXPECT_NEAR(t.vergi, 25.20, 1e-9);
    EXPECT_DOUBLE_EQ(t.geneltoplam, 165.20);
}

// 4.24 × 18 % = 0.7632, which rounds to 0.76, and 4.24 + 0.76 = 5.00. The total mask shows that as
// "05,00".
TEST(OrderTotals, GeneralTotalBelowTenKeepsTwoDigits) {
    auto m = linesOf({{4.24, 0}});
    const cart::SiparisToplamlari t = cart::siparisToplamlari(*m, round2);
    EXPECT_EQ(data::formatNumber(t.geneltoplam, data::kTotalFormat, data::NumberLocale::turkish()), "05,00");
    EXPECT_EQ(data::formatNumber(t.vergi, data::kAmountFormat, data::NumberLocale::turkish()), "0,76");
}

TEST(OrderTotals, ClosedTableGivesZeros) {
    // A table that was never loaded.
    data::MemTable closed("x");
    const cart::SiparisToplamlari t = cart::siparisToplamlari(closed, round2);
    EXPECT_EQ(t.geneltoplam, 0);
}

TEST(PriceDialog, NetAndVatInclusivePrice) {
    struct Case {
        double fiyat, iskonto, net, kdv;
    };
    // 200 less 10 % is 180, and 180 × 1.18 = 212.40. A negative discount acts like none, and a 100
    // % discount gives 0 for both values.
    const Case cases[] = {{200, 10, 180, 212.40}, {200, 0, 200, 236}, {200, -3, 200, 236}, {5, 0, 5, 5.90},
                          {80, 100, 0, 0}};
    for (const Case& c : cases) {
        const cart::NetFiyat n = cart::netHesapla(c.fiyat, c.iskonto, 18);
        EXPECT_NEAR(n.net, c.net, 1e-9) << c.fiyat << " " << c.iskonto;
        EXPECT_NEAR(n.kdvDahil, c.kdv, 1e-9) << c.fiyat << " " << c.iskonto;
    }
    // The rate argument changes only the VAT-inclusive price: 180 × 1.20 = 216 and 180 × 1.00 =
    // 180.
    EXPECT_NEAR(cart::netHesapla(200, 10, 20).kdvDahil, 216.00, 1e-9);
    EXPECT_NEAR(cart::netHesapla(200, 10, 0).kdvDahil, 180.00, 1e-9);
}

TEST(PlainNumbers, ShortestDecimalWithoutGrouping) {
    // Negative zero prints as "0", and one third keeps sixteen digits.
    const std::pair<double, const char*> cases[] = {{10, "10"}, {4, "4"}, {2.5, "2.5"}, {0.1, "0.1"},
                                                   {12345, "12345"}, {-0.0, "0"}, {1.0 / 3, "0.3333333333333333"}};
    for (auto [v, text] : cases) EXPECT_EQ(cart::sadeSayi(v).toStdString(), text);
}

TEST(SellerNote, AppendedUnderDashesOnlyWhenNotBlank) {
    const QString dashes(22, '-');
    // A seller note that is empty or only whitespace leaves the note unchanged. Otherwise the
    // seller note is appended as given, untrimmed, under 22 dashes and a label, with no leading
    // newline when the first note is empty.
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", ""), "Alan notu");
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", " \t "), "Alan notu");
    EXPECT_EQ(cart::notlaBirlestir("Alan notu", " Pazartesi "), "Alan notu\n" + dashes + "\nSatıcı Notu:\n Pazartesi ");
    EXPECT_EQ(cart::notlaBirlestir("", "Not"), dashes + "\nSatıcı Notu:\nNot");
}

}  // namespace
