// The statement page and its detail windows against the real korvel-server with demo data:
// the statement of the logged-in customer, an invoice opened from it whose totals agree with
// the statement line, and a card collection whose receipt is saved and opened.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "StatementFixture.h"
#include "FakeServices.h"
#include "ServerLogin.h"
#include "account/CariEkstrePage.h"
#include "account/InstallCariEkstre.h"
#include "account/Tayrinti_fatura.h"
#include "account/Tayrinti_tahsilat.h"
#include "data/NumberFormat.h"
#include "grid/DataGrid.h"
#include "remote/ServerMethods.h"
#include "session/ModalRunner.h"
#include "session/Utilities.h"

namespace {

using statement_test::waitFor;

// Each test gets a fresh demo server, a session taken for its computer id, and the statement page
// installed into a bare page through this context.
class StatementEndToEnd : public ::testing::Test {
protected:
    // A proxy call on a connection of its own.
    template <class F>
    auto call(F f) {
        return testing_support::callFresh(bagc, f);
    }

    void SetUp() override {
        server_ = std::make_unique<testing_support::DemoServer>("PC-STATEMENT-E2E");
        server_->connect(bagc);
        // The statement is loaded for the session's customer, so a missing session or a
        // non-positive CARINO stops the test here.
        ASSERT_TRUE(testing_support::takeSession(bagc, server_->computerId(), sbilgi));
        ASSERT_GT(sbilgi.CARINO(), 0);

        // The layout is owned by page.
        new QVBoxLayout(&page);
        page.resize(1300, 700);
        ctx.window = &page;
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        // The context resolves only the names the page asks for; any other name gets null.
        ctx.table = [this](const QString& n) { return n == "EKSTRE" ? &ekstre : nullptr; };
        ctx.page = [this](const QString& n) { return n == "sccariekstre" ? &page : nullptr; };
        statement = account::installCariEkstre(ctx);
        ASSERT_NE(statement, nullptr);
    }

    void TearDown() override {
        // Any load still running is awaited before the modal runner is cleared and the server is
        // destroyed.
        if (statement) waitFor([&] { return !statement->loading(); });
        session::setModalRunner(nullptr);
        server_.reset();
    }

    // The first statement line whose type and description satisfy the test.
    int findLine(const std::function<bool(const QString& type, const QString& description)>& want) {
        // Rows are scanned in order, so the earliest match wins; -1 means no row matched.
        for (std::size_t r = 0; r < ekstre.rowCount(); ++r)
            if (want(QString::fromStdString(data::cellToString(ekstre.cell(r, "TURADI"))),
                     QString::fromStdString(data::cellToString(ekstre.cell(r, "ACIKLAMA")))))
                return static_cast<int>(r);
        return -1;
    }

    // Saves what a window shows when KORVEL_SCREENSHOT_DIR names a folder (for looking at it).
    static void screenshot(QWidget& w, const char* name) {
        const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        w.show();
        // Pending events are processed so the window is laid out and painted before it is grabbed.
        QApplication::processEvents();
        w.grab().save(QDir(QString::fromUtf8(dir)).filePath(QLatin1String(name)));
    }

    testing_support::ScopedFakeServices fake;
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    data::MemTable ekstre{"EKSTRE"};
    QWidget page;
    session::MainContext ctx;
    account::CariEkstrePage* statement = nullptr;

private:
    std::unique_ptr<testing_support::DemoServer> server_;
};

TEST_F(StatementEndToEnd, StatementInvoiceAndCardReceiptOfTheDemoCustomer) {
    page.show();
    // The wait ends only when loading has stopped and rows have arrived, since an empty table also
    // satisfies !loading().
    ASSERT_TRUE(waitFor([&] { return !statement->loading() && ekstre.rowCount() > 0; }));
    screenshot(page, "statement-page.png");
    EXPECT_TRUE(fake->messages.empty());

    // The closing balance agrees with the account state the server reports.
    const QString state = call([&](auto& p) { return p.CariDurumVer(sbilgi.CARINO()); });
    const std::size_t last = ekstre.rowCount() - 1;
    // The last row's BAKIYE is the running balance. It is compared with the text CariDurumVer
    // returns, parsed as a number, within half a cent.
    EXPECT_NEAR(data::cellToFloat(ekstre.cell(last, "BAKIYE")), state.toDouble(), 0.005);
    double debit = 0, credit = 0;
    for (std::size_t r = 0; r < ekstre.rowCount(); ++r) {
        debit += data::cellToFloat(ekstre.cell(r, "BORC"));
        credit += data::cellToFloat(ekstre.cell(r, "ALACAK"));
    }
    // value_or(-1) makes a missing footer fail the comparison instead of reading an empty
    // optional.
    EXPECT_NEAR(statement->cxGrid5->footerValue("BORC").value_or(-1), debit, 0.005);
    EXPECT_NEAR(statement->cxGrid5->footerValue("ALACAK").value_or(-1), credit, 0.005);

    // An invoice opened with "Hareket İncele": its grand total is the line's debit.
    const int invoiceRow = findLine([](const QString& t, const QString&) { return t.contains("Fatura"); });
    ASSERT_GE(invoiceRow, 0);
    const double invoiceDebit = data::cellToFloat(ekstre.cell(static_cast<std::size_t>(invoiceRow), "BORC"));
    int invoiceWindows = 0;
    // The runner stands in for showing the window modally. The checks run while the window is
    // loaded, and Rejected lets the page go on as if the user closed it.
    session::setModalRunner([&](QDialog& d) -> int {
        auto* w = dynamic_cast<account::Tayrinti_fatura*>(&d);
        if (!w) return QDialog::Rejected;
        ++invoiceWindows;
        EXPECT_GT(w->fatura.rowCount(), 0u);
        EXPECT_EQ(w->cxGrid2->footerValue("OEMNO"), double(w->fatura.rowCount()));
        double quantity = 0;
        for (std::size_t r = 0; r < w->fatura.rowCount(); ++r)
            quantity += data::cellToFloat(w->fatura.cell(r, "STOKHAR_MIKTAR"));
        EXPECT_DOUBLE_EQ(w->cxGrid2->footerValue("STOKHAR_MIKTAR").value_or(-1), quantity);
        // The grand total must equal the statement line's debit, formatted with the amount format
        // and the current locale's number settings.
        EXPECT_EQ(w->geneltoplaml->text(),
                  QString::fromStdString(data::formatNumber(invoiceDebit, data::kAmountFormat,
                                                            session::numberLocaleOf(QLocale()))));
        EXPECT_EQ(w->_evrakno->text(),
                  QString::fromStdString(data::cellToString(ekstre.cell(static_cast<std::size_t>(invoiceRow), "EVRAK"))));
        screenshot(*w, "invoice-window.png");
        return QDialog::Rejected;
    });
    // The line is focused first, because the action opens the focused line.
    ASSERT_TRUE(statement->cxGrid5->focusRow(invoiceRow));
    statement->H1->trigger();
    EXPECT_EQ(invoiceWindows, 1);
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join("|").toStdString();

    // A collection by bank transfer has no receipt; one by card saves and opens its receipt.
    statement_test::DocumentsFolder documents;
    struct Seen {
        bool pdfButton = false;
        int sirano = 0;
        bool saved = false;
    };
    std::vector<Seen> seen;
    // The PDF button is clicked only when it is shown. Whether the file exists is checked inside
    // the runner, where the window's sirano is known.
    session::setModalRunner([&](QDialog& d) -> int {
        auto* w = dynamic_cast<account::Tayrinti_tahsilat*>(&d);
        if (!w) return QDialog::Rejected;
        Seen s{!w->belgeyaz->isHidden(), w->sirano};
        EXPECT_GT(w->TAH.rowCount(), 0u);
        if (s.pdfButton) {
            screenshot(*w, "collection-window.png");
            w->belgeyaz->click();
            s.saved = QFile::exists(account::makbuzDosyasi(documents.path, w->sirano));
        }
        seen.push_back(s);
        return QDialog::Rejected;
    });
    const int transferRow = findLine([](const QString& t, const QString& a) { return t == "Tahsilat" && a.contains("Havale"); });
    const int cardRow = findLine([](const QString& t, const QString& a) { return t == "Tahsilat" && a.contains("Sanal pos"); });
    ASSERT_GE(transferRow, 0);
    ASSERT_GE(cardRow, 0);
    // The transfer is opened before the card payment, so seen[0] and seen[1] follow that order.
    for (int row : {transferRow, cardRow}) {
        ASSERT_TRUE(statement->cxGrid5->focusRow(row));
        statement->cxGridDBTableView4DblClick();
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].pdfButton);
    EXPECT_EQ(seen[0].sirano, 0);
    EXPECT_TRUE(seen[1].pdfButton);
    ASSERT_GT(seen[1].sirano, 0);
    EXPECT_TRUE(seen[1].saved);
    const QString receipt = account::makbuzDosyasi(documents.path, seen[1].sirano);
    QFile file(receipt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    // Exactly one URL is opened, and it is the card receipt; the transfer has none.
    ASSERT_EQ(fake->openedUrls.size(), 1u);
    EXPECT_EQ(fake->openedUrls[0], QUrl::fromLocalFile(receipt));
    EXPECT_TRUE(fake->messages.empty()) << fake->messageTexts().join("|").toStdString();
}

}  // namespace
