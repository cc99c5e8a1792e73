#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>

#include <nlohmann/json.hpp>

namespace server::methods {

void registerNoticeMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ notices
    r.add("BalonGetir", "o", [&db](const wire::Call& c, const Caller& who) {
        TSonucBilgisi s = sessionArg(c, 0, who);
        int carino = s.CARINO();
        int cartLines = 0, balanceLines = 0;
        bool campaigns = who.user.type != 4;
        if (carino > 0) {
            customerFor(db, who, carino);
            cartLines = static_cast<int>(db.cart(carino).size());
            balanceLines = static_cast<int>(db.balances(carino).size());
            campaigns = campaigns && db.campaignsAllowed(carino);
        }
        Table t = makeTable({{"SEPET", kInt}, {"YENI", kInt}, {"KAMPANYA", kInt}, {"DUYURU", kInt}, {"BAKIYE", kFloat}});
        t.appendRow({I(cartLines), I(std::min(db.newStockCount(), kSearchRowCap)),
                     I(campaigns ? std::min(db.campaignStockCount(), 1000) : 0),
                     I(db.announcementCount(false)), F(balanceLines)});
        return Value::rowSet(std::move(t));
    });

    r.add("AcilisEkranlarVer2", "", [&db](const wire::Call&, const Caller&) {
        std::vector<TAcilisEkran> entries;
        for (auto& a : db.announcements(false)) entries.push_back(screenEntry(a));
        TAcilisEkranlariki w;
        w.SetEkranlar(std::move(entries));
        return Value::object(w.toJson());
    });

    r.add("KayanYaziGetir", "", [&db](const wire::Call&, const Caller&) { return Value::text(db.setting("scrolling_text")); });

    auto bannerMethod = [&db](int slot) {
        return [&db, slot](const wire::Call&, const Caller&) {
            auto b = db.banner(slot);
            return Value::stream(b ? b->bytes : std::string());
        };
    };
    r.add("BannerResimVer", "L", bannerMethod(1));
    r.add("BannerResimVer2", "L", bannerMethod(2));
    r.add("BannerResimVer3", "L", bannerMethod(3));

    r.add("AcilisReklamAdet", "", [&db](const wire::Call&, const Caller&) {
        return Value::int32(db.announcementCount(true));
    });
    r.add("AcilisREklamVer", "i", [&db](const wire::Call& c, const Caller& who) {
        int i = argInt(c, 0);
        auto ads = db.announcements(true);
        if (i < 0 || i >= static_cast<int>(ads.size())) return Value::object(nlohmann::ordered_json());
        return Value::object(screenEntry(ads[static_cast<std::size_t>(i)]).toJson());
    });

    // ------------------------------------------------------------ messages and requests
    r.add("MobilCariBilgisiGetir", "it", [&db](const wire::Call& c, const Caller& who) {
        const std::string& id = argText(c, 1);
        auto u = id.empty() ? std::nullopt : db.userByComputer(id);
        // Only the details of the caller's own registration.
        if (u && u->id != who.user.id) refuse("Bu bilgisayarın bilgileri için yetkiniz yok");
        if (!u || u->carino <= 0) return Value::object(nlohmann::ordered_json());
        auto cu = db.customer(u->carino);
        if (!cu) return Value::object(nlohmann::ordered_json());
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

    auto mailMethod = [&db](const char* kind) {
        return [&db, kind](const wire::Call& c, const Caller& who) {
            static const char* names[] = {"idsi", "baslik", "firmaadi", "adres1", "adres2", "ilce", "sehir",
                                          "telefon", "fax", "vd", "vn", "yetkili", "kullaniciadi", "sifre",
                                          "mail", "kargoambar", "konu"};
            nlohmann::ordered_json body;
            for (std::size_t i = 0; i < c.params.size() && i < 17; ++i) body[names[i]] = argText(c, i);
            OutboxMessage m;
            m.kind = kind;
            // Who sent it comes from the connection, not from the texts.
            m.computerId = who.computerId;
            body["gonderen"] = who.user.name;
            m.subject = argText(c, 1);
            m.body = body.dump();
            db.storeMessage(m);
            return Value::int32(1);
        };
    };
    r.add("MailGonserCari", "tttttttttttttttt", mailMethod("password-request"));
    r.add("MailGonserCariNormal", "ttttttttttttttttt", mailMethod("message"));
}

}  // namespace server::methods
