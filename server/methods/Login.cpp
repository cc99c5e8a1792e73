#include "server/methods/Tables.h"

#include <cmath>

#include "server/Methods.h"

namespace server::methods {

void registerLoginMethods(Registry& r) {
    Storage& db = r.storage();

    r.add(Method("BuyukGetir", "The login's question: the user registered to a computer. The only method a connection "
                               "whose credentials were not verified may call.")
              .in("idsi", wire::Kind::Text, "the computer ID")
              .returnsRecord(TSonucBilgisi::kTypeName,
                             "the registered user's session record, `Varmi` false when no user is registered "
                             "to the computer; `SIFRE` is empty unless the connection's credentials are that user's")
              .who(Access::Anyone),
          [&db](const wire::Call& c, const Caller& who) {
        const std::string& id = argText(c, 0);
        TSonucBilgisi s;
        s.SetBILGISAYARID(id);
        s.SetVersion(kClientVersion);
        auto u = id.empty() ? std::nullopt : db.userByComputer(id);
        if (!u) {
            s.SetVarmi(false);
            return Value::object(s.toJson());
        }
        s.SetVarmi(true);
        s.SetADI(u->name);
        // Before the password is proven, only what the login window shows before it compares: that
        // the computer is known and its user's name. The rest (the password, the customer, the
        // representative, the e-mail) only to the user it belongs to, proven by the connection's
        // credentials; anyone else's comparison fails as for a wrong password.
        if (!who.verified || who.user.id != u->id) return Value::object(s.toJson());
        s.SetSirano(u->id);
        s.SetSIFRE(who.password);
        s.SetAKTIF(u->active);
        s.SetKullanicimail(u->email);
        s.SetMusteriTipi(u->type);
        int repId = u->repId;
        if (u->carino > 0 && u->type >= 3) {
            if (auto cu = db.customer(u->carino)) {
                s.SetCARINO(cu->carino);
                s.Setcarikod(cu->code);
                s.SetCariAdi(cu->name);
                repId = cu->repId;
                s.SetSaticiNo(cu->rep.id);
                s.SetSaticiAdi(cu->rep.name);
                s.SetSaticiTelefon(cu->rep.phone);
                s.SetSaticiMail(cu->rep.email);
            }
        } else if (repId > 0) {
            // Staff: their own representative record heads the header until a customer is picked.
            if (auto r = db.salesRep(repId)) {
                s.SetSaticiNo(r->id);
                s.SetSaticiAdi(r->name);
                s.SetSaticiTelefon(r->phone);
                s.SetSaticiMail(r->email);
            }
        }
        return Value::object(s.toJson());
    });
}

}  // namespace server::methods
