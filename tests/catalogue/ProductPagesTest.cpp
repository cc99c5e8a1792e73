// The pages "Yeni Stoklar" and "Kampanyalı Stoklar" in the real main window against a scripted
// server: loads on every show, failure paths, columns by customer type, column fitting by the
// screen width and the double click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTableView>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "FakeServices.h"
#include "ReachableControls.h"
#include "ReadableGrids.h"
#include "ServerLogin.h"
#include "StockFixtures.h"
#include "app/TForm1.h"
#include "catalogue/ModalRunner.h"
#include "catalogue/ProductListPage.h"
#include "catalogue/Tstokayarinti.h"
#include "grid/ColumnFitting.h"
#include "tests/remote/ScriptedDispatcher.h"
#include "wire/TestServer.h"

using namespace catalogue;
using catalogue_test::StockRow;
using testing_support::ScriptedDispatcher;

namespace {

// The model column of the description, a column every user sees.
int adiColumn(const grid::DataGrid& g) {
    // Returns -1 when no column is bound to ADI, which would give the callers an invalid model
    // index.
    for (int i = 0; i < g.columns().size(); ++i)
        if (g.columns()[i].field == QLatin1String("ADI")) return i;
    return -1;
}

// Command names as they appear in each recorded call's command field.
const std::string kYeniler = "TServerMethods1.YenilerVer2";
const std::string kKampanyali = "TServerMethods1.KampanyaliVer2";
const QString kBaglantiYok = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

// The search result's shape plus the campaign list's former list price ESKIFIYAT.
wire::Table productTable(const std::vector<StockRow>& rows) {
    // cells is flat and row-major, so row i of the search table spans cells i x columnCount up to
    // (i+1) x columnCount. Each copied row gets its liste value appended as ESKIFIYAT.
    const wire::Table search = catalogue_test::stockTable(rows);
    wire::Table t;
    t.columns = search.columns;
    t.columns.push_back({"ESKIFIYAT", wire::FieldType::Float, 0});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<wire::Cell> row(search.cells.begin() + i * search.columnCount(),
                                    search.cells.begin() + (i + 1) * search.columnCount());
        row.push_back(wire::Cell(rows[i].liste));
        t.appendRow(std::move(row));
    }
    return t;
}

std::vector<StockRow> products(int n) {
    std::vector<StockRow> out;
    for (int i = 0; i < n; ++i) {
        StockRow r;
        // Numbers start at 200 and barcodes read YN-0, YN-1 and so on. Every other field keeps its
        // StockRow default, which the KDVDAHIL cell check relies on.
        r.stokno = 200 + i;
        r.barkod = "YN-" + std::to_string(i);
        out.push_back(r);
    }
    return out;
}

// Observes the message dialog: calls a hook at the moment a message is shown, then records it
// in the fake services.
class ObservingServices final : public platform::Services {
public:
    // Forwards every call to inner. Only showMessage runs the hook first, so the hook sees the
    // window exactly as it was when the message appeared.
    ObservingServices(platform::Services& inner, std::function<void()> hook) : inner_(inner), hook_(std::move(hook)) {}
    int showMessage(const platform::MessageRequest& r) override {
        if (hook_) hook_();
        return inner_.showMessage(r);
    }
    void showPlainBox(const QString& text) override { inner_.showPlainBox(text); }
    void showPlainWarning(const QString& text) override { inner_.showPlainWarning(text); }
    void showPlainError(const QString& text) override { inner_.showPlainError(text); }
    QString getSaveFileName(const QString& f, const QString& e, const QString& n) override {
        return inner_.getSaveFileName(f, e, n);
    }
    bool openUrl(const QUrl& url) override { return inner_.openUrl(url); }
    bool startProgram(const QString& p, const QStringList& a) override { return inner_.startProgram(p, a); }
    void exitProcess(int code) override { inner_.exitProcess(code); }
    void playSound(platform::SystemSound s) override { inner_.playSound(s); }
    QDateTime now() override { return inner_.now(); }

private:
    platform::Services& inner_;
    std::function<void()> hook_;
};

class ProductPagesTest : public ::testing::Test {
protected:
    // Customer number 314 and type 3 are what the loading test expects as call arguments.
    void SetUp() override {
        testing_support::pointAt(form.bagc, server.port());
        form.sbilgi.SetCARINO(314);
        form.sbilgi.SetMusteriTipi(3);
        yeni = form.syeniler->findChild<ProductListPage*>();
        kamp = form.skampanyali->findChild<ProductListPage*>();
        ASSERT_NE(yeni, nullptr);
        ASSERT_NE(kamp, nullptr);
        // The handlers build their tables from yeniRows and kampRows when a call arrives, not
        // here. So a test may change the rows before its visit.
        dispatcher.on(kYeniler, [this](const wire::Call& c) {
            return ScriptedDispatcher::reply(c, wire::Value::dataPacket(productTable(yeniRows)));
        });
        dispatcher.on(kKampanyali, [this](const wire::Call& c) {
            return ScriptedDispatcher::reply(c, wire::Value::dataPacket(productTable(kampRows)));
        });
        // The size is set before the first show because column fitting works from the grid's
        // width.
        form.resize(1366, 740);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    std::vector<wire::Call> callsOf(const std::string& command) const {
        std::vector<wire::Call> out;
        for (const auto& c : dispatcher.calls())
            if (c.command == command) out.push_back(c);
        return out;
    }

    // Shows the page and waits until its load has ended.
    void visit(ProductListPage* p) {
        // Makes the page the shown one and waits out the whole load; processEvents then runs the
        // fitting queued at its end.
        form.showPage(p->kind().pageName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->yukleniyor(); }, 10000));
        QApplication::processEvents();  // the queued column fitting
    }

    data::MemTable& tableOf(ProductListPage* p) { return *form.table(p->kind().tableName); }

    testing_support::ScopedFakeServices fake;
    ScriptedDispatcher dispatcher;
    wire::TestServer server{dispatcher};
    TForm1 form;
    ProductListPage* yeni = nullptr;
    ProductListPage* kamp = nullptr;
    // Three and two rows give the default captions 3=Yeni Stoklar and 2=Kampanyalı.
    std::vector<StockRow> yeniRows = products(3);
    std::vector<StockRow> kampRows = products(2);
};

// --- loading -------------------------------------------------------------------------------

TEST_F(ProductPagesTest, EveryShowReloadsThePageWithItsArgumentsAndCaption) {
    struct Case {
        bool campaign;
        std::string command;
        std::vector<std::int32_t> args;
        QString caption;
    };
    // The new products call carries the customer number alone; the campaign call carries the
    // customer number and the type set in SetUp.
    const Case cases[] = {
        {false, kYeniler, {314}, "3=Yeni Stoklar"},
        {true, kKampanyali, {314, 3}, "2=Kampanyalı"},
    };
    for (const Case& c : cases) {
        ProductListPage* p = c.campaign ? kamp : yeni;
        SCOPED_TRACE(p->kind().pageName.toStdString());
        visit(p);
        // Showing another page in between makes the second visit a new show, which must call the
        // server again.
        form.showPage("sstoklistesi");
        visit(p);
        const auto calls = callsOf(c.command);
        ASSERT_EQ(calls.size(), 2u);
        for (const auto& call : calls) {
            ASSERT_EQ(call.params.size(), c.args.size());
            for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(call.params[i].asInt32(), c.args[i]);
        }
        EXPECT_EQ(form.pageCaption(p->kind().pageName), c.caption);
        // stoi reads the leading count from the caption: 3=Yeni Stoklar gives 3.
        EXPECT_EQ(p->grid->rowCount(), std::stoi(c.caption.toStdString()));
        EXPECT_TRUE(p->grid->isAttached());
        EXPECT_TRUE(p->grid->isEnabled());
        // Floating-point fields carry the amount format.
        EXPECT_EQ(p->grid->cellText(0, "KDVDAHIL"), QLocale().toString(118.0, 'f', 2));
    }
    EXPECT_TRUE(fake->messages.empty());
}

// The handler waits on the condition variable until release is set, so the load stays in progress
// for the checks and for the repeated show.
TEST_F(ProductPagesTest, WhileALoadRunsTheGridIsDetachedAndAnotherShowStartsNoSecondLoad) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    dispatcher.on(kYeniler, [&](const wire::Call& c) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
        return ScriptedDispatcher::reply(c, wire::Value::dataPacket(productTable(products(4))));
    });
    form.showPage("syeniler");
    // While the load runs, the grid is disabled and detached from its table, and gifyeniler is
    // shown.
    ASSERT_TRUE(yeni->yukleniyor());
    EXPECT_FALSE(yeni->grid->isEnabled());
    EXPECT_FALSE(yeni->grid->isAttached());
    EXPECT_TRUE(form.gifyeniler->isVisible());
    form.showPage("ssepet");
    form.showPage("syeniler");  // shown again while loading: the running load serves it
    {
        // release is set under the lock before notifying, so the waiting handler cannot miss it.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !yeni->yukleniyor(); }, 10000));
    // One call, although the page was shown twice; the second show got the four rows of that one
    // load.
    EXPECT_EQ(callsOf(kYeniler).size(), 1u);
    EXPECT_EQ(form.pageCaption("syeniler"), "4=Yeni Stoklar");
    EXPECT_FALSE(form.gifyeniler->isVisible());
    EXPECT_TRUE(yeni->grid->isEnabled());
    EXPECT_EQ(yeni->grid->rowCount(), 4);
}

TEST_F(ProductPagesTest, AnEmptyListIsNoFailure) {
    // Cleared before the visit; the handler reads the vector at call time and answers with an
    // empty table.
    kampRows.clear();
    visit(kamp);
    EXPECT_EQ(form.pageCaption("skampanyali"), "0=Kampanyalı");
    EXPECT_EQ(kamp->grid->rowCount(), 0);
    EXPECT_TRUE(fake->messages.empty());
}

// Both failure kinds keep the previous rows and report only once the grid is back.
TEST_F(ProductPagesTest, FailuresKeepThePreviousRowsAndReportAfterTheGridIsBack) {
    // A first successful load supplies the three rows that the failures must keep.
    visit(yeni);
    ASSERT_EQ(yeni->grid->rowCount(), 3);

    struct Seen {
        QString text;
        bool gridEnabled, attached, busyVisible;
    };
    std::vector<Seen> seen;
    // Each message records the grid and gifyeniler state at that moment. installServices returns
    // the services it replaces, which are put back after the two failures.
    auto observer = std::make_unique<ObservingServices>(*fake, [&] {
        seen.push_back({QString(), yeni->grid->isEnabled(), yeni->grid->isAttached(), form.gifyeniler->isVisible()});
    });
    std::unique_ptr<platform::Services> previous = platform::installServices(std::move(observer));

    // 1. The call itself fails: the server's text is shown, not the connection message.
    dispatcher.on(kYeniler, [](const wire::Call&) { return wire::Answer::failure("Cari bulunamadı: 314"); });
    form.showPage("sstoklistesi");
    visit(yeni);
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
    EXPECT_TRUE(fake->messages[0].text.contains("Cari bulunamadı: 314")) << fake->messages[0].text.toStdString();
    // The failed call leaves the three earlier rows and their caption in place.
    EXPECT_EQ(yeni->grid->rowCount(), 3);
    EXPECT_EQ(form.pageCaption("syeniler"), "3=Yeni Stoklar");

    // 2. The connection cannot be opened: each attempt's box, then the one message.
    server.stop();
    form.showPage("sstoklistesi");
    visit(yeni);
    ASSERT_EQ(fake->messages.size(), 2u);
    EXPECT_EQ(fake->messages[1].text, kBaglantiYok);
    EXPECT_EQ(fake->messages[1].kind, platform::MsgKind::Error);
    EXPECT_FALSE(fake->plainBoxes.isEmpty());
    EXPECT_EQ(yeni->grid->rowCount(), 3);

    platform::installServices(std::move(previous));
    // Both messages arrived after the grid was enabled and reattached and gifyeniler hidden, not
    // during the load.
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.gridEnabled);
        EXPECT_TRUE(s.attached);
        EXPECT_FALSE(s.busyVisible);
    }
}

// --- columns and look ----------------------------------------------------------------------

TEST_F(ProductPagesTest, ColumnsFollowTheCustomerType) {
    const QStringList staff{"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"};
    struct Case {
        int tip;
        bool staff, campaigns;
    };
    // Types 1 and 2 show the three staff columns and offer them in the chooser; types 3 and 4
    // neither show nor offer them. Type 4 also drops K and KAMPFIYAT from the new products grid
    // and removes the skampanyali page.
    for (const Case c : {Case{3, false, true}, Case{1, true, true}, Case{2, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.tip);
        form.adaptToCustomerType(c.tip);
        for (ProductListPage* p : {yeni, kamp}) {
            for (const QString& f : staff) {
                EXPECT_EQ(p->grid->isColumnVisible(f), c.staff) << f.toStdString();
                // For these columns the chooser offers them exactly for the types that show them.
                EXPECT_EQ(p->grid->chooserFields().contains(f), c.staff) << f.toStdString();
            }
        }
        for (const char* f : {"K", "KAMPFIYAT"}) {
            EXPECT_EQ(yeni->grid->isColumnVisible(f), c.campaigns) << f;
            EXPECT_EQ(yeni->grid->chooserFields().contains(f), c.campaigns) << f;
        }
        EXPECT_EQ(form.pageIndex("skampanyali") >= 0, c.campaigns);
        // The campaign grid itself does not change with type 4: the page is gone instead.
        EXPECT_TRUE(kamp->grid->isColumnVisible("K"));
    }
}

TEST_F(ProductPagesTest, GridsShowTheirColumnsInOrderWithTheirLook) {
    // Type 3 fixes the set of visible columns compared below.
    form.adaptToCustomerType(3);
    EXPECT_EQ(yeni->grid->visibleFields(),
              QStringList({"BARKOD", "ADI", "FINISHKOD", "BIRIM", "MARKA", "MODEL", "K", "LISTEFIYAT1", "KAMPFIYAT",
                           "INDIRIMYAZI", "NETFIYAT", "KDVDAHIL"}));
    EXPECT_EQ(kamp->grid->visibleFields(),
              QStringList({"BARKOD", "ADI", "RESIM", "FINISHKOD", "BIRIM", "MARKA", "MODEL", "ESKIFIYAT", "FIYAT", "Y",
                           "K", "INDIRIMYAZI", "NETFIYAT", "KDVDAHIL", "DURUM"}));
    // Never-shown columns are not offered; the hidden ones are.
    for (ProductListPage* p : {yeni, kamp}) {
        const QStringList offered = p->grid->chooserFields();
        // Columns never shown to the user are not offered in the chooser; columns hidden by
        // default are.
        for (const char* f : {"STOK_STOKNO", "BARKOD_BARKODNO", "DPKOD", "PKOD", "INDIRIM"}) EXPECT_FALSE(offered.contains(f)) << f;
        for (const char* f : {"OEM1", "OEM4", "URETICIKODU", "OEMNO", "ANAGRUP", "OZELKOD", "KDV"}) EXPECT_TRUE(offered.contains(f)) << f;
    }
    EXPECT_TRUE(yeni->grid->chooserFields().contains("FIYAT"));

    struct Look {
        ProductListPage* p;
        const char* family;
        int pixels;
        QColor even, odd;
    };
    // The pages differ in font and in which row parity is grey. Heights, the focused row colour
    // and the header colour are the same for both.
    const QColor grey(239, 239, 239);
    for (const Look l : {Look{yeni, "Tahoma", 13, Qt::white, grey}, Look{kamp, "Arial", 11, grey, Qt::white}}) {
        const grid::GridStyle& s = l.p->grid->gridStyle();
        ASSERT_TRUE(s.font.has_value());
        EXPECT_EQ(s.font->family(), l.family);
        EXPECT_EQ(s.font->pixelSize(), l.pixels);
        EXPECT_EQ(s.evenRow, l.even);
        EXPECT_EQ(s.oddRow, l.odd);
        EXPECT_EQ(s.headerHeight, 40);
        EXPECT_EQ(s.rowHeight, 40);
        EXPECT_EQ(s.focusedRow, QColor(210, 240, 249));
        EXPECT_EQ(s.headerBackground, QColor(53, 64, 81));
    }

    // The footer counts the rows under OEM1; no context menu opens on a row.
    visit(yeni);
    // OEM1 is made visible so its footer can be read; the footer holds the row count, 3.
    yeni->grid->setColumnVisible("OEM1", true);
    EXPECT_EQ(yeni->grid->footerValue("OEM1"), 3.0);
    QTableView* view = yeni->grid->view();
    const QPoint at = view->visualRect(view->model()->index(0, 1)).center();
    // A mouse context-menu event on the first row's second cell; no popup may open.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The campaign page shows the picture, new and campaign flags and the stock state as icons.
    visit(kamp);
    for (const char* f : {"RESIM", "Y", "K", "DURUM"}) {
        const auto& cols = kamp->grid->columns();
        // Each of the four fields must be bound to a column drawn as an icon.
        auto it = std::find_if(cols.begin(), cols.end(), [&](const grid::GridColumn& c) { return c.field == f; });
        ASSERT_NE(it, cols.end());
        EXPECT_EQ(it->kind, grid::CellKind::Icon) << f;
    }
}

// Screens wider than 1152 pixels size the columns by weight, narrower ones fit the content.
TEST_F(ProductPagesTest, OnTheSmallScreenCaptionsAndDescriptionsAreReadable) {
    // Long upper-case descriptions alternate over the rows, so readability is checked against
    // realistic widths.
    const char* names[] = {"ARKA FREN KAMPANASI SAĞ SOL TAKIM", "FREN BALATASI ARKA SAĞ SOL TAKIM ABS SENSÖRLÜ UZUN ŞASE"};
    for (auto* rows : {&yeniRows, &kampRows})
        for (std::size_t i = 0; i < rows->size(); ++i) (*rows)[i].adi = names[i % 2];
    // The window is made 1366 x 768 before each page is loaded and checked.
    form.resize(1366, 768);
    for (ProductListPage* p : {yeni, kamp}) {
        SCOPED_TRACE(p->kind().pageName.toStdString());
        visit(p);
        testing_support::expectGridsReadable(*form.page(p->kind().pageName));
    }
}

TEST_F(ProductPagesTest, ColumnFittingSwitchesBetween1152And1153ScreenPixels) {
    // Seventy X characters in one row of each page, far wider than the description's weighted
    // share.
    yeniRows[1].adi = std::string(70, 'X');  // a description far wider than its weighted share
    kampRows[0].adi = std::string(70, 'X');
    for (ProductListPage* p : {yeni, kamp}) {
        SCOPED_TRACE(p->kind().pageName.toStdString());
        visit(p);
        // The width of one weight unit for the current grid width, taken from the weights of the
        // visible columns in display order.
        auto weighted = [&] {
            std::vector<int> weights;
            for (const QString& f : p->grid->visibleFields())
                for (const auto& c : p->grid->columns())
                    if (c.field == f) weights.push_back(c.weight);
            return grid::weightUnit(weights, p->grid->width());
        };
        // The window grows by 40 pixels each pass, to 1280, 1320 and 1360, so every pass is a real
        // resize, which the ASSERT_NE checks.
        int width = 1240;
        for (int screen : {1153, 1152, 1366}) {
            // The fitting reads the screen width through ekranGenisligi, so the test can set it
            // without a real screen of that width.
            p->ekranGenisligi = [screen] { return screen; };
            const int gridWidth = p->grid->width();
            form.resize(width += 40, 740);  // a real resize of the grid
            QApplication::processEvents();
            ASSERT_NE(p->grid->width(), gridWidth);
            const int unit = weighted();
            ASSERT_GT(unit, 0);
            // Above 1152, ADI takes between 2 and 3 units and is wider than BARKOD, which takes at
            // most 2. ADI stays narrower than the 70-X text, so its width does not come from
            // content.
            if (screen > 1152) {
                // By weight; the wide columns give some of their share to captions that need more.
                const int adi = p->grid->columnWidth("ADI");
                const int barkod = p->grid->columnWidth("BARKOD");
                EXPECT_LE(adi, 3 * unit) << screen;
                EXPECT_LE(barkod, 2 * unit) << screen;
                EXPECT_GT(adi, barkod) << screen;
                EXPECT_GT(adi, 2 * unit) << screen;
                const QFontMetrics fm(p->grid->view()->font());
                EXPECT_LT(adi, fm.horizontalAdvance(QString(70, 'X'))) << "not by content";
            } else {
                // At 1152 and below, the description column is at least as wide as the 70-X text,
                // and not exactly the 3-unit width.
                const QFontMetrics fm(p->grid->view()->font());
                EXPECT_GE(p->grid->columnWidth("ADI"), fm.horizontalAdvance(QString(70, 'X'))) << screen;
                EXPECT_NE(p->grid->columnWidth("ADI"), 3 * unit);
            }
        }
    }
    // The campaign grid leaves its widths alone while it is disabled (a load runs); the new
    // products grid fits on every resize.
    for (ProductListPage* p : {kamp, yeni}) {
        form.showPage(p->kind().pageName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->yukleniyor(); }, 10000));
        p->ekranGenisligi = [] { return 1366; };
        QApplication::processEvents();
        // The grid is disabled by hand, as it is during a load, before the resize.
        p->grid->setEnabled(false);
        const int before = p->grid->columnWidth("ADI");
        // Alternates between 1300 and 1340, so the width always changes whatever it was before.
        form.resize(form.width() == 1300 ? 1340 : 1300, 740);
        QApplication::processEvents();
        if (p == kamp)
            EXPECT_EQ(p->grid->columnWidth("ADI"), before);
        else
            EXPECT_NE(p->grid->columnWidth("ADI"), before);
        p->grid->setEnabled(true);
    }
}

// --- double click --------------------------------------------------------------------------

class ProductDoubleClick : public ProductPagesTest {
protected:
    // The base SetUp runs first. Replacing the rows afterwards still takes effect, because the
    // handlers read them only when a visit calls the server.
    void SetUp() override {
        ProductPagesTest::SetUp();
        // 200: a discount of 10; 201: in the cart; 202: on campaign; 203: plain.
        yeniRows = products(4);
        yeniRows[0].fiyat = 80.0;
        yeniRows[0].indirimyazi = "10";
        yeniRows[0].ind[0] = 10;
        yeniRows[2].k = 1;
        yeniRows[2].fiyat = 70.0;
        yeniRows[2].indirimyazi = "5";
        kampRows[0].fiyat = 64.5;  // the campaign price
        kampRows[0].liste = 90.0;
        kampRows[0].k = 1;
        kampRows[0].indirimyazi = "";
        // The cart holds stock 201.
        wire::Table cart;
        cart.columns = {{"SIRANO", wire::FieldType::Integer, 0}, {"STOKNO", wire::FieldType::Integer, 0}};
        cart.appendRow({std::int64_t{9}, std::int64_t{201}});
        form.sepet.load(cart);
        // The detail dialog's picture call gets a length of 0 and no bytes, which ResimYukle
        // leaves unshown with no box or message.
        dispatcher.on("TServerMethods1.ResimVer5", [](const wire::Call& c) {
            wire::Answer a;
            a.values = {wire::Value(), wire::Value::int64(0), wire::Value::stream("")};
            return a;
        });
    }

    struct Opened {
        QString fiyatCaption, indirimCaption;
        double fiyat;
        bool discountPanel;
    };
    // Double-clicks the row of the stock number and returns what the detail dialog showed.
    std::vector<Opened> doubleClick(ProductListPage* p, int stokno) {
        std::vector<Opened> out;
        // Each dialog is read and then rejected, so nothing is added to the cart.
        ScopedModalRunner runner([&](QDialog& d) {
            auto& dlg = static_cast<Tstokayarinti&>(d);
            // isHidden is used rather than isVisible because the dialog is never shown here, so
            // isVisible would be false for every child.
            out.push_back({dlg.Label2->text(), dlg.indirimoran->text(), dlg.birimfiyat->value(),
                           !dlg.GridPanel2->isHidden()});
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(p->grid->focusRowWhere("STOK_STOKNO", wire::Cell(std::int64_t{stokno})));
        QTableView* view = p->grid->view();
        // focusRowWhere made the item's row current; the click goes to that row's ADI cell, which
        // every customer type sees.
        const QModelIndex cell = view->model()->index(view->currentIndex().row(), adiColumn(*p->grid));
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        return out;
    }
};

// Both pages and the detail dialog opened from them: named controls, and the dialog fits the
// small screen.
TEST_F(ProductDoubleClick, PagesAndTheirDetailDialogNameTheirControls) {
    for (auto [p, page] : {std::pair{yeni, form.syeniler}, std::pair{kamp, form.skampanyali}}) {
        visit(p);
        testing_support::expectReachableControlsNamed(*page);
        int opened = 0;
        ScopedModalRunner runner([&](QDialog& d) {
            ++opened;
            d.show();
            testing_support::expectReachableControlsNamed(d);
            testing_support::expectFitsTheSmallScreen(d);
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(p->grid->focusRow(0));
        p->grid->view()->setFocus();
        QTest::keyClick(p->grid->view(), Qt::Key_Return);  // Enter acts like the double click
        EXPECT_EQ(opened, 1) << p->kind().pageName.toStdString();
    }
}

TEST_F(ProductDoubleClick, RowsOpenTheDetailDialogWithThePagesCaptions) {
    struct Case {
        int tip;
        bool campaign;
        int stokno;
        QString fiyatCaption, indirimCaption;
        double fiyat;
        bool discountPanel;
    };
    // Row 202 has K set, so the new products page shows the campaign caption with its indirimyazi
    // 5. From the campaign page indirimyazi is empty. Only type 1 on the new products page shows
    // the discount panel.
    const Case cases[] = {
        {3, false, 200, "Fiyat:", "İndirim:  % 10", 80.0, false},
        {3, false, 203, "Fiyat:", "İndirim:  % ", 100.0, false},
        {3, false, 202, "Kampanyalı Fiyat:", "Kampanyalı 5", 70.0, false},
        {1, false, 200, "Fiyat:", "İndirim:  % 10", 80.0, true},
        {3, true, 200, "Kampanyalı Fiyat:", "Kampanyalı ", 64.5, false},
        // Staff may change the price, but the campaign page keeps the discount panel hidden.
        {1, true, 200, "Kampanyalı Fiyat:", "Kampanyalı ", 64.5, false},
    };
    for (const Case& c : cases) {
        ProductListPage* p = c.campaign ? kamp : yeni;
        SCOPED_TRACE(p->kind().pageName.toStdString() + " " + std::to_string(c.stokno) + " type " + std::to_string(c.tip));
        form.sbilgi.SetMusteriTipi(c.tip);
        visit(p);
        const auto opened = doubleClick(p, c.stokno);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].fiyatCaption, c.fiyatCaption);
        EXPECT_EQ(opened[0].indirimCaption, c.indirimCaption);
        EXPECT_DOUBLE_EQ(opened[0].fiyat, c.fiyat);
        EXPECT_EQ(opened[0].discountPanel, c.discountPanel);
        // After the double click, the page's table stands on the clicked row.
        EXPECT_EQ(tableOf(p).asInteger("STOK_STOKNO"), c.stokno);  // the row made current
    }
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(ProductDoubleClick, AnItemAlreadyInTheCartOpensItsLineChange) {
    std::vector<int> lines;
    // Reading SIRANO inside the hook checks that form.sepet is already on the line of 201 when the
    // hook runs. With the hook returning true, no detail dialog is expected.
    form.context.openCartLineForStock = [&](int stokno) {
        lines.push_back(static_cast<int>(form.sepet.asInteger("SIRANO")));
        EXPECT_EQ(stokno, 201);
        return true;
    };
    for (ProductListPage* p : {yeni, kamp}) {
        visit(p);
        EXPECT_TRUE(doubleClick(p, 201).empty());
    }
    EXPECT_EQ(lines, std::vector<int>({9, 9}));
    // Neither page sends SepetEkle2 for an item already in the cart.
    EXPECT_TRUE(callsOf("TServerMethods1.SepetEkle2").empty());

    // With no row focused nothing happens.
    yeniRows.clear();
    visit(yeni);
    int dialogs = 0;
    ScopedModalRunner runner([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    // Called directly with an empty list, so no row is focused: neither a dialog nor
    // openCartLineForStock is reached.
    yeni->satirCiftTiklandi();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
