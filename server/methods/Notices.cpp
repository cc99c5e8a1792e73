/*
 * Registers the remote methods behind the page tabs, announcements, banners, opening
 * advertisements, the customer-details form and the two outbox mail forms. Each method is a
 * declaration built with Method (parameters, result, access, refusals) paired with a handler
 * lambda. The handler reads its values by position, queries Storage and returns a Value. The
 * declarations and handlers of the tab counts and of the mail forms share static tables
 * (balloonColumns, mailTexts), so the declared names and the stored or answered positions come
 * from one list.
 */
#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

namespace server::methods {

void registerNoticeMethods(Registry& r) {
    // Every handler captures this reference, so the Storage must outlive the registry's use of
    // these handlers.
    Storage& db = r.storage();

    // ------------------------------------------------------------ notices
    static const Columns balloonColumns = {
        {"SEPET", kInt}, {"YENI", kInt}, {"KAMPANYA", kInt}, {"DUYURU", kInt}, {"BAKIYE", kFloat}};
    // balloonColumns drives both this declaration and makeTable below, so the declared columns and
    // the row appended in the handler have the same order and types.
    r.add(Method("BalonGetir",
                 "The counts on the page tabs, one row: `SEPET` cart lines of the session's customer, `YENI` new "
                 "parts (at most 500), `KAMPANYA` campaign parts (at most 1,000; 0 for a customer without "
                 "campaigns), `DUYURU` announcements, `BAKIYE` open balance lines. Without a customer (`CARINO` 0) "
                 "the customer's counts are 0.")
              .session("bil", "the session record; its `CARINO` is the customer")
              .returnsTable(wire::Kind::RowSet, "one row", balloonColumns)
              .forNonZeroCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        int carino = s.CARINO();
        int cartLines = 0, balanceLines = 0;
        // User type 4 never gets a campaign count, with or without a customer; the session field
        // meanings in Reference.cpp list type 4 as a customer without campaigns.
        bool campaigns = who.user.type != 4;
        // With `CARINO` 0 or negative, the customer is not looked up at all: the cart and balance
        // counts stay 0 and only the user type decides `KAMPANYA`.
        if (carino > 0) {
            // The return value is discarded, so this call matters only for what it does besides
            // returning.
            customerFor(db, who, carino);
            cartLines = static_cast<int>(db.cart(carino).size());
            balanceLines = static_cast<int>(db.balances(carino).size());
            campaigns = campaigns && db.campaignsAllowed(carino);
        }
        Table t = makeTable(balloonColumns);
        // Values go in balloonColumns order. New parts are capped at kSearchRowCap and campaign
        // parts at 1000; for example, 1,200 campaign parts answer 1000. `BAKIYE` is a float
        // column, so the integer line count goes through F.
        t.appendRow({I(cartLines), I(std::min(db.newStockCount(), kSearchRowCap)),
                     I(campaigns ? std::min(db.campaignStockCount(), 1000) : 0),
                     I(db.announcementCount(false)), F(balanceLines)});
        return Value::rowSet(std::move(t));
    });

    r.add(Method("AcilisEkranlarVer2",
                 "The announcements in order, each with its picture (JPEG as upper-case hexadecimal text in "
                 "`Resim`), title and target (`Arama`: \"#KAMPANYA#\", \"#YENİ#\", a search text or empty).")
              .returnsRecord(TAcilisEkranlariki::kTypeName, "the announcements in `Ekranlar`"),
          [&db](const wire::Call&, const Caller&) {
        std::vector<TAcilisEkran> entries;
        // announcements(false) gives the announcements, as opposed to the opening advertisements
        // that announcements(true) gives; they keep the order the store returns.
        for (auto& a : db.announcements(false)) entries.push_back(screenEntry(a));
        TAcilisEkranlariki w;
        w.SetEkranlar(std::move(entries));
        return Value::object(w.toJson());
    });

    r.add(Method("KayanYaziGetir", "The scrolling text.")
              .returns(wire::Kind::Text, "the text in simple HTML markup; may be empty"),
          [&db](const wire::Call&, const Caller&) { return Value::text(db.setting("scrolling_text")); });

    // A factory that makes one handler per banner slot. The slot is captured by value, so each of
    // the three methods reads only its own slot. A missing banner answers an empty stream rather
    // than an error.
    auto bannerMethod = [&db](int slot) {
        return [&db, slot](const wire::Call&, const Caller&) {
            auto b = db.banner(slot);
            return Value::stream(b ? b->bytes : std::string());
        };
    };
    // Shares the stream-length parameter name and the stream result among the three banner
    // declarations.
    auto banner = [](const char* name, const char* what) {
        return Method(name, what).streamLength("size").returns(wire::Kind::Stream,
                                                              "the picture file; empty (length 0) when there is none");
    };
    r.add(banner("BannerResimVer", "The header banner (GIF, 409 x 100)."), bannerMethod(1));
    r.add(banner("BannerResimVer2", "The strip under the header (GIF, 60 pixels high)."), bannerMethod(2));
    r.add(banner("BannerResimVer3", "The bottom band (BMP, 60 pixels high)."), bannerMethod(3));

    r.add(Method("AcilisReklamAdet", "How many opening advertisements there are.")
              .returns(wire::Kind::Int32, "the number of advertisements"),
          [&db](const wire::Call&, const Caller&) {
        // Counts the same set that AcilisREklamVer indexes with announcements(true), so positions
        // 0 to count - 1 line up as long as the store does not change between the two calls.
        return Value::int32(db.announcementCount(true));
    });
    r.add(Method("AcilisREklamVer", "One opening advertisement.")
              .in("sira", wire::Kind::Int32, "its position, from 0 to `AcilisReklamAdet` - 1")
              .returnsRecord(TAcilisEkran::kTypeName, "the advertisement; a null object when `sira` is out of range"),
          [&db](const wire::Call& c, const Caller& who) {
        int i = argInt(c, 0);
        auto ads = db.announcements(true);
        // An out-of-range position, negative included, answers a null JSON object instead of an
        // error. With 3 advertisements, `sira` 3 gives null.
        if (i < 0 || i >= static_cast<int>(ads.size())) return Value::object(nlohmann::ordered_json());
        return Value::object(screenEntry(ads[static_cast<std::size_t>(i)]).toJson());
    });

    // ------------------------------------------------------------ messages and requests
    r.add(Method("MobilCariBilgisiGetir",
                 "The customer details of a computer's registered user, for the message and request forms; "
                 "`SIFRE` is the connection's password (the store keeps only a hash).")
              .in("sirano", wire::Kind::Int32, "not read")
              .in("_idsi", wire::Kind::Text, "the computer ID, which must be the caller's own registration")
              .returnsRecord(TMobilCariBilgisi::kTypeName,
                             "the details; a null object for an unknown computer or a user without a customer")
              .refuses({"Bu bilgisayarın bilgileri için yetkiniz yok"}),
          [&db](const wire::Call& c, const Caller& who) {
        // Position 1 is the computer ID; position 0 (`sirano`) is declared but never read.
        const std::string& id = argText(c, 1);
        auto u = id.empty() ? std::nullopt : db.userByComputer(id);
        // Only the details of the caller's own registration.
        if (u && u->id != who.user.id) refuse("Bu bilgisayarın bilgileri için yetkiniz yok");
        // An unknown computer gets no refusal and falls through to this null answer, as does a
        // user whose `carino` is 0 or negative.
        if (!u || u->carino <= 0) return Value::object(nlohmann::ordered_json());
        auto cu = db.customer(u->carino);
        if (!cu) return Value::object(nlohmann::ordered_json());
        // The balance is the debit minus the credit, each rounded on its own. For example, a debit
        // of 150.25 and a credit of 100 give `TLBAKIYE` 50.25.
        auto [debit, credit] = db.debitCredit(cu->carino);
        TMobilCariBilgisi m;
        m.SetCARINO(cu->carino);
        m.SetCARIKOD(cu->code);
        m.SetCARIADI(cu->name);
        m.SetOzelKod(cu->specialCode);
        m.SetAnaGrup(cu->mainGroup);
        m.SetAltGrup(cu->subGroup);
        m.SetADRES1(cu->addr1);
        m.SetADRES2(cu->addr2);
        m.SetILCE(cu->district);
        m.SetTEL1(cu->tel1);
        m.SetTEL2(cu->tel2);
        m.SetFAX1(cu->fax1);
        m.SetFAX2(cu->fax2);
        m.SetGSM(cu->gsm);
        m.SetEMAIL(cu->email);
        m.SetYETKILI(cu->contact);
        m.SetSEHIR(cu->city);
        m.SetULKE(cu->country);
        m.SetSATICIADI(cu->rep.name);
        m.SetSATICITELEFON(cu->rep.phone);
        m.SetSATICIMAIL(cu->rep.email);
        m.SetVERGIDAIRESI(cu->taxOffice);
        m.SetVERGINO(cu->taxNo);
        m.SetTLBORC(round2(debit));
        m.SetTLALACAK(round2(credit));
        m.SetTLBAKIYE(round2(debit - credit));
        m.SetKULLANICIADI(u->name);
        m.SetSIFRE(who.password);  // the stored form is a hash
        m.SetMAIL(u->email);
        m.SetBILGISAYARID(id);
        return Value::object(m.toJson());
    });

    // The texts of the two mail methods, in order; the message has one more, its subject.
    static const std::pair<const char*, const char*> mailTexts[] = {
        {"idsi", "the computer ID"},
        {"baslik", "the title, stored as the message's subject"},
        {"firmaadi", "the company name"},
        {"adres1", "address line 1"},
        {"adres2", "address line 2"},
        {"ilce", "district"},
        {"sehir", "city"},
        {"telefon", "telephone"},
        {"fax", "fax"},
        {"vd", "tax office"},
        {"vn", "tax number"},
        {"yetkili", "contact person"},
        {"kullaniciadi", "user name"},
        {"sifre", "the password typed in the form (a password-change request: the one asked for)"},
        {"mail", "e-mail address"},
        {"kargoambar", "the cargo company or depot the customer uses"},
        {"konu", "the message: its lines joined by commas, a line quoted where it needs it"},
    };
    // `texts` takes the first entries of mailTexts as Text parameters, in table order. The
    // password request takes 16, which leaves out `konu`; the message takes all 17. A count above
    // 17 would read past the table.
    auto mailDeclaration = [](const char* name, const char* what, std::size_t texts) {
        Method m(name, what);
        for (std::size_t i = 0; i < texts; ++i) m.in(mailTexts[i].first, wire::Kind::Text, mailTexts[i].second);
        return m.returns(wire::Kind::Int32, "1: stored")
            .showing("The outbox keeps every text under its parameter name in one JSON object, with `gonderen` "
                     "(the connection's user) added; the computer ID it records is the connection's, whatever "
                     "`idsi` says.");
    };
    auto mailMethod = [&db](const char* kind) {
        return [&db, kind](const wire::Call& c, const Caller& who) {
            nlohmann::ordered_json body;
            // Stores each value under its parameter name, up to the fewer of the values sent and
            // the table's entries. A password request's body therefore never holds `konu`.
            for (std::size_t i = 0; i < c.params.size() && i < std::size(mailTexts); ++i)
                body[mailTexts[i].first] = argText(c, i);
            OutboxMessage m;
            m.kind = kind;
            // Who sent it comes from the connection, not from the texts.
            m.computerId = who.computerId;
            body["gonderen"] = who.user.name;
            // Position 1 is `baslik`, which both forms declare.
            m.subject = argText(c, 1);
            m.body = body.dump();
            db.storeMessage(m);
            // Answers 1 once storeMessage returns. The answer is the same for both kinds and does
            // not depend on what was stored.
            return Value::int32(1);
        };
    };
    r.add(mailDeclaration("MailGonserCari", "Stores a password-change request in the outbox.", 16),
          mailMethod("password-request"));
    r.add(mailDeclaration("MailGonserCariNormal", "Stores a message to the company in the outbox.", 17),
          mailMethod("message"));
}

}  // namespace server::methods
