/*
 * Checks the number helpers of the data layer. The first two tests cover rounding to two places,
 * half away from zero, and require roundTwo's quick path to agree with roundHalfAwayFromZero on
 * every probe. The last two cover formatting with masks in the Turkish and English locales, and
 * parsing locale text back into a double. The formatting cases rely on the same rounding, so 0.125
 * shows as 0,13 and 32.805 as 32,80.
 */
#include <gtest/gtest.h>

#include "data/NumberFormat.h"

using data::NumberLocale;

namespace {

struct RoundCase {
    double in;
    double out;
};

// The expected results follow each double's exact binary value, not its decimal spelling. For
// example, 2.675 is stored just below the half and so gives 2.67. 0.125 is exact, so it goes away
// from zero to 0.13.
TEST(RoundHalfAwayFromZero, ExactBinaryValueDecides) {
    const RoundCase cases[] = {
        {1234.567, 1234.57}, {0.5, 0.5},     {-2.344, -2.34}, {0.125, 0.13}, {-0.125, -0.13},
        {32.805, 32.80},     {2.675, 2.67},  {1.005, 1.00},   {0.0, 0.0},    {999999.995, 999999.99}, {0.995, 0.99}, {0.375, 0.38}, {-1.625, -1.63},
        {-0.004, 0.0},       {1e-40, 0.0},   {0.004, 0.0},    {0.005, 0.01},  {1234567.891, 1234567.89},
        {-1234567.895, -1234567.9}, {99.995, 100.0}, {-0.994, -0.99}, {100.0, 100.0},
        {12345678901.125, 12345678901.13}, {-99999999.995, -100000000.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(data::roundHalfAwayFromZero(c.in, 2), c.out) << c.in;
        // The shared two-place rounding (client windows and server) agrees on every case.
        EXPECT_DOUBLE_EQ(data::roundTwo(c.in), c.out) << c.in;
    }
}

TEST(RoundTwo, ShortcutAgreesWithTheExactRoundingAcrossCentsAndHalfCents) {
    // Values on and beside every half cent up to 100, and large amounts: the quick path of
    // roundTwo must never round differently from the exact decimal expansion.
    for (int i = -20000; i <= 20000; ++i) {
        // Each i gives five probes: the exact half cent i/200, values a nanocent either side of
        // it, a point just past a thousandth, and the same half cent raised by a million, where
        // fewer fraction bits remain.
        for (double x : {i / 200.0, i / 200.0 + 1e-9, i / 200.0 - 1e-9, i * 0.001 + 0.0004, 1e6 + i / 200.0}) {
            // ASSERT stops at the first disagreement, so a broken quick path reports one value
            // instead of thousands.
            ASSERT_EQ(data::roundTwo(x), data::roundHalfAwayFromZero(x, 2)) << x;
        }
    }
}

struct FormatCase {
    double value;
    const char* mask;
    const char* turkish;
    const char* english;
};

TEST(FormatNumber, MasksInBothLocales) {
    const FormatCase cases[] = {
        {1234567.891, "#,###,##0.00", "1.234.567,89", "1,234,567.89"},
        {0.5, "#,###,##0.00", "0,50", "0.50"},
        {-2.344, "#,###,##0.00", "-2,34", "-2.34"},
        {0.125, "#,###,##0.00", "0,13", "0.13"},
        {32.805, "#,###,##0.00", "32,80", "32.80"},
        {5, "#,###,##00.00", "05,00", "05.00"},
        {1234.5, "#,###,##00.00", "1.234,50", "1,234.50"},
        {0.5, "#,###,##.00", ",50", ".50"},
        {1234.567, "#,###,##.00", "1.234,57", "1,234.57"},
        {150, ",0.00 TL;-,0.00 TL", "150,00 TL", "150.00 TL"},
        {-1500.5, ",0.00 TL;-,0.00 TL", "-1.500,50 TL", "-1,500.50 TL"},
        {-0.001, "#,###,##0.00", "0,00", "0.00"},
        {999.999, "#,###,##0.00", "1.000,00", "1,000.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data::formatNumber(c.value, c.mask, NumberLocale::turkish()), c.turkish) << c.value << " " << c.mask;
        EXPECT_EQ(data::formatNumber(c.value, c.mask, NumberLocale::english()), c.english) << c.value << " " << c.mask;
    }
}

// Text with a stray character or empty text gives false. A leading decimal separator, as in ,50,
// still parses.
TEST(ParseNumber, ReadsLocaleText) {
    double v = 0;
    EXPECT_TRUE(data::parseNumber("1.234,57", NumberLocale::turkish(), v));
    EXPECT_DOUBLE_EQ(v, 1234.57);
    EXPECT_TRUE(data::parseNumber(",50", NumberLocale::turkish(), v));
    EXPECT_DOUBLE_EQ(v, 0.5);
    EXPECT_TRUE(data::parseNumber("1,234.57", NumberLocale::english(), v));
    EXPECT_DOUBLE_EQ(v, 1234.57);
    EXPECT_FALSE(data::parseNumber("12a", NumberLocale::english(), v));
    EXPECT_FALSE(data::parseNumber("", NumberLocale::english(), v));
}

}  // namespace
