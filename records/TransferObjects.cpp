/*
 * Implements the setters, the member-by-member copy and the JSON conversion of the three
 * server-answer records. Each flat record lists its members once in a static fieldDefs table. Both
 * toJson and fromJson pass that table and kTypeName to records::toObjectForm or
 * records::fromObjectForm, so a new member reaches the JSON form only after it is added to the
 * table as well. TAcilisEkranlariki has no table: its toJson and fromJson walk the nested
 * TAcilisEkran list themselves and hand each entry to TAcilisEkran's own conversion.
 */
#include "records/TransferObjects.h"

#include <utility>

// Number setters store the value as given; no range or sign is checked.
void TMobilCariBilgisi::SetCARINO(std::int32_t v) {
    FCARINO = v;
}
// String setters take their argument by value and move it in, so a caller passing a temporary pays
// one move and a caller passing a named string pays one copy.
void TMobilCariBilgisi::SetCARIKOD(std::string v) {
    FCARIKOD = std::move(v);
}
void TMobilCariBilgisi::SetCARIADI(std::string v) {
    FCARIADI = std::move(v);
}
void TMobilCariBilgisi::SetOzelKod(std::string v) {
    FOzelKod = std::move(v);
}
void TMobilCariBilgisi::SetAnaGrup(std::string v) {
    FAnaGrup = std::move(v);
}
void TMobilCariBilgisi::SetAltGrup(std::string v) {
    FAltGrup = std::move(v);
}
void TMobilCariBilgisi::SetADRES1(std::string v) {
    FADRES1 = std::move(v);
}
void TMobilCariBilgisi::SetADRES2(std::string v) {
    FADRES2 = std::move(v);
}
void TMobilCariBilgisi::SetILCE(std::string v) {
    FILCE = std::move(v);
}
void TMobilCariBilgisi::SetTEL1(std::string v) {
    FTEL1 = std::move(v);
}
void TMobilCariBilgisi::SetTEL2(std::string v) {
    FTEL2 = std::move(v);
}
void TMobilCariBilgisi::SetFAX1(std::string v) {
    FFAX1 = std::move(v);
}
void TMobilCariBilgisi::SetFAX2(std::string v) {
    FFAX2 = std::move(v);
}
void TMobilCariBilgisi::SetGSM(std::string v) {
    FGSM = std::move(v);
}
void TMobilCariBilgisi::SetEMAIL(std::string v) {
    FEMAIL = std::move(v);
}
void TMobilCariBilgisi::SetYETKILI(std::string v) {
    FYETKILI = std::move(v);
}
void TMobilCariBilgisi::SetSEHIR(std::string v) {
    FSEHIR = std::move(v);
}
void TMobilCariBilgisi::SetULKE(std::string v) {
    FULKE = std::move(v);
}
void TMobilCariBilgisi::SetSATICIADI(std::string v) {
    FSATICIADI = std::move(v);
}
void TMobilCariBilgisi::SetSATICITELEFON(std::string v) {
    FSATICITELEFON = std::move(v);
}
void TMobilCariBilgisi::SetSATICIMAIL(std::string v) {
    FSATICIMAIL = std::move(v);
}
void TMobilCariBilgisi::SetVERGIDAIRESI(std::string v) {
    FVERGIDAIRESI = std::move(v);
}
void TMobilCariBilgisi::SetVERGINO(std::string v) {
    FVERGINO = std::move(v);
}
void TMobilCariBilgisi::SetTLBORC(double v) {
    FTLBORC = v;
}
void TMobilCariBilgisi::SetTLALACAK(double v) {
    FTLALACAK = v;
}
void TMobilCariBilgisi::SetTLBAKIYE(double v) {
    FTLBAKIYE = v;
}
void TMobilCariBilgisi::SetKULLANICIADI(std::string v) {
    FKULLANICIADI = std::move(v);
}
void TMobilCariBilgisi::SetSIFRE(std::string v) {
    FSIFRE = std::move(v);
}
void TMobilCariBilgisi::SetMAIL(std::string v) {
    FMAIL = std::move(v);
}
void TMobilCariBilgisi::SetBILGISAYARID(std::string v) {
    FBILGISAYARID = std::move(v);
}

// Goes through the setters, so each string of src is copied into the by-value parameter before the
// member is overwritten; calling it with *this therefore leaves the record unchanged. The 30 calls
// follow the member order of the header.
void TMobilCariBilgisi::Kopyala(const TMobilCariBilgisi& src) {
    SetBILGISAYARID(src.FBILGISAYARID);
    SetSEHIR(src.FSEHIR);
    SetFAX1(src.FFAX1);
    SetSATICIMAIL(src.FSATICIMAIL);
    SetSATICIADI(src.FSATICIADI);
    SetCARIADI(src.FCARIADI);
    SetEMAIL(src.FEMAIL);
    SetVERGIDAIRESI(src.FVERGIDAIRESI);
    SetYETKILI(src.FYETKILI);
    SetAltGrup(src.FAltGrup);
    SetTEL2(src.FTEL2);
    SetSIFRE(src.FSIFRE);
    SetGSM(src.FGSM);
    SetTEL1(src.FTEL1);
    SetADRES2(src.FADRES2);
    SetTLBORC(src.FTLBORC);
    SetTLALACAK(src.FTLALACAK);
    SetADRES1(src.FADRES1);
    SetULKE(src.FULKE);
    SetAnaGrup(src.FAnaGrup);
    SetCARINO(src.FCARINO);
    SetTLBAKIYE(src.FTLBAKIYE);
    SetVERGINO(src.FVERGINO);
    SetMAIL(src.FMAIL);
    SetOzelKod(src.FOzelKod);
    SetKULLANICIADI(src.FKULLANICIADI);
    SetSATICITELEFON(src.FSATICITELEFON);
    SetCARIKOD(src.FCARIKOD);
    SetFAX2(src.FFAX2);
    SetILCE(src.FILCE);
}

// The table is built on the first call (a function-local static, whose initialization C++ makes
// thread-safe) and the returned reference stays valid for the rest of the program. Each JSON name
// is the member's name with its F prefix, for example "FCARINO" for FCARINO.
const std::vector<records::FieldDef<TMobilCariBilgisi>>& TMobilCariBilgisi::fieldDefs() {
    static const std::vector<records::FieldDef<TMobilCariBilgisi>> defs = {
        {"FBILGISAYARID", &TMobilCariBilgisi::FBILGISAYARID},
        {"FSEHIR", &TMobilCariBilgisi::FSEHIR},
        {"FFAX1", &TMobilCariBilgisi::FFAX1},
        {"FSATICIMAIL", &TMobilCariBilgisi::FSATICIMAIL},
        {"FSATICIADI", &TMobilCariBilgisi::FSATICIADI},
        {"FCARIADI", &TMobilCariBilgisi::FCARIADI},
        {"FEMAIL", &TMobilCariBilgisi::FEMAIL},
        {"FVERGIDAIRESI", &TMobilCariBilgisi::FVERGIDAIRESI},
        {"FYETKILI", &TMobilCariBilgisi::FYETKILI},
        {"FAltGrup", &TMobilCariBilgisi::FAltGrup},
        {"FTEL2", &TMobilCariBilgisi::FTEL2},
        {"FSIFRE", &TMobilCariBilgisi::FSIFRE},
        {"FGSM", &TMobilCariBilgisi::FGSM},
        {"FTEL1", &TMobilCariBilgisi::FTEL1},
        {"FADRES2", &TMobilCariBilgisi::FADRES2},
        {"FTLBORC", &TMobilCariBilgisi::FTLBORC},
        {"FTLALACAK", &TMobilCariBilgisi::FTLALACAK},
        {"FADRES1", &TMobilCariBilgisi::FADRES1},
        {"FULKE", &TMobilCariBilgisi::FULKE},
        {"FAnaGrup", &TMobilCariBilgisi::FAnaGrup},
        {"FCARINO", &TMobilCariBilgisi::FCARINO},
        {"FTLBAKIYE", &TMobilCariBilgisi::FTLBAKIYE},
        {"FVERGINO", &TMobilCariBilgisi::FVERGINO},
        {"FMAIL", &TMobilCariBilgisi::FMAIL},
        {"FOzelKod", &TMobilCariBilgisi::FOzelKod},
        {"FKULLANICIADI", &TMobilCariBilgisi::FKULLANICIADI},
        {"FSATICITELEFON", &TMobilCariBilgisi::FSATICITELEFON},
        {"FCARIKOD", &TMobilCariBilgisi::FCARIKOD},
        {"FFAX2", &TMobilCariBilgisi::FFAX2},
        {"FILCE", &TMobilCariBilgisi::FILCE},
    };
    return defs;
}

// The id is passed through unchanged; the header's default makes it 1.
nlohmann::ordered_json TMobilCariBilgisi::toJson(int id) const {
    return records::toObjectForm(*this, kTypeName, id, fieldDefs());
}

// Starts from a default-constructed record, with 0 in the numbers and empty strings, which
// fromObjectForm then fills. An exception from fromObjectForm leaves this function, so no partly
// filled record is returned.
TMobilCariBilgisi TMobilCariBilgisi::fromJson(const nlohmann::ordered_json& json) {
    TMobilCariBilgisi r;
    records::fromObjectForm(r, json, kTypeName, fieldDefs());
    return r;
}

void TAcilisEkran::SetSiraNo(std::int32_t v) {
    FSiraNo = v;
}
void TAcilisEkran::SetResim(std::string v) {
    FResim = std::move(v);
}
void TAcilisEkran::SetBaslik(std::string v) {
    FBaslik = std::move(v);
}
void TAcilisEkran::SetArama(std::string v) {
    FArama = std::move(v);
}

// Copies the four members through their setters, in header order.
void TAcilisEkran::Kopyala(const TAcilisEkran& src) {
    SetSiraNo(src.FSiraNo);
    SetResim(src.FResim);
    SetBaslik(src.FBaslik);
    SetArama(src.FArama);
}

// Same scheme as the customer table: built once, with names equal to the member names.
const std::vector<records::FieldDef<TAcilisEkran>>& TAcilisEkran::fieldDefs() {
    static const std::vector<records::FieldDef<TAcilisEkran>> defs = {
        {"FSiraNo", &TAcilisEkran::FSiraNo},
        {"FResim", &TAcilisEkran::FResim},
        {"FBaslik", &TAcilisEkran::FBaslik},
        {"FArama", &TAcilisEkran::FArama},
    };
    return defs;
}

nlohmann::ordered_json TAcilisEkran::toJson(int id) const {
    return records::toObjectForm(*this, kTypeName, id, fieldDefs());
}

TAcilisEkran TAcilisEkran::fromJson(const nlohmann::ordered_json& json) {
    TAcilisEkran r;
    records::fromObjectForm(r, json, kTypeName, fieldDefs());
    return r;
}

// Replaces the whole list; a caller can std::move a vector in to avoid copying every entry.
void TAcilisEkranlariki::SetEkranlar(std::vector<TAcilisEkran> v) {
    FEkranlar = std::move(v);
}

void TAcilisEkranlariki::Kopyala(const TAcilisEkranlariki& src) {
    SetEkranlar(src.FEkranlar);
}

// The list object takes id itself, and the entries take the ids after it. For example, toJson(1)
// with three entries gives the list id 1 and the entries ids 2, 3 and 4.
nlohmann::ordered_json TAcilisEkranlariki::toJson(int id) const {
    nlohmann::ordered_json j = records::objectHeader(kTypeName, id);
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // The pre-increment in the loop makes the first entry get id + 1, not id.
    int next = id;
    for (const auto& e : FEkranlar)
        entries.push_back(e.toJson(++next));
    // ordered_json's operator[] creates "fields" if objectHeader did not, and puts the array under
    // it, in the list's order.
    j["fields"]["FEkranlar"] = std::move(entries);
    return j;
}

TAcilisEkranlariki TAcilisEkranlariki::fromJson(const nlohmann::ordered_json& json) {
    TAcilisEkranlariki r;
    // Reads the fields of json through records::objectFields with this type's name; whatever that
    // helper throws leaves this function.
    const auto& fields = records::objectFields(json, kTypeName);
    auto it = fields.find("FEkranlar");
    // A missing or null FEkranlar is not an error: it gives an empty list.
    if (it == fields.end() || it->is_null()) return r;
    // Any other non-array value is refused with wire::Error, whose text names the field.
    if (!it->is_array()) throw wire::Error("object field FEkranlar: expected an array");
    // Reserving the size first means the vector does not reallocate while the entries are
    // appended.
    r.FEkranlar.reserve(it->size());
    // If one entry fails to parse, the whole call throws, and the local r with the entries parsed
    // so far is discarded.
    for (const auto& e : *it)
        r.FEkranlar.push_back(TAcilisEkran::fromJson(e));
    return r;
}
