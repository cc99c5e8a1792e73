/*
 * Checks the catalogue pricing functions against worked figures. These cover IndirimHesapla's net
 * unit price, TutarlariHesapla's discount and total amounts, IndirimVarmi's choice to show a
 * discount row, and KdvCikar taking a rate out of a price. They also cover the quantity text rules
 * of hesapAdedi, gonderilecekAdet and adetAraligaCek. The price figures form one parameterised
 * table; the other tests loop over inline tables.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "catalogue/Pricing.h"

using namespace catalogue;

namespace {

struct PriceCase {
    const char* name;
    double fiyat;
    double adet;
    Indirimler indirimler;
    double kdv;
    double indtutar;
    double netBirim;
    double kdvDahil;
    double tutar;
    bool indirimSatiri;
};

class PriceCases : public ::testing::TestWithParam<PriceCase> {};

// First case worked through: 100 x 2 = 200, less 10% is 180, less 5% is 171. So the discount is
// 29.00 and the net unit is 171 / 2 = 85.50. With 18% that is 100.89 per unit and 201.78 for two.
TEST_P(PriceCases, RecalculationMatchesTheWorkedFigures) {
    const PriceCase& c = GetParam();
    // IndirimHesapla gets the line's gross amount and the quantity, and gives the net price per
    // unit.
    const IndirimSonucu s = IndirimHesapla(c.fiyat * c.adet, c.indirimler, c.adet);
    EXPECT_DOUBLE_EQ(s.netBirimFiyat, c.netBirim) << c.name;
    const Tutarlar t = TutarlariHesapla(c.fiyat, c.adet, c.indirimler, c.kdv);
    EXPECT_DOUBLE_EQ(t.indtutar, c.indtutar) << c.name;
    EXPECT_DOUBLE_EQ(t.kdvdahiltutar, c.kdvDahil) << c.name;
    EXPECT_DOUBLE_EQ(t.geneltutar, c.tutar) << c.name;
    // In these rows the discount row shows only when a rate is above 1. Exactly 1 and a negative
    // rate hide it; 1.01 shows it.
    EXPECT_EQ(IndirimVarmi(c.indirimler), c.indirimSatiri) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pricing, PriceCases,
    ::testing::Values(
        PriceCase{"two cascaded discounts", 100.00, 2, {10, 5, 0, 0}, 18, 29.00, 85.50, 100.89, 201.78, true},
        // The net amount 8.99 over 3 gives 3.00 per unit; the total is 3 x 3.54, not 8.99 x 1.18.
        PriceCase{"unit price rounded before the total", 3.33, 3, {10, 0, 0, 0}, 18, 1.00, 3.00, 3.54, 10.62, true},
        PriceCase{"no discounts", 10.00, 3, {0, 0, 0, 0}, 18, 0, 10.00, 11.80, 35.40, false},
        PriceCase{"a single discount of exactly 1 hides the row", 10.00, 1, {1, 0, 0, 0}, 18, 0.10, 9.90, 11.68, 11.68, false},
        PriceCase{"1.01 shows the row", 10.00, 1, {1.01, 0, 0, 0}, 18, 0.10, 9.90, 11.68, 11.68, true},
        // A negative rate is skipped by the computation (the add still sends it as it is).
        PriceCase{"negative rate ignored", 100.00, 1, {-5, 0, 0, 0}, 18, 0, 100.00, 118.00, 118.00, false},
        PriceCase{"zero quantity", 100.00, 0, {10, 0, 0, 0}, 18, 0, 0, 0, 0, true},
        PriceCase{"other VAT rate", 50.00, 4, {0, 0, 0, 0}, 8, 0, 50.00, 54.00, 216.00, false}),
    [](const ::testing::TestParamInfo<PriceCase>& info) {
        // Spaces become underscores because parameter names may hold only letters, digits and
        // underscores: "two cascaded discounts" becomes two_cascaded_discounts.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(KdvCikar, TakesTheItemsOwnRateOutEachTime) {
    struct Case {
        double fiyat, oran, net;
    };
    const Case cases[] = {{118.00, 18, 100.00}, {100.00, 18, 84.75}, {120.00, 20, 100.00},
                          {100.00, 20, 83.33}, {108.00, 8, 100.00},  {99.99, 0, 99.99}};
    // The expected figures equal the price divided by 1 + rate/100, rounded to cents: 100 at 18 is
    // 84.745..., giving 84.75.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(KdvCikar(c.fiyat, c.oran), c.net) << c.fiyat << " at " << c.oran;
}

// hesapAdedi falls back to 1 for text that is not a whole number, and keeps out-of-range whole
// numbers as typed. gonderilecekAdet takes only whole numbers from 1 to 10000, after trimming
// spaces and a leading +. For anything else it gives no value and a non-empty reason.
TEST(Quantity, RecalculationAndSendingAgree) {
    struct Case {
        const char* text;
        double recalculated;
        bool sent;
        double sentValue;
    };
    const Case cases[] = {
        {"2", 2, true, 2},        {" 7 ", 7, true, 7},    {"+5", 5, true, 5},
        {"10000", 10000, true, 10000},
        {"2,5", 1, false, 0},      // fractions are refused, never recalculated as 1 and sent as 2.5
        {"2.5", 1, false, 0},      {"", 1, false, 0},     {"abc", 1, false, 0},
        {"-", 1, false, 0},
        {"0", 0, false, 0},        // out of range: shown as typed, refused for sending
        {"10001", 10001, false, 0}, {"-3", -3, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(hesapAdedi(QString::fromUtf8(c.text)), c.recalculated) << c.text;
        QString why;
        const auto sent = gonderilecekAdet(QString::fromUtf8(c.text), &why);
        EXPECT_EQ(sent.has_value(), c.sent) << c.text;
        if (sent) {
            EXPECT_DOUBLE_EQ(*sent, c.sentValue) << c.text;
            // Whatever is sent is exactly what the recalculation used.
            EXPECT_DOUBLE_EQ(*sent, hesapAdedi(QString::fromUtf8(c.text))) << c.text;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.text;
        }
    }
}

TEST(Quantity, LeavingTheBoxPullsWholeNumbersIntoRange) {
    // Leaving the box clamps whole numbers into 1..10000; other text is left for the send check to
    // refuse.
    EXPECT_EQ(adetAraligaCek("0"), "1");
    EXPECT_EQ(adetAraligaCek("-4"), "1");
    EXPECT_EQ(adetAraligaCek("12000"), "10000");
    EXPECT_EQ(adetAraligaCek("25"), "25");
    EXPECT_EQ(adetAraligaCek("2,5"), "2,5");  // not a whole number: stays as typed
}

}  // namespace
