/*
 * Tests the catalogue's add-to-cart path: SepeteEkle sends TServerMethods1.SepetEkle2 to a
 * scripted server and calls ctx.SepetAl only when the answer is 1, while StokAyrintiGoster opens
 * the stock detail dialog whose confirm button feeds the staff's edits into the same call. The
 * fixture wires a MainContext to in-memory "stok" and "sepet" tables, a Connection pointed at a
 * local TestServer, and a ScriptedDispatcher that records every call it answers; callsOf filters
 * that record by command name. Failures are observed through the fake services' messages and plain
 * boxes rather than real message boxes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "FakeServices.h"
#include "ServerLogin.h"
#include "StockFixtures.h"
#include "session/ModalRunner.h"
#include "catalogue/StokAyrinti.h"
#include "data/MemTable.h"
#include "remote/Connection.h"
#include "session/MainContext.h"
#include "records/Records.h"
#include "tests/remote/ScriptedDispatcher.h"
#include "wire/TestServer.h"

using namespace catalogue;
using catalogue_test::StockRow;
using catalogue_test::stockTable;
using testing_support::ScriptedDispatcher;

namespace {

const std::string kSepetEkle = "TServerMethods1.SepetEkle2";

// A one-row cart answer for SepetVer2; the tests only check that the catalogue never asks for it.
wire::Table cartTable() {
    wire::Table t;
    t.columns = {{"SIRANO", wire::FieldType::Integer, 0}, {"STOKNO", wire::FieldType::Integer, 0},
                 {"TUTAR", wire::FieldType::Float, 0}};
    t.appendRow({std::int64_t{1}, std::int64_t{42}, 201.78});
    return t;
}

class StockDetailAdd : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::pointAt(bagc, server.port());
        // CARINO 314 and Sirano 27 come back out as parameters 1 and 9 of the sent call, and 314
        // also inside the object in parameter 0.
        sbilgi.SetCARINO(314);
        sbilgi.SetSirano(27);
        sbilgi.SetMusteriTipi(3);
        ctx.sbilgi = &sbilgi;
        ctx.bagc = &bagc;
        // Tables are found by name; any name other than "stok" or "sepet" gets nullptr.
        ctx.table = [this](const QString& name) -> data::MemTable* {
            if (name == "stok") return &stok;
            if (name == "sepet") return &sepet;
            return nullptr;
        };
        // Counts reloads instead of loading, so a test can see whether the add asked for the cart
        // to be reloaded.
        ctx.SepetAl = [this] { ++reloads; };
        // The handler reads answer when the call arrives, so a test may change answer after SetUp.
        dispatcher.on(kSepetEkle, [this](const wire::Call& c) { return ScriptedDispatcher::reply(c, wire::Value::int32(answer)); });
        dispatcher.on("TServerMethods1.SepetVer2",
                      [](const wire::Call& c) { return ScriptedDispatcher::reply(c, wire::Value::dataPacket(cartTable())); });
    }

    std::vector<wire::Call> callsOf(const std::string& command) const {
        std::vector<wire::Call> out;
        for (const auto& c : dispatcher.calls())
            if (c.command == command) out.push_back(c);
        return out;
    }

    testing_support::ScopedFakeServices fake;
    ScriptedDispatcher dispatcher;
    // Declared after dispatcher because members are built in declaration order and the server
    // holds the dispatcher it was given.
    wire::TestServer server{dispatcher};
    remote::Connection bagc;
    TSonucBilgisi sbilgi;
    data::MemTable stok{"stok"};
    data::MemTable sepet{"sepet"};
    session::MainContext ctx;
    int reloads = 0;
    int answer = 1;
};

TEST_F(StockDetailAdd, SendsTheFourteenArgumentsInOrderAndReloadsTheCartOnOne) {
    StockRow r;
    r.stokno = 42;
    r.barkod = "FIL-100";
    r.adi = "YAĞ FİLTRESİ";
    r.kdv = 18.5;  // whole number, halves to even: 18
    r.k = 1;
    stok.load(stockTable({r}));
    stok.first();

    // Quantity 2 and price 85.5 become parameters 5 and 7, and the four-value list is sent as
    // parameters 8, 11, 12 and 13 in that order.
    const auto sonuc = SepeteEkle(ctx, stok, 2, 85.5, {-5, 7.5, 0, 1});
    ASSERT_EQ(sonuc, 1);
    const auto calls = callsOf(kSepetEkle);
    ASSERT_EQ(calls.size(), 1u);
    const auto& p = calls[0].params;
    ASSERT_EQ(p.size(), 14u);
    EXPECT_EQ(p[0].kind(), wire::Kind::Object);
    EXPECT_EQ(p[0].asObject()["fields"]["FCARINO"], 314);
    EXPECT_EQ(p[1].asInt32(), 314);
    EXPECT_EQ(p[2].asInt32(), 42);
    EXPECT_EQ(p[3].asText(), "FIL-100");
    EXPECT_EQ(p[4].asText(), "YAĞ FİLTRESİ");
    EXPECT_DOUBLE_EQ(p[5].asDouble(), 2);
    EXPECT_DOUBLE_EQ(p[6].asDouble(), 18);
    EXPECT_DOUBLE_EQ(p[7].asDouble(), 85.5);
    EXPECT_DOUBLE_EQ(p[8].asDouble(), -5);  // a negative rate is sent as it is
    EXPECT_EQ(p[9].asInt32(), 27);
    EXPECT_EQ(p[10].asInt32(), 1);
    EXPECT_DOUBLE_EQ(p[11].asDouble(), 7.5);
    EXPECT_DOUBLE_EQ(p[12].asDouble(), 0);
    EXPECT_DOUBLE_EQ(p[13].asDouble(), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(fake->messages.empty());
    // The connection is closed again once the call is done.
    EXPECT_FALSE(bagc.isOpen());

    // 19.5 rounds to 20.
    r.kdv = 19.5;
    // The table is reloaded so the current row reads the changed kdv.
    stok.load(stockTable({r}));
    stok.first();
    SepeteEkle(ctx, stok, 1, 1, {0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(callsOf(kSepetEkle).back().params[6].asDouble(), 20);
}

TEST_F(StockDetailAdd, AnyOtherAnswerChangesNothing) {
    stok.load(stockTable({StockRow{}}));
    stok.first();
    answer = 0;
    // With an answer of 0 the function returns 0, no reload is asked for and no message is shown.
    EXPECT_EQ(SepeteEkle(ctx, stok, 1, 10, {0, 0, 0, 0}), 0);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(fake->messages.empty());
}

TEST_F(StockDetailAdd, TheCatalogueNeverLoadsTheCartItself) {
    // The cart has one loader, the cart page's; without it installed the add only adds.
    ctx.SepetAl = nullptr;
    stok.load(stockTable({StockRow{}}));
    stok.first();
    EXPECT_EQ(SepeteEkle(ctx, stok, 1, 10, {0, 0, 0, 0}), 1);
    // The sepet table stays inactive and SepetVer2 is never requested.
    EXPECT_FALSE(sepet.active());
    EXPECT_TRUE(callsOf("TServerMethods1.SepetVer2").empty());
}

TEST_F(StockDetailAdd, AServerErrorIsShownAndTheCartIsNotReloaded) {
    // Replaces the handler with a server failure whose text must reach one Error message.
    dispatcher.on(kSepetEkle, [](const wire::Call&) { return wire::Answer::failure("Stok bulunamadı"); });
    stok.load(stockTable({StockRow{}}));
    stok.first();
    EXPECT_FALSE(SepeteEkle(ctx, stok, 1, 10, {0, 0, 0, 0}));
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].kind, platform::MsgKind::Error);
    EXPECT_TRUE(fake->messages[0].text.contains("Stok bulunamadı"));
    EXPECT_EQ(reloads, 0);
}

TEST_F(StockDetailAdd, NothingIsSentWhenTheConnectionCannotBeOpened) {
    bagc.setPort(1);  // nothing listens there
    stok.load(stockTable({StockRow{}}));
    stok.first();
    EXPECT_FALSE(SepeteEkle(ctx, stok, 1, 10, {0, 0, 0, 0}));
    EXPECT_TRUE(dispatcher.calls().empty());
    // Opening is tried remote::kConnectAttempts times with one plain box per attempt, then one
    // message with the connection-failed text; nothing reaches the dispatcher.
    EXPECT_EQ(fake->plainBoxes.size(), static_cast<qsizetype>(remote::kConnectAttempts));
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].text, remote::connectionFailedText());
    EXPECT_EQ(reloads, 0);
}

TEST_F(StockDetailAdd, TheDialogOpensForTheRowAndStaffChangesAreWhatIsSent) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    // A small real JPEG for ResimVer5 to return, so the dialog has a picture to show.
    picture.save(&buf, "JPG");
    dispatcher.on("TServerMethods1.ResimVer5", [jpeg](const wire::Call& c) {
        wire::Answer a;
        // The second value carries the stream's length and the third the bytes themselves.
        a.values = {wire::Value(), wire::Value::int64(jpeg.size()), wire::Value::stream(jpeg.toStdString())};
        return a;
    });
    sbilgi.SetMusteriTipi(1);
    StockRow a, b;
    a.stokno = 5;
    b.stokno = 6;
    b.fiyat = 40;
    b.barkod = "B6";
    stok.load(stockTable({a, b}));
    // Moves to stock 6 although stock 5 is the first row, so the dialog must use the requested
    // row, not the first.
    stok.locate("STOK_STOKNO", wire::Cell(std::int64_t{6}));
    // The picture URL is this prefix with the stock number appended, giving "...?id=6".
    ctx.ResimAdresi = "http://127.0.0.1:1/resimgoster.ashx?id=";

    bool sawPicture = false;
    QString url;
    // Stands in for the modal loop: shows the dialog, records what it loaded, types the staff's
    // values (comma decimal "35,5" is sent as 35.5), presses the confirm button and returns the
    // dialog's result.
    session::ScopedModalRunner runner([&](QDialog& dlg) {
        auto& d = static_cast<Tstokayarinti&>(dlg);
        dlg.show();
        sawPicture = d.Image1->hasPicture();
        url = d.AsyncResim1->Url();
        EXPECT_EQ(d.barkod->text(), "B6");
        d.birimfiyat->setText("35,5");
        d.edindirim1->setText("3");
        d.adet->setText("2");
        d.ParcaliTus1->click();
        return dlg.result();
    });
    StokAyrintiGoster(ctx, Tstokayarinti::Sayfa::StokListesi, 6);
    EXPECT_TRUE(sawPicture);
    EXPECT_EQ(url, "http://127.0.0.1:1/resimgoster.ashx?id=6");
    const auto calls = callsOf(kSepetEkle);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params[2].asInt32(), 6);
    EXPECT_DOUBLE_EQ(calls[0].params[5].asDouble(), 2);
    EXPECT_DOUBLE_EQ(calls[0].params[7].asDouble(), 35.5);  // not the row's FIYAT
    EXPECT_DOUBLE_EQ(calls[0].params[8].asDouble(), 3);
    EXPECT_EQ(reloads, 1);
}

TEST_F(StockDetailAdd, ACancelledDialogOrARowWithoutAPriceBehaveAsTheyShould) {
    dispatcher.on("TServerMethods1.ResimVer5", [](const wire::Call& c) {
        wire::Answer a;
        // An empty picture answer; the end of the test checks it raises no plain box.
        a.values = {wire::Value(), wire::Value::int64(0), wire::Value::stream("")};
        return a;
    });
    StockRow r;
    r.k = -1;  // opens without price and discounts
    // Although the row has a first discount of 10, parameter 8 is sent as 0 because k of -1 opens
    // the dialog without discounts.
    r.ind[0] = 10;
    stok.load(stockTable({r}));
    stok.first();
    {
        // First run cancels with ParcaliTus2, which must send nothing; the second confirms with
        // ParcaliTus1 and sends once.
        session::ScopedModalRunner cancel([](QDialog& dlg) {
            dlg.show();
            static_cast<Tstokayarinti&>(dlg).ParcaliTus2->click();
            return dlg.result();
        });
        StokAyrintiGoster(ctx, Tstokayarinti::Sayfa::StokListesi, r.stokno);
    }
    EXPECT_TRUE(callsOf(kSepetEkle).empty());
    {
        session::ScopedModalRunner ok([](QDialog& dlg) {
            dlg.show();
            static_cast<Tstokayarinti&>(dlg).ParcaliTus1->click();
            return dlg.result();
        });
        StokAyrintiGoster(ctx, Tstokayarinti::Sayfa::StokListesi, r.stokno);
    }
    const auto calls = callsOf(kSepetEkle);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].params[7].asDouble(), 0);
    EXPECT_DOUBLE_EQ(calls[0].params[8].asDouble(), 0);
    EXPECT_TRUE(fake->plainBoxes.isEmpty());  // no picture is no error
}

}  // namespace
