// The invoice and collection windows against the fake account server: what they load and show,
// the totals in the user's number format, the spreadsheet export and the card receipt.

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QUrl>

#include "ReachableControls.h"
#include "StatementFixture.h"

namespace statement_test {
namespace {

using wire::FieldType;

// An invoice of n lines with quantities 1..n.
wire::Table invoiceLines(int n) {
    // Only these eleven columns are served, yet the window's visible list checked below names
    // fields such as FINISHKOD and MARKA that are absent here, so the grid's column set comes from
    // the window and not from the data.
    wire::Table t;
    t.columns = {{"OEMNO", FieldType::Text, 50},        {"STOKADI", FieldType::Text, 150},
                 {"OZELKOD", FieldType::Text, 25},      {"STOKHAR_MIKTAR", FieldType::Float, 0},
                 {"STOKHAR_TLBIRIMFIYATI", FieldType::Float, 0}, {"STOKHAR_HAREKETTARIHI", FieldType::DateTime, 0},
                 {"STOKHAR_HAREKETTIPI2", FieldType::Text, 50}, {"SATICIADI", FieldType::Text, 50},
                 {"EVRAKNO", FieldType::Text, 30},      {"STOKHAR_VADE", FieldType::Integer, 0},
                 {"IDNO", FieldType::Integer, 0}};
    // Row i has quantity i, so twelve rows sum to 78. Every row shares the header values, so the
    // header checks hold whichever row the window reads them from.
    for (int i = 1; i <= n; ++i)
        t.appendRow({"OEM-" + std::to_string(i), "Fren balatası " + std::to_string(i), std::string("OK"), double(i),
                     1250.5, 45998.5 /* 7 Dec 2025 12:00 */, std::string("Satış Faturası"), std::string("Ayşe Kaya"),
                     std::string("KRV000021"), std::int64_t{45}, std::int64_t{21}});
    return t;
}

// With withRow false the table keeps its five columns but has no row, which the window must show
// as blank totals.
wire::Table invoiceTotals(bool withRow) {
    wire::Table t;
    t.columns = {{"TOPLAM", FieldType::Float, 0}, {"TOPLAMINDIRIM", FieldType::Float, 0},
                 {"MATRAH", FieldType::Float, 0}, {"KDVTUTAR", FieldType::Float, 0},
                 {"KDVDAHIL", FieldType::Float, 0}};
    // Each value has its own formatted form, e.g. 1234.5 shows as 1,234.50 in US English and as
    // 1.234,50 in Turkish.
    if (withRow) t.appendRow({1234.5, 34.5, 1200.0, 240.0, 1440.0});
    return t;
}

// The table has twelve columns; the collection test expects the grid's chooser to offer exactly
// that many.
wire::Table collectionEntries() {
    wire::Table t;
    t.columns = {{"Tarih", FieldType::DateTime, 0}, {"Türü", FieldType::Text, 30}, {"Cins", FieldType::Text, 30},
                 {"EvrakNo", FieldType::Text, 30},  {"Vade", FieldType::DateTime, 0}, {"Tutar", FieldType::Float, 0},
                 {"Kur", FieldType::Text, 5},       {"KurTL", FieldType::Float, 0},   {"Açıklama", FieldType::Text, 250},
                 {"Döviz Tutar", FieldType::Float, 0}, {"Ref", FieldType::Text, 30}, {"Saat", FieldType::Text, 5}};
    t.appendRow({45990.0, std::string("Tahsilat"), std::string("Kredi Kartı"), std::string("THS000031"), 45990.0,
                 2500.0, std::string("TL"), 1.0, std::string("Sanal pos ödemesi"), 0.0, std::string("POS57"),
                 std::string("14:05")});
    return t;
}

// A real PDF document, as a receipt.
std::string receiptPdf() {
    // The writer and painter live in an inner scope so that their destructors finish the document
    // into the buffer before its bytes are taken; the receipt tests rely on the %%EOF trailer
    // being there.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Sanal pos ödeme makbuzu 57"));
    }
    return buffer.data().toStdString();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so startsWith checks fail rather than
    // stop the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Invoice 21 and collections 30 and 31 are served. Only 31 has a card sequence number (57), whose
// receipt is a real PDF, so 30 stands for a collection without a card payment.
class DetailWindows : public StatementFixture {
protected:
    void SetUp() override {
        StatementFixture::SetUp();
        // The maps are guarded by the server's mutex, which dispatch also takes while it answers a
        // call.
        std::lock_guard lock(server.mutex());
        server.invoices[21] = invoiceLines(12);
        server.invoiceTotals[21] = invoiceTotals(true);
        server.collections[30] = collectionEntries();
        server.collections[31] = collectionEntries();
        server.cardSirano[31] = 57;
        server.receipts[57] = {receiptPdf(), std::nullopt};
    }
    void TearDown() override {
        // Tests change the default locale. It is restored before the base teardown so later tests
        // format numbers with the system locale.
        QLocale::setDefault(QLocale::system());
        StatementFixture::TearDown();
    }
};

TEST_F(DetailWindows, InvoiceOfTwelveLinesWithHeaderFooterAndColumns) {
    auto w = account::Tayrinti_fatura::Yukle(ctx, 21);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Evrak Ayrıntısı"));
    ASSERT_EQ(w->fatura.rowCount(), 12u);
    // The OEMNO footer counts rows (12), while the quantity footer sums them.
    EXPECT_EQ(w->cxGrid2->footerValue("OEMNO"), 12.0);
    EXPECT_EQ(w->cxGrid2->footerValue("STOKHAR_MIKTAR"), 78.0);  // 1 + 2 + ... + 12

    EXPECT_EQ(w->_evrakcinsi->text(), QStringLiteral("Satış Faturası"));
    EXPECT_EQ(w->_saticiadi->text(), QStringLiteral("Ayşe Kaya"));
    EXPECT_EQ(w->_evrakno->text(), QStringLiteral("KRV000021"));
    EXPECT_EQ(w->_vadegun->text(), QStringLiteral("45"));
    // The date cell is a day count. The label must show a formatted date with its year, not the
    // raw number.
    EXPECT_TRUE(w->_tarih->text().contains("2025")) << w->_tarih->text().toStdString();
    EXPECT_FALSE(w->_tarih->text().contains("45998"));

    EXPECT_EQ(w->cxGrid2->visibleFields(),
              QStringList({"OEMNO", "STOKADI", "FINISHKOD", "MARKA", "MODEL", "ANAGRUP", "BIRIM", "STOKHAR_MIKTAR",
                           "STOKHAR_TLBIRIMFIYATI", "STOKHAR_TLTUTAR", "STOKHAR_INDIRIM1", "STOKHAR_INDIRIM2", "KDV",
                           "STOKHAR_TOPLAMINDIRIM", "STOKHAR_TOPLAMMASRAF", "STOKHAR_NETTLBIRIMFIYATI",
                           "STOKHAR_NETTLTUTAR"}));
    const QStringList offered = w->cxGrid2->chooserFields();
    for (const char* f : {"OZELKOD", "EVRAKNO", "STOKHAR_INDIRIM8", "SATICIADI", "IDNO"})
        EXPECT_TRUE(offered.contains(f)) << f;
    EXPECT_LT(offered.indexOf("OZELKOD"), offered.indexOf("BIRIM"));  // after "Ana Grup", before "Birim"

    // Numbers carry the amount format; the window is sized from the screen and fits on it.
    EXPECT_EQ(w->fatura.field(static_cast<std::size_t>(w->fatura.fieldIndex("STOKHAR_TLBIRIMFIYATI"))).displayFormat,
              "#,###,##0.00");
    // The window size is the screen's less 80 and 150 pixels, e.g. a 1920x1080 screen gives
    // 1840x930.
    const QRect screen = w->screen()->geometry();
    EXPECT_EQ(w->width(), screen.width() - 80);
    EXPECT_EQ(w->height(), screen.height() - 150);

    const auto calls = server.callsOf("FaturaGetir");
    ASSERT_EQ(calls.size(), 1u);
    // The first parameter is the fixture's customer number (7) and the second is the document
    // IDNO. The fake server reads the IDNO from position 1 for this method only.
    EXPECT_EQ(calls[0].params.at(0).asInt32(), 7);
    EXPECT_EQ(calls[0].params.at(1).asInt32(), 21);
}

TEST_F(DetailWindows, InvoiceTotalsFollowTheUsersNumberFormat) {
    struct Case {
        QLocale locale;
        QStringList totals;  // Toplam, İndirim Toplam, Ara Toplam, Vergi, Genel Toplam
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), {"1,234.50", "34.50", "1,200.00", "240.00", "1,440.00"}},
        {QLocale(QLocale::Turkish, QLocale::Turkey), {"1.234,50", "34,50", "1.200,00", "240,00", "1.440,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Each case builds a fresh window after the default locale is set, so its totals are
        // formatted with that locale.
        QLocale::setDefault(c.locale);
        auto w = account::Tayrinti_fatura::Yukle(ctx, 21);
        EXPECT_EQ(QStringList({w->aratoplaml->text(), w->indiriml->text(), w->nettutarl->text(), w->vergil->text(),
                               w->geneltoplaml->text()}),
                  c.totals);
        EXPECT_TRUE(w->geneltoplaml->font().bold());
    }
}

TEST_F(DetailWindows, InvoiceHeaderAndTotalsAreReadWithWhatTheyAre) {
    auto w = account::Tayrinti_fatura::Yukle(ctx, 21);
    const std::pair<QLabel*, const char*> values[] = {
        {w->_tarih, "Tarih"},          {w->_evrakcinsi, "Evrak Cinsi"}, {w->_saticiadi, "Temsilci"},
        {w->_evrakno, "Evrak No"},     {w->_vadegun, "Vade (Gün)"},     {w->aratoplaml, "Toplam"},
        {w->indiriml, "İndirim Toplam"}, {w->nettutarl, "Ara Toplam"},  {w->vergil, "Vergi"},
        {w->geneltoplaml, "Genel Toplam"}};
    // Each value label is checked against the caption it must be read with; the check itself lives
    // in testing_support.
    for (const auto& [label, what] : values) testing_support::expectValueRead(label, QString::fromUtf8(what));
}

TEST_F(DetailWindows, InvoiceWithoutTotalsShowsEmptyTotalsAndStillItsLines) {
    {
        std::lock_guard lock(server.mutex());
        // Only the totals are emptied. The lines and header still come from FaturaGetir, so the
        // window must keep them when FaturaAltGetir returns no row.
        server.invoiceTotals[21] = invoiceTotals(false);
    }
    auto w = account::Tayrinti_fatura::Yukle(ctx, 21);
    EXPECT_EQ(w->fatura.rowCount(), 12u);
    for (QLabel* l : {w->aratoplaml, w->indiriml, w->nettutarl, w->vergil, w->geneltoplaml})
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    EXPECT_EQ(w->_evrakno->text(), QStringLiteral("KRV000021"));
}

TEST_F(DetailWindows, ConnectionFailureStillShowsTheWindowsEmpty) {
    // With the listener stopped every connect fails. Both windows still open, with empty grids, no
    // PDF button and sirano 0.
    tcp.stop();
    auto invoice = account::Tayrinti_fatura::Yukle(ctx, 21);
    EXPECT_EQ(invoice->cxGrid2->rowCount(), 0);
    EXPECT_EQ(invoice->geneltoplaml->text(), QString());
    EXPECT_EQ(invoice->_evrakno->text(), QString());
    auto collection = account::Tayrinti_tahsilat::Yukle(ctx, 31);
    EXPECT_EQ(collection->cxGrid2->rowCount(), 0);
    EXPECT_TRUE(collection->belgeyaz->isHidden());
    EXPECT_EQ(collection->sirano, 0);
    // BaglantiKur's final message, once per window.
    EXPECT_EQ(fake->messageTexts(), QStringList({kConnectionFailed, kConnectionFailed}));
}

TEST_F(DetailWindows, InvoiceLinesSavedAsASpreadsheet) {
    QTemporaryDir dir;
    // The faked save dialog returns this name without an extension. The test lists the folder
    // instead of guessing the file name the window writes.
    fake->saveFileName = dir.filePath("fatura21");
    auto w = account::Tayrinti_fatura::Yukle(ctx, 21);
    w->Button2->click();
    EXPECT_EQ(fake->saveDialogFilters, QStringList{"Excel|*.xls*"});
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    EXPECT_TRUE(fileBytes(dir.filePath(files[0])).startsWith("PK"));  // a spreadsheet package
    // No message means the export raised no error.
    EXPECT_TRUE(fake->messages.empty());
}

// The statement page and both document windows: named controls and a fit on the small screen.
TEST_F(DetailWindows, EveryWindowNamesItsControlsAndFitsTheSmallScreen) {
    // showPage waits for the statement load before the page's controls are checked.
    showPage();
    testing_support::expectReachableControlsNamed(page);
    auto invoice = account::Tayrinti_fatura::Yukle(ctx, 21);
    auto collection = account::Tayrinti_tahsilat::Yukle(ctx, 31);
    // Both windows are handled as QDialog so the same checks run on each.
    for (QDialog* d : {static_cast<QDialog*>(invoice.get()), static_cast<QDialog*>(collection.get())}) {
        d->show();
        testing_support::expectReachableControlsNamed(*d);
        testing_support::expectFitsTheSmallScreen(*d);
    }
    EXPECT_TRUE(collection->belgeyaz->isVisible());  // "PDF Al" is reachable as well
}

TEST_F(DetailWindows, CollectionWithoutCardPaymentHasNoPdfButton) {
    // Collection 30 has no card sequence number, so SanalposSiranoVer answers 0 and the PDF button
    // stays hidden.
    auto w = account::Tayrinti_tahsilat::Yukle(ctx, 30);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Evrak Ayrıntı"));
    EXPECT_EQ(w->TAH.rowCount(), 1u);
    EXPECT_TRUE(w->belgeyaz->isHidden());
    EXPECT_EQ(w->sirano, 0);
    // Six of the twelve columns are shown by default; the rest stay in the chooser.
    EXPECT_EQ(w->cxGrid2->visibleFields(), QStringList({"Tarih", "Türü", "Cins", "Vade", "Tutar", "Açıklama"}));
    EXPECT_EQ(w->cxGrid2->chooserFields().size(), 12);
    EXPECT_EQ(w->TAH.field(static_cast<std::size_t>(w->TAH.fieldIndex("Tutar"))).displayFormat, "#,###,##0.00");
}

TEST_F(DetailWindows, CardReceiptIsSavedAsSanalposodemeWithItsNumberAndOpened) {
    DocumentsFolder documents;
    // The file name is built from the prefix and the card sequence number, 57 here.
    const QString path = documents.path + "/sanalposodeme57.pdf";
    {
        QFile old(path);  // an earlier download of the same receipt is replaced
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("eski");
    }
    auto w = account::Tayrinti_tahsilat::Yukle(ctx, 31);
    ASSERT_FALSE(w->belgeyaz->isHidden());
    EXPECT_EQ(w->sirano, 57);
    w->belgeyaz->click();

    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // trimmed drops a trailing line break that may follow the trailer.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    {
        std::lock_guard lock(server.mutex());
        // The saved file must equal the bytes the server sent, byte for byte. The receipts map is
        // read under the server lock.
        EXPECT_EQ(bytes.toStdString(), server.receipts[57].bytes);
    }
    ASSERT_EQ(fake->openedUrls.size(), 1u);
    EXPECT_EQ(fake->openedUrls[0], QUrl::fromLocalFile(path));
    EXPECT_TRUE(fake->messages.empty());
    // The receipt is requested by the sequence number (57), not by the collection's IDNO (31).
    const auto calls = server.callsOf("SAnalPosPdfVer");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params.at(0).asInt32(), 57);
}

TEST_F(DetailWindows, IncompleteReceiptWritesNoFileAndOpensNothing) {
    DocumentsFolder documents;
    const QString path = documents.path + "/sanalposodeme57.pdf";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::int64_t> announced;
    };
    const std::string pdf = receiptPdf();
    // The fake announces the given size, or the byte count when none is set. A zero announcement
    // must be refused even with a full PDF; sending nothing gives zero bytes and zero announced.
    const Case cases[] = {
        {"fewer bytes than announced", pdf.substr(0, pdf.size() / 2), static_cast<std::int64_t>(pdf.size())},
        {"more bytes than announced", pdf, static_cast<std::int64_t>(pdf.size() - 10)},
        {"nothing announced", pdf, 0},
        {"nothing sent", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A stale copy is written in each round and must be gone afterwards, so a refused
            // download also removes an earlier receipt.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("eski");
        }
        {
            std::lock_guard lock(server.mutex());
            server.receipts[57] = {c.bytes, c.announced};
        }
        auto w = account::Tayrinti_tahsilat::Yukle(ctx, 31);
        // belgeyazClick reports the failure as false. The checks that follow show the failure is
        // silent: no file, no opened URL, no message and no plain box.
        EXPECT_FALSE(w->belgeyazClick());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(fake->openedUrls.empty());
        EXPECT_TRUE(fake->messages.empty());
        EXPECT_TRUE(fake->plainBoxes.isEmpty());
    }
}

TEST_F(DetailWindows, PdfAlWithTheServerGoneRetriesAndSaysSo) {
    DocumentsFolder documents;
    const QString path = documents.path + "/sanalposodeme57.pdf";
    auto w = account::Tayrinti_tahsilat::Yukle(ctx, 31);
    // The connection points at port 1 on loopback and has an empty retry pause, so every attempt
    // fails at once. It is swapped in after loading, so only the PDF request fails.
    remote::Connection gone;
    gone.setHostName("127.0.0.1");
    gone.setPort(1);
    gone.setRetryPause([] {});
    w->con = &gone;
    w->belgeyaz->click();
    // There is one plain box per connect attempt and a single final failure message.
    EXPECT_EQ(fake->plainBoxes.size(), remote::kConnectAttempts);
    EXPECT_EQ(fake->messageTexts(), QStringList{kConnectionFailed});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(fake->openedUrls.empty());
    // The server never sees the receipt request.
    EXPECT_TRUE(server.callsOf("SAnalPosPdfVer").empty());
}

TEST_F(DetailWindows, KapatClosesTheWindow) {
    for (int idno : {21, 31}) {
        std::unique_ptr<QDialog> w;
        QPushButton* kapat = nullptr;
        if (idno == 21) {
            auto f = account::Tayrinti_fatura::Yukle(ctx, idno);
            // The Kapat pointer is read before the move, because f is null afterwards.
            kapat = f->Kapat;
            w = std::move(f);
        } else {
            auto t = account::Tayrinti_tahsilat::Yukle(ctx, idno);
            kapat = t->Kapat;
            w = std::move(t);
        }
        w->show();
        ASSERT_TRUE(w->isVisible());
        kapat->click();
        // Passing idno to the stream names the failing window.
        EXPECT_FALSE(w->isVisible()) << idno;
    }
}

}  // namespace
}  // namespace statement_test
