// The plain rules of the notices: picture text, targets, balloon captions, message text.

#include <gtest/gtest.h>

#include <stdexcept>

#include "notices/NoticeRules.h"
#include "platform/Text.h"

namespace {

using notices::Hedef;

using platform::u;

// With an odd length, the last digit becomes a byte of its own: "ABC" gives AB = 171, then C = 12.
// Lower-case digits decode the same as upper-case ones.
TEST(HexCoz, DecodesPairsAndAnOddLastDigit) {
    const struct {
        const char* text;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"FFD8", {255, 216}}, {"ABC", {171, 12}},   {"", {}},
        {"ffd8", {255, 216}}, {"0", {0}},           {"00FF10", {0, 255, 16}},
    };
    for (const auto& c : cases) {
        const QByteArray got = notices::HexCoz(QString::fromLatin1(c.text));
        ASSERT_EQ(got.size(), qsizetype(c.bytes.size())) << c.text;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(got[qsizetype(i)]), c.bytes[i]) << c.text << " byte " << i;
    }
}

// A single bad character anywhere throws std::invalid_argument, even after valid pairs, as "FFD8X"
// shows, and a blank counts as bad.
TEST(HexCoz, RefusesWhatIsNotAHexDigit) {
    for (const char* bad : {"GG", "F-", "12 4", "FFD8X"})
        EXPECT_THROW(notices::HexCoz(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST(Hedef, CampaignAndNewTagsExactlyEverythingElseIsASearch) {
    const struct {
        const char* tag;
        Hedef hedef;
    } cases[] = {
        {"#KAMPANYA#", Hedef::Kampanya}, {"#YENİ#", Hedef::Yeni},
        {"#kampanya#", Hedef::Arama},    {"#YENI#", Hedef::Arama},      // dotless I is another text
        {" #KAMPANYA#", Hedef::Arama},   {"  BALATA ", Hedef::Arama},
        {"AB", Hedef::Arama},            {"", Hedef::Yok},
        {"   ", Hedef::Yok},             {"\t", Hedef::Yok},
    };
    for (const auto& c : cases) EXPECT_EQ(notices::hedefOf(u(c.tag)), c.hedef) << c.tag;
}

// One row in the five-column layout of the balloon answer, with BAKIYE as a float.
wire::Table balloonRow(wire::Cell a, wire::Cell b, wire::Cell c, wire::Cell d, wire::Cell e) {
    wire::Table t;
    t.columns = {{"SEPET", wire::FieldType::Integer, 0},
                 {"YENI", wire::FieldType::Integer, 0},
                 {"KAMPANYA", wire::FieldType::Integer, 0},
                 {"DUYURU", wire::FieldType::Integer, 0},
                 {"BAKIYE", wire::FieldType::Float, 0}};
    t.appendRow({a, b, c, d, e});
    return t;
}

// Each caption is "count=label", taken from the column at its position. The BAKIYE float 4.0 is
// written as "4".
TEST(Balloons, CaptionsFromTheColumnsByPosition) {
    const auto zero = notices::balonBasliklari(
        balloonRow(std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, 0.0), 0);
    EXPECT_EQ(zero.sepet, u("0=Sepet"));
    EXPECT_EQ(zero.yeniler, u("0=Yeni Stoklar"));
    EXPECT_EQ(zero.kampanyali, u("0=Kampanyalı"));
    EXPECT_EQ(zero.bakiyeler, u("0=Bakiyeler"));

    const auto some = notices::balonBasliklari(
        balloonRow(std::int64_t{3}, std::int64_t{12}, std::int64_t{7}, std::int64_t{99}, 4.0), 0);
    EXPECT_EQ(some.sepet, u("3=Sepet"));
    EXPECT_EQ(some.yeniler, u("12=Yeni Stoklar"));
    EXPECT_EQ(some.kampanyali, u("7=Kampanyalı"));
    EXPECT_EQ(some.bakiyeler, u("4=Bakiyeler"));
}

// A one-column table throws std::out_of_range. So does a full five-column row when the second
// argument is 1 instead of 0.
TEST(Balloons, FiveColumnsAreNeeded) {
    wire::Table t;
    t.columns = {{"SEPET", wire::FieldType::Integer, 0}};
    t.appendRow({std::int64_t{1}});
    EXPECT_THROW(notices::balonBasliklari(t, 0), std::out_of_range);
    EXPECT_THROW(notices::balonBasliklari(balloonRow(std::int64_t{1}, std::int64_t{1}, std::int64_t{1},
                                                     std::int64_t{1}, 1.0),
                                          1),
                 std::out_of_range);
}

// -0.0 loses its sign, and 1000000 stays in plain digits rather than exponent form.
TEST(KisaOndalik, ShortestFormWithoutExponentOrTrailingZeros) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{4.0, "4"}, {2.5, "2.5"}, {0.0, "0"}, {-0.0, "0"}, {1000000.0, "1000000"}, {0.1, "0.1"},
                 {12.75, "12.75"}};
    for (const auto& c : cases) EXPECT_EQ(notices::kisaOndalik(c.value), QString::fromLatin1(c.text)) << c.value;
}

// A line is quoted when it is empty or holds a blank, tab, comma or quote, and inner quotes are
// doubled: x"y becomes "x""y". Lines are joined by commas, and an empty list gives empty text.
TEST(VirgulluMetin, QuotesLinesWithBlanksCommasQuotesOrNothing) {
    const struct {
        QStringList lines;
        const char* text;
    } cases[] = {
        {{u("Merhaba"), u("Sipariş durumu")}, "Merhaba,\"Sipariş durumu\""},
        {{u("a,b"), u("c")}, "\"a,b\",c"},
        {{u("say \"hi\"")}, "\"say \"\"hi\"\"\""},
        {{u("x\"y")}, "\"x\"\"y\""},
        {{u(""), u("son")}, "\"\",son"},
        {{u("a\tb")}, "\"a\tb\""},
        {{u("Tek")}, "Tek"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(notices::virgulluMetin(c.lines), u(c.text)) << c.text;
}

// "\r\n" endings are removed, a final newline adds no empty last line, inner empty lines are kept,
// and a null string gives no lines.
TEST(Satirlar, LinesAsAMemoHoldsThem) {
    EXPECT_EQ(notices::satirlar(u("Merhaba\nSipariş durumu")), (QStringList{u("Merhaba"), u("Sipariş durumu")}));
    EXPECT_EQ(notices::satirlar(u("a\r\nb\n")), (QStringList{u("a"), u("b")}));
    EXPECT_EQ(notices::satirlar(u("a\n\nb")), (QStringList{u("a"), u(""), u("b")}));
    EXPECT_EQ(notices::satirlar(QString()), QStringList());
}

// Always the position first, then the count, separated by " / ".
TEST(KonumMetni, PositionOverCount) {
    EXPECT_EQ(notices::konumMetni(1, 1), u("1 / 1"));
    EXPECT_EQ(notices::konumMetni(2, 5), u("2 / 5"));
}

}  // namespace
