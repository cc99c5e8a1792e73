// The statement's plain rules: running balance and marker, document type, invoice totals text,
// receipt file name.

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

#include "FakeAccountServer.h"
#include "account/CariEkstreRules.h"
#include "account/Tayrinti_fatura.h"
#include "account/Tayrinti_tahsilat.h"
#include "data/MemTable.h"

namespace {

using statement_test::FakeAccountServer;
using statement_test::StatementLine;

// The running balance and marker expected on one line.
struct Expected {
    double bakiye;
    const char* d;
};

// Loads lines in the shape the fake server sends for customer 7. That shape carries the
// placeholder BAKIYE and D values that the calculation has to replace.
void loadStatement(data::MemTable& t, const std::vector<StatementLine>& lines) {
    t.load(FakeAccountServer::statementTable(lines, 7));
}

void expectBalances(data::MemTable& t, const std::vector<Expected>& expected) {
    // The row count is checked first, so the loop never reads past the table.
    ASSERT_EQ(t.rowCount(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE("line " + std::to_string(r));
        EXPECT_DOUBLE_EQ(data::cellToFloat(t.cell(r, "BAKIYE")), expected[r].bakiye);
        EXPECT_EQ(data::cellToString(t.cell(r, "D")), expected[r].d);
    }
}

TEST(RunningBalance, DebtorSettledCreditorAndTheServersValuesReplaced) {
    data::MemTable t("EKSTRE");
    // The server sent 999.99 / "X" on every line.
    loadStatement(t, {{"Satış Faturası", 100, 0, 1}, {"Tahsilat", 0, 100, 2}, {"Tahsilat", 0, 50, 3}});
    account::EkstreBakiyeHesapla(t);
    expectBalances(t, {{100, "B"}, {0, " "}, {-50, "A"}});
    // After walking the rows, the calculation leaves the cursor on row 0 and the table's controls
    // enabled.
    EXPECT_EQ(t.recNo(), 0u);  // back on the first line
    EXPECT_FALSE(t.controlsDisabled());
}

TEST(RunningBalance, LinesThatSettleTheAccountShowZeroWithoutARoundingResidue) {
    // 0.1 + 0.2 - 0.3 is 5.55e-17 in doubles: the account is settled all the same.
    data::MemTable t("EKSTRE");
    loadStatement(t, {{"Fatura", 0.1, 0, 1}, {"Fatura", 0.2, 0, 2}, {"Tahsilat", 0, 0.3, 3},
                      {"Fatura", 1234.56, 0, 4}, {"Tahsilat", 0, 1234.57, 5}});
    account::EkstreBakiyeHesapla(t);
    // The balances run 0.1, then 0.1 + 0.2 = 0.3, then 0.3 − 0.3 = 0 with a blank marker, then
    // 1234.56, and finally 1234.56 − 1234.57 = −0.01, marked as a creditor.
    expectBalances(t, {{0.1, "B"}, {0.3, "B"}, {0, " "}, {1234.56, "B"}, {-0.01, "A"}});
    // EXPECT_DOUBLE_EQ treats −0 as equal to 0, so signbit is the only thing that catches a
    // negative zero.
    EXPECT_FALSE(std::signbit(data::cellToFloat(t.cell(2, "BAKIYE"))));  // 0, not -0
}

TEST(RunningBalance, EmptyAmountsCountAsZero) {
    data::MemTable t("EKSTRE");
    loadStatement(t, {{"Fatura", 40, 0, 1}, {"Virman", 0, 0, 2}, {"Tahsilat", 0, 10, 3}});
    // Row 1's amounts are set to null, so its balance stays at row 0's 40. Row 2 then gives 40 −
    // 10 = 30.
    t.setRecNo(1);
    t.edit();
    t.setValue("BORC", data::Cell{});
    t.setValue("ALACAK", data::Cell{});
    t.post();
    account::EkstreBakiyeHesapla(t);
    expectBalances(t, {{40, "B"}, {40, "B"}, {30, "B"}});
}

TEST(RunningBalance, EmptyOrIncompleteTablesAreLeftAlone) {
    data::MemTable closed("EKSTRE");
    // A table that was never loaded and one with no rows must both pass through without throwing.
    EXPECT_NO_THROW(account::EkstreBakiyeHesapla(closed));

    data::MemTable empty("EKSTRE");
    loadStatement(empty, {});
    EXPECT_NO_THROW(account::EkstreBakiyeHesapla(empty));
    EXPECT_EQ(empty.rowCount(), 0u);

    // Without a D column the lines keep what the server sent.
    wire::Table raw = FakeAccountServer::statementTable({{"Fatura", 5, 0, 1}}, 7);
    // The D entry is erased at the same index d from both the column list and the cell list.
    const auto d = static_cast<std::size_t>(raw.columnIndex("D"));
    raw.columns.erase(raw.columns.begin() + static_cast<std::ptrdiff_t>(d));
    raw.cells.erase(raw.cells.begin() + static_cast<std::ptrdiff_t>(d));
    data::MemTable noMarker("EKSTRE");
    noMarker.load(raw);
    account::EkstreBakiyeHesapla(noMarker);
    // With no marker column, the calculation leaves BAKIYE at the value the server sent.
    EXPECT_DOUBLE_EQ(data::cellToFloat(noMarker.cell(0, "BAKIYE")), 999.99);
}

TEST(DocumentType, CollectionsExactlyInvoicesByContainedWord) {
    // A 1 is returned only for "Tahsilat" or "Tediye" spelled exactly. A 2 is returned for names
    // containing "Fatura" in that capitalisation. Everything else gives 0, including "Tahsilat
    // Makbuzu", other casings and the empty name.
    const std::pair<const char*, int> cases[] = {
        {"Tahsilat", 1},        {"tahsilat", 0},       {"Tediye", 1},          {"TEDIYE", 0},
        {"Tahsilat Makbuzu", 0}, {"Satış Faturası", 2}, {"Alış İade Fatura", 2}, {"Fatura", 2},
        {"fatura", 0},          {"FATURA", 0},         {"Virman", 0},          {"", 0},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(account::EvrakTuruBul(QString::fromUtf8(name)), expected) << name;
}

// Builds one row with one Float column per named value.
wire::Table totalsTable(std::vector<std::pair<std::string, wire::Cell>> values) {
    wire::Table t;
    std::vector<wire::Cell> row;
    for (auto& [name, cell] : values) {
        t.columns.push_back({name, wire::FieldType::Float, 0});
        row.push_back(cell);
    }
    t.appendRow(std::move(row));
    return t;
}

TEST(InvoiceTotals, ThousandsSeparatorsAndTwoDecimalsInTheLocale) {
    data::MemTable alt("alt");
    // 1234.5 is padded to two decimals as "1,234.50", and 1234567.891 is rounded to .89. The
    // Turkish locale swaps the two separators.
    alt.load(totalsTable({{"TOPLAM", 1234.5}, {"KDVDAHIL", 1234567.891}}));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(account::faturaToplami(alt, "TOPLAM", english), "1,234.50");
    EXPECT_EQ(account::faturaToplami(alt, "TOPLAM", turkish), "1.234,50");
    EXPECT_EQ(account::faturaToplami(alt, "KDVDAHIL", english), "1,234,567.89");
    EXPECT_EQ(account::faturaToplami(alt, "KDVDAHIL", turkish), "1.234.567,89");
}

TEST(InvoiceTotals, NothingToReadShowsNothing) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    data::MemTable closed("alt");
    EXPECT_EQ(account::faturaToplami(closed, "TOPLAM", english), "");

    wire::Table noRows = totalsTable({{"TOPLAM", 1.0}});
    // Clearing the cells keeps the columns but leaves no rows.
    noRows.cells.clear();
    data::MemTable empty("alt");
    empty.load(noRows);
    EXPECT_EQ(account::faturaToplami(empty, "TOPLAM", english), "");

    data::MemTable partial("alt");
    partial.load(totalsTable({{"TOPLAM", wire::Cell{}}, {"KDVTUTAR", std::string("yok")}}));
    // A null cell, a text that is not a number and a missing column all give the empty string,
    // just as an unloaded table or one with no rows does.
    EXPECT_EQ(account::faturaToplami(partial, "TOPLAM", english), "");     // null
    EXPECT_EQ(account::faturaToplami(partial, "KDVTUTAR", english), "");   // not a number
    EXPECT_EQ(account::faturaToplami(partial, "KDVDAHIL", english), "");   // no such column
}

TEST(Receipt, FileInTheDocumentsFolderNamedAfterTheSequenceNumber) {
    // The folder is joined with "sanalposodeme<number>.pdf" using exactly one slash, whether or
    // not the folder already ends in one.
    EXPECT_EQ(account::makbuzDosyasi("/home/ali/Belgeler", 57), "/home/ali/Belgeler/sanalposodeme57.pdf");
    EXPECT_EQ(account::makbuzDosyasi("/home/ali/Belgeler/", 1203), "/home/ali/Belgeler/sanalposodeme1203.pdf");
}

}  // namespace
