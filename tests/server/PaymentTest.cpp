// Card payments through the payment provider, with the test playing the provider against the real
// web side on a demo database (SQLite, and PostgreSQL in the _pg run): only a confirmation signed
// with the shared secret records a collection, once per reference, for the pending payment's
// amount and before it expires; without a secret the page takes no payment at all.

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <thread>

#include "server/CardPayments.h"
#include "server/DemoData.h"
#include "server/LogText.h"
#include "server/Rules.h"
#include "server/Storage.h"
#include "server/Web.h"
#include "TestStore.h"

using namespace server;

namespace {

const char* const kSecret = "test-gizli-anahtar-0123456789";
const char* const kProvider = "https://pos.example/odeme";

class Payments : public ::testing::Test {
protected:
    // The suite shares one demo store and one pair of sites across all tests, so a customer's
    // credit can already be changed by an earlier test; tests therefore compare credit against a
    // value read just before, never against an absolute figure.
    static inline teststore::DemoDb store;
    static inline std::unique_ptr<Storage> db;
    static inline std::unique_ptr<WebSite> provider, closed;

    static void SetUpTestSuite() {
        DemoOptions o;
        // Four customers let most tests use a customer of their own (carino 1 to 4); tests that
        // share one still only check differences.
        o.parts = 50;
        o.customers = 4;
        store = teststore::demoDb("payments", o);
        db = store.open();
        CardPaymentOptions p;
        p.mode = CardPaymentOptions::Mode::Provider;
        p.secret = kSecret;
        p.providerUrl = kProvider;
        // provider is configured with the secret and provider URL, so its page hands customers to
        // the provider; closed gets no card payment options at all and is the site the last test
        // expects to refuse with 503.
        provider = std::make_unique<WebSite>(*db, "", false);
        provider->setCardPayments(p);
        // Port 0 leaves the choice of port to the system; every client in the tests reaches a site
        // only through its port().
        ASSERT_TRUE(provider->start("127.0.0.1", 0));
        closed = std::make_unique<WebSite>(*db, "", false);  // no secret, not a demo
        ASSERT_TRUE(closed->start("127.0.0.1", 0));
    }
    static void TearDownTestSuite() {
        // Both sites were built on *db, so they are destroyed before the storage they use, and the
        // storage is closed before its database is dropped.
        provider.reset();
        closed.reset();
        db.reset();
        store.drop();
    }

    static httplib::Result post(const WebSite& site, const std::string& path, const httplib::Params& form) {
        // A fresh client per call, so no test depends on a connection left open by another.
        httplib::Client c("127.0.0.1", site.port());
        return c.Post(path, form);
    }
    // What the customer starts on the page: the reference of the new pending payment.
    static std::string startOnPage(int carino, const std::string& amount) {
        // Starting a payment is a POST with the customer and amount; the answer is the hand-off
        // form whose hidden reference field is read below.
        auto r = post(*provider, "/odemekart.html", {{"carino", std::to_string(carino)}, {"tutar", amount}});
        EXPECT_TRUE(r);
        // With no response the helper returns an empty reference, which makes the caller's later
        // lookups fail instead of crashing here.
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << r->body;
        std::smatch m;
        EXPECT_TRUE(std::regex_search(r->body, m, std::regex("name=\"referans\" value=\"([0-9a-f]{32})\""))) << r->body;
        // Guards the failed-match case, where m has no capture group to read.
        return m.size() > 1 ? m[1].str() : std::string();
    }
    // The provider's confirmation of a reference, signed with `secret`.
    static PaymentCallback confirmation(const std::string& reference, const std::string& amount,
                                        const std::string& result = "basarili", const std::string& secret = kSecret) {
        // Fields go in the order reference, amount, result, approval code, masked card, holder,
        // signature; the signature starts empty and is filled in next.
        PaymentCallback c{reference, amount, result, "A1B2C3", "4111 **** **** 1111", "AYŞE YILMAZ", ""};
        // The signed text leaves out the signature field itself, so it can be computed after the
        // other fields are set; passing another secret yields a well-formed but invalid signature.
        c.signature = hmacSha256Hex(secret, callbackSignedText(c));
        return c;
    }
    // Maps each callback field to the form name the confirmation endpoint reads; the
    // malformed-input test edits this map directly.
    static httplib::Params form(const PaymentCallback& c) {
        return {{"referans", c.reference}, {"tutar", c.amount}, {"sonuc", c.result}, {"onay", c.authCode},
                {"kart", c.card},         {"isim", c.holder},   {"imza", c.signature}};
    }
    static int callback(const PaymentCallback& c) {
        auto r = post(*provider, "/odeme/sonuc", form(c));
        // -1 stands for no HTTP answer at all, so it can never match an expected status code.
        return r ? r->status : -1;
    }
    // The customer's credit is the second member of the pair debitCredit returns.
    static double credit(int carino) { return db->debitCredit(carino).second; }
};

// The signature is HMAC-SHA256 (a published test vector), over the bytes docs/server.md shows
// in its worked example.
TEST(PaymentSignature, IsHmacSha256OverTheDocumentedBytes) {
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    PaymentCallback c{"3f1c9a7e52b04d8c9e6a1b2c3d4e5f60", "1250.00", "basarili", "A1B2C3", "4111 **** **** 1111",
                      "AYSE YILMAZ", ""};
    // The signed text is a fixed first line followed by each field on its own line, in form order,
    // without a trailing newline and without the signature.
    EXPECT_EQ(callbackSignedText(c), "odeme-sonuc\n3f1c9a7e52b04d8c9e6a1b2c3d4e5f60\n1250.00\nbasarili\nA1B2C3\n"
                                     "4111 **** **** 1111\nAYSE YILMAZ");
    EXPECT_EQ(hmacSha256Hex("ornek-gizli-anahtar-2026", callbackSignedText(c)),
              "baad72811986293f7c4832a6603f170d948c4844d26e460d436b7c60ee99fd00");
    PaymentRequest r{"3f1c9a7e52b04d8c9e6a1b2c3d4e5f60", "1250.00", "TRY", ""};
    EXPECT_EQ(hmacSha256Hex("ornek-gizli-anahtar-2026", requestSignedText(r)),
              "ed7089a28828d2bd858ced7163ac1c000b1472d653f1d7211cae246da5965243");
    // 0.1 + 0.2 is slightly above 0.3 and must still print as 0.30; 99.995 must carry into the
    // whole part as 100.00; 7.5 must be padded to two decimals.
    for (auto [amount, text] : {std::pair{1250.0, "1250.00"}, {0.1 + 0.2, "0.30"}, {99.995, "100.00"}, {7.5, "7.50"}})
        EXPECT_EQ(amountText(amount), text);
}

TEST_F(Payments, ThePageSendsTheCustomerToTheProviderWithASignedRequest) {
    auto page = httplib::Client("127.0.0.1", provider->port()).Get("/odemekart.html?carino=1&bakiye=250,50");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The page must offer no card-number field, since the card details are entered only at the
    // provider.
    EXPECT_EQ(page->body.find("kartno"), std::string::npos) << "the card is the provider's to take";
    EXPECT_NE(page->body.find("Ödemeye Geç"), std::string::npos);

    const double before = credit(1);
    // The amount is posted with a decimal comma, "250,50", and must come back in the form and in
    // the signed request as "250.50".
    auto r = post(*provider, "/odemekart.html", {{"carino", "1"}, {"tutar", "250,50"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r->body, m, std::regex("name=\"referans\" value=\"([0-9a-f]{32})\"")));
    const std::string ref = m[1];
    EXPECT_NE(r->body.find("action=\"" + std::string(kProvider) + "\""), std::string::npos) << r->body;
    EXPECT_NE(r->body.find("name=\"tutar\" value=\"250.50\""), std::string::npos);
    EXPECT_NE(r->body.find("name=\"para_birimi\" value=\"TRY\""), std::string::npos);
    // The request signature covers a fixed first line, the reference, the amount with a decimal
    // point and the currency, one per line.
    const std::string imza = hmacSha256Hex(kSecret, "odeme-istegi\n" + ref + "\n250.50\nTRY");
    EXPECT_NE(r->body.find("name=\"imza\" value=\"" + imza + "\""), std::string::npos) << r->body;

    auto p = db->pendingPayment(ref);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->state, "pending");
    EXPECT_EQ(p->carino, 1);
    EXPECT_DOUBLE_EQ(p->amount, 250.5);
    // Times are stored in days, so the gap is turned into minutes: 30 minutes is 30 / 1440 ≈
    // 0.0208 days between created and expires.
    EXPECT_NEAR((p->expires - p->created) * 24 * 60, 30, 0.01);
    EXPECT_DOUBLE_EQ(credit(1), before) << "starting a payment collects nothing";
    // A second start for the same customer must produce a different reference from the first.
    EXPECT_NE(startOnPage(1, "10"), ref) << "every start has a reference of its own";
}

TEST_F(Payments, OnlyTheFirstValidConfirmationOfTheAmountRecordsACollection) {
    const std::string ref = startOnPage(2, "1250");
    const double before = credit(2);
    struct Step {
        const char* what;
        PaymentCallback sent;
        int status;
        const char* state;  // of the pending payment afterwards
        double collected;   // in all, since the start
    };
    // Signed for 1250.00, then the amount is changed to 1.00, so the signature no longer covers
    // what is sent.
    PaymentCallback altered = confirmation(ref, "1250.00");
    altered.amount = "1.00";  // changed on the way: the signature no longer fits
    PaymentCallback cut = confirmation(ref, "1250.00");
    // Dropping the last hex digit leaves a signature of the wrong length.
    cut.signature.pop_back();
    // The order matters: the three forged confirmations must leave the payment pending, the first
    // valid one pays it, an identical repeat is answered 200 without collecting again, and any
    // conflicting confirmation after payment gets 409.
    const std::vector<Step> steps = {
        {"signed with another secret", confirmation(ref, "1250.00", "basarili", "baska-bir-anahtar-000000"), 403,
         "pending", 0},
        {"amount altered after signing", altered, 403, "pending", 0},
        {"a signature cut short", cut, 403, "pending", 0},
        {"the provider's confirmation", confirmation(ref, "1250.00"), 200, "paid", 1250},
        {"the same confirmation again", confirmation(ref, "1250.00"), 200, "paid", 1250},
        {"a decline after it was paid", confirmation(ref, "1250.00", "basarisiz"), 409, "paid", 1250},
        {"another amount after it was paid", confirmation(ref, "2500.00"), 409, "paid", 1250},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(callback(s.sent), s.status);
        auto p = db->pendingPayment(ref);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->state, s.state);
        // collected is the running total since the start, so it stays at 1250 after the first
        // valid confirmation whatever follows.
        EXPECT_NEAR(credit(2) - before, s.collected, 0.001);
    }
    // The collection carries the provider's card details on its receipt.
    auto p = db->pendingPayment(ref);
    // cardSirano on the settled pending payment links it to the card payment recorded for the
    // collection.
    auto card = db->cardPayment(p->cardSirano);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->carino, 2);
    EXPECT_DOUBLE_EQ(card->amount, 1250);
    EXPECT_EQ(card->cardMasked, "4111 **** **** 1111");
    EXPECT_EQ(card->authCode, "A1B2C3");
    EXPECT_EQ(card->holder, "AYŞE YILMAZ");
}

TEST_F(Payments, ConfirmationsThatRecordNoCollection) {
    struct Case {
        const char* what;
        const char* amount;  // confirmed
        const char* result;
        bool expired;
        int status;
        const char* state;
    };
    // Each case ends in a different final state, none of which collects: a signed decline, a
    // signed but different amount, and a confirmation that arrives too late.
    const std::vector<Case> cases = {
        {"declined by the bank", "75.25", "basarisiz", false, 200, "declined"},
        {"another amount, validly signed", "70.25", "basarili", false, 409, "mismatch"},
        {"after the pending payment expired", "75.25", "basarili", true, 410, "late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ref;
        // An expired payment cannot be made through the page, so it is written straight into the
        // store with times in the past.
        if (c.expired) {
            Storage::PendingPayment p;
            // Thirty-one 'a' characters and a '1' give 32 lowercase hex characters, the same form
            // as page references.
            p.reference = std::string(31, 'a') + "1";
            p.carino = 3;
            p.amount = 75.25;
            // Created one hour ago (1/24 of a day) and expired half an hour ago, so any
            // confirmation now is late.
            p.created = nowAsDays() - 1.0 / 24;
            p.expires = nowAsDays() - 0.5 / 24;
            db->createPendingPayment(p);
            ref = p.reference;
        } else {
            ref = startOnPage(3, "75.25");
        }
        const double before = credit(3);
        EXPECT_EQ(callback(confirmation(ref, c.amount, c.result)), c.status);
        auto p = db->pendingPayment(ref);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->state, c.state);
        // The reported amount and result are kept as sent even though no collection follows from
        // them.
        EXPECT_EQ(p->reportedAmount, c.amount);
        EXPECT_EQ(p->reportedResult, c.result);
        // settled > 0 shows the payment was closed, and cardSirano 0 shows no card payment was
        // linked to it.
        EXPECT_GT(p->settled, 0);
        EXPECT_EQ(p->cardSirano, 0);
        // Settled: a later confirmation, even a valid one of the right amount, changes nothing.
        EXPECT_EQ(callback(confirmation(ref, "75.25")), 409);
        EXPECT_EQ(db->pendingPayment(ref)->state, c.state);
        EXPECT_DOUBLE_EQ(credit(3), before);
    }
}

TEST_F(Payments, MalformedConfirmationsAreRefusedBeforeAnythingIsRead) {
    const std::string ref = startOnPage(1, "40");
    const PaymentCallback good = confirmation(ref, "40.00");
    httplib::Params missing = form(good);
    missing.erase("imza");
    httplib::Params twice = form(good);
    // Params is a multimap, so emplace adds a second tutar beside the first instead of replacing
    // it.
    twice.emplace("tutar", "4000.00");  // which one would count?
    // A reference with path characters is not 32 hex characters and is refused as malformed.
    PaymentCallback badRef = confirmation("../../" + ref, "40.00");
    // "40" has no two-digit cents, and the test expects it refused as malformed.
    PaymentCallback badAmount = confirmation(ref, "40");
    PaymentCallback newline = confirmation(ref, "40.00");
    newline.holder = "AYŞE\nYILMAZ";
    // Re-signed after the line break was added, so the signature is valid and the 400 can only
    // come from the field content.
    newline.signature = hmacSha256Hex(kSecret, callbackSignedText(newline));
    struct Case {
        const char* what;
        httplib::Params sent;
        int status;
    };
    const std::vector<Case> cases = {
        {"no signature", missing, 400},
        {"a field twice", twice, 400},
        {"a reference that is not one", form(badRef), 400},
        {"an amount without its cents", form(badAmount), 400},
        {"a line break in a field", form(newline), 400},
        {"an unknown reference", form(confirmation(std::string(32, 'f'), "40.00")), 404},
    };
    const double before = credit(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = post(*provider, "/odeme/sonuc", c.sent);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
    }
    EXPECT_EQ(db->pendingPayment(ref)->state, "pending");
    EXPECT_DOUBLE_EQ(credit(1), before);
    // None of the refused posts changed the payment: the valid confirmation afterwards still
    // settles it.
    EXPECT_EQ(callback(good), 200) << "the reference is still good after all that";
}

// A provider that repeats its confirmation at once, several times over: one collection.
TEST_F(Payments, ConfirmationsArrivingTogetherCollectOnce) {
    const std::string ref = startOnPage(4, "33.30");
    const double before = credit(4);
    std::vector<std::thread> senders;
    std::vector<int> statuses(8);
    // Each thread takes k by value and writes only its own element of statuses, so the threads
    // never write the same slot.
    for (std::size_t k = 0; k < statuses.size(); ++k)
        senders.emplace_back([&, k] { statuses[k] = callback(confirmation(ref, "33.30")); });
    for (auto& t : senders) t.join();
    for (int s : statuses) EXPECT_EQ(s, 200);
    // Eight 200 answers but the credit rises by 33.30 only once.
    EXPECT_NEAR(credit(4) - before, 33.30, 0.001);
    EXPECT_EQ(db->pendingPayment(ref)->state, "paid");
}

// Two confirmations that both read the payment as pending: the store lets one settle it.
TEST_F(Payments, AStoreSettlesAPaymentOnce) {
    const std::string ref = startOnPage(4, "12.00");
    const double before = credit(4);
    // Settling is called on the store directly, with a copy read while the payment was still
    // pending, as two racing confirmations would both hold.
    Storage::PendingPayment outcome = *db->pendingPayment(ref);
    outcome.state = "paid";
    outcome.settled = nowAsDays();
    outcome.reportedAmount = "12.00";
    outcome.reportedResult = "basarili";
    CardPayment pay;
    pay.carino = 4;
    pay.date = outcome.settled;
    pay.amount = 12;
    pay.cardMasked = "4111 **** **** 1111";
    // Only the first settlement of a pending payment succeeds; both later attempts below return
    // false whatever state they carry.
    EXPECT_TRUE(db->settlePendingPayment(outcome, &pay));
    const int sirano = db->pendingPayment(ref)->cardSirano;
    EXPECT_GT(sirano, 0);
    outcome.state = "declined";
    EXPECT_FALSE(db->settlePendingPayment(outcome, nullptr));
    outcome.state = "paid";
    EXPECT_FALSE(db->settlePendingPayment(outcome, &pay));
    EXPECT_EQ(db->pendingPayment(ref)->state, "paid");
    // The failed attempts leave the first settlement's state and card payment link in place, and
    // the credit rises by 12 only once.
    EXPECT_EQ(db->pendingPayment(ref)->cardSirano, sirano);
    EXPECT_NEAR(credit(4) - before, 12, 0.001);
}

TEST_F(Payments, WithoutASecretThePageTakesNoPayment) {
    httplib::Client web("127.0.0.1", closed->port());
    // With no secret configured the page itself answers 503 and shows no form.
    auto page = web.Get("/odemekart.html?carino=1&bakiye=100");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 503);
    EXPECT_NE(page->body.find("Kredi kartı ile ödeme şu anda kullanılamıyor"), std::string::npos) << page->body;
    EXPECT_EQ(page->body.find("<form"), std::string::npos);

    const double before = credit(1);
    // Even a post carrying full card details is refused with 503, and no credit changes.
    auto paid = web.Post("/odemekart.html", httplib::Params{{"carino", "1"}, {"tutar", "100"}, {"isim", "Ali Veli"},
                                                            {"kartno", "4111 1111 1111 1111"}});
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 503);
    // Nor does a confirmation signed with any key count.
    PaymentCallback c{std::string(32, 'b'), "100.00", "basarili", "", "", "", ""};
    // The confirmation endpoint also answers 503 here, whatever key the signature was made with.
    c.signature = hmacSha256Hex("", callbackSignedText(c));
    auto cb = web.Post("/odeme/sonuc", form(c));
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->status, 503);
    EXPECT_DOUBLE_EQ(credit(1), before);
}

}  // namespace
