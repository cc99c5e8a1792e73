/*
 * Writes the Markdown method reference from the server's method declarations and the records'
 * new-record JSON, and splices it into a document between two marker strings. methodReference
 * assembles the parts in a fixed order: reading notes, the errors every method can answer, the
 * records, the shared tables, a one-line-per-method summary, then one section per method. The
 * error rows are built by calling the server's error-text functions with sample names and values.
 * recordSection compares the session record's fields with sessionFieldMeanings in both directions
 * and throws logic_error on any mismatch, so the reference cannot be produced while they disagree.
 * withReference replaces only the text between the markers and keeps the markers themselves.
 */
#include "server/methods/Reference.h"

#include <map>
#include <sstream>
#include <stdexcept>

#include "records/Records.h"
#include "records/TransferObjects.h"
#include "server/Methods.h"

namespace server::methods {

namespace {

// What the session record's fields hold and which of them the server reads. A field added to the
// record without a line here (or a line left for a field that is gone) stops the reference.
const std::map<std::string, std::string>& sessionFieldMeanings() {
    // Keys are the F-prefixed JSON field names. std::map orders them alphabetically, but the
    // table's rows follow the record's own field order; the map is only looked up.
    static const std::map<std::string, std::string> m = {
        {"FBILGISAYARID", "the computer ID of the client's machine"},
        {"FSaticiMail", "e-mail of the customer's sales representative"},
        {"FSirano", "the user's number; **read**: must be the connection's user"},
        {"FCariAdi", "the current customer's name"},
        {"FSIFRE", "the user's password; **read**: must equal the password of the connection's handshake"},
        {"FSaticiNo", "the sales representative's number"},
        {"FCARINO", "the current customer; **read** by the methods that say so (0: none picked yet)"},
        {"FAKTIF", "1 when the user may log in"},
        {"FKullanicimail", "the user's e-mail"},
        {"FADI", "the user's login name; **read**: must be the connection's user's"},
        {"FSaticiTelefon", "telephone of the sales representative"},
        {"Fcarikod", "the current customer's code"},
        {"FVarmi", "true when the server knows the computer ID"},
        {"FSaticiAdi", "name of the sales representative"},
        {"FBilgiSayarAdi", "the client machine's network name"},
        {"FDisip", "the client's external IP address"},
        {"FIcip", "the client's local IP address"},
        {"FBilgisayarKullanici", "the operating-system user name"},
        {"FMusteriTipi", "user type: 1 sales representative, 2 sales manager, 3 customer, 4 customer without campaigns"},
        {"FVersion", "the client version the server announces"},
    };
    return m;
}

// Neither helper escapes its input: a backtick or quote inside `s` goes into the Markdown
// unchanged.
std::string code(const std::string& s) { return "`" + s + "`"; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A JSON value's kind in the records' wire form.
std::string jsonKind(const nlohmann::ordered_json& v) {
    // The checks run in a fixed order, so an integer JSON value reports Int32 and a floating one
    // Double. An object or null falls through to "?".
    if (v.is_string()) return "Text (JSON string)";
    if (v.is_boolean()) return "Bool (JSON true/false)";
    if (v.is_number_integer()) return "Int32 (JSON number)";
    if (v.is_number_float()) return "Double (JSON number)";
    if (v.is_array()) return "array (JSON array)";
    return "?";
}

// `json` must hold a "fields" object; recordSection reads it with at().
struct RecordForm {
    const char* type;
    nlohmann::ordered_json json;  // a new record's form: the defaults
    std::string purpose;
};

std::string recordSection(const RecordForm& r, const std::map<std::string, std::string>* meanings) {
    std::ostringstream out;
    out << "#### " << code(r.type) << "\n\n" << r.purpose << "\n\n";
    // at() throws when the record's JSON has no "fields" member, which stops the reference.
    const auto& fields = r.json.at("fields");
    if (meanings) {
        // First half of the two-way check: every described name must exist in the record. The
        // second half, in the row loop, requires every record field to be described.
        for (const auto& [name, meaning] : *meanings)
            if (!fields.contains(name)) throw std::logic_error(std::string(r.type) + " has no field " + name);
        out << "| # | field | kind | new record | meaning |\n|---|---|---|---|---|\n";
    } else {
        out << "| # | field | kind | new record |\n|---|---|---|---|\n";
    }
    int i = 0;
    // Row numbers follow ordered_json's insertion order, which is the order the fields travel in.
    for (auto it = fields.begin(); it != fields.end(); ++it, ++i) {
        out << "| " << i << " | " << code(it.key()) << " | " << jsonKind(it.value()) << " | "
            << code(it.value().dump()) << " |";
        if (meanings) {
            auto m = meanings->find(it.key());
            if (m == meanings->end()) throw std::logic_error(std::string(r.type) + "." + it.key() + " is not described");
            out << " " << m->second << " |";
        }
        out << "\n";
    }
    out << "\n";
    return out.str();
}

std::string recordsSection() {
    std::ostringstream out;
    out << "### Records that travel\n\n"
           "An Object value (section 6) holds one record: `{\"type\": \"unit.Class\", \"id\": n, \"fields\": "
           "{...}}` with every field under its F-prefixed name, in the order below. A reader ignores "
           "members it does not know and keeps a new record's value for a missing one. `id` numbers the object "
           "within the message (1 for a single record).\n\n";

    // These demo values feed only the serialized example below; the field table itself uses a
    // freshly constructed record's defaults.
    TSonucBilgisi sample;
    sample.SetBILGISAYARID("PC-1234");
    sample.SetSirano(7);
    sample.SetADI("DEMO");
    sample.SetSIFRE("DEMO123");
    sample.SetCARINO(1);
    sample.SetAKTIF(1);
    sample.SetVarmi(true);
    sample.SetMusteriTipi(3);
    sample.SetVersion(3);
    // Only the session record gets the meanings column and the two-way field check; the other
    // records pass nullptr.
    out << recordSection({TSonucBilgisi::kTypeName, TSonucBilgisi().toJson(),
                          "The session record. Every method that takes one checks it against the connection: "
                          "`Sirano` and `ADI` must be the verified user's and `SIFRE` the handshake's password, "
                          "else \"" + std::string(kInvalidSession) + "\". A client sends back the record "
                          "`BuyukGetir` answered, with `CARINO`, `carikod` and `CariAdi` changed to the customer "
                          "a sales user picked."},
                         &sessionFieldMeanings());
    out << "The record of the user `DEMO` (customer 1) as it travels:\n\n```\n" << sample.toJson().dump()
        << "\n```\n\n";

    out << recordSection({TSiparisDipAyrinti::kTypeName, TSiparisDipAyrinti().toJson(),
                          "An order's footer (`SiparisAytintisiDip`), in field order: the sender's message, the "
                          "state, who sent it, the cargo company, the order taker's note, the delivery kind, the "
                          "cargo kind, the seller's note."},
                         nullptr);
    out << recordSection({TTusSonuclari::kTypeName, TTusSonuclari().toJson(),
                          "Orders by state (`TusSonuclariVer`), in field order: received, approved, partly "
                          "prepared, shipped, prepared, seen."},
                         nullptr);
    out << recordSection({TMobilCariBilgisi::kTypeName, TMobilCariBilgisi().toJson(),
                          "A customer's details (`MobilCariBilgisiGetir`)."},
                         nullptr);
    out << recordSection({TAcilisEkran::kTypeName, TAcilisEkran().toJson(),
                          "One announcement or advertisement (`AcilisREklamVer`, and the elements of "
                          "`FEkranlar`)."},
                         nullptr);
    // One filled entry, so the example shows an element nested in the `FEkranlar` array. The table
    // at 400 still uses a default wrapper.
    TAcilisEkranlariki wrapper;
    TAcilisEkran entry;
    entry.SetSiraNo(1);
    entry.SetResim("FFD8FFE0");
    entry.SetBaslik("Kampanya");
    entry.SetArama("#KAMPANYA#");
    wrapper.SetEkranlar({entry});
    out << recordSection({TAcilisEkranlariki::kTypeName, TAcilisEkranlariki().toJson(),
                          "The announcements (`AcilisEkranlarVer2`): `FEkranlar` is a JSON array of "
                          "`mobilstokunit.TAcilisEkran` objects in the same form."},
                         nullptr);
    out << "With one entry:\n\n```\n" << wrapper.toJson().dump() << "\n```\n\n";
    return out.str();
}

std::string columnsTable(const Columns& cols) {
    std::ostringstream out;
    out << "| # | column | type |\n|---|---|---|\n";
    // A text column declared with size 0 shows "(100)", one with size 20 shows "(20)"; other types
    // show no width.
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const Col& c = cols[i];
        out << "| " << i << " | " << code(c.name) << " | " << fieldTypeName(c.type);
        // The same width makeTable() gives a text column without one.
        if (c.type == FieldType::Text) out << " (" << (c.size ? c.size : 100) << ")";
        out << " |\n";
    }
    return out.str();
}

const char* directionName(Direction d) {
    switch (d) {
    case Direction::In: return "in";
    case Direction::Out: return "out";
    case Direction::InOut: return "in-out";
    }
    // Reached only for a Direction value outside the three enumerators.
    return "?";
}

std::string whoMayCall(const Method& m) {
    std::string who;
    // The switch has no default, so an Access value outside the four cases leaves the text empty.
    // The customer restriction is appended whatever the access.
    switch (m.access) {
    case Access::Anyone: who = "anyone, also a connection whose credentials were not verified"; break;
    case Access::ActiveUser: who = "a verified, active user"; break;
    case Access::Staff: who = "sales staff (user types 1 and 2), verified and active"; break;
    case Access::Manager: who = "sales managers (user type 2), verified and active"; break;
    }
    if (m.forCustomers) who += "; only for a customer the user may act for";
    return who;
}

std::string kindOf(const Param& p) {
    // An Object parameter is shown with its record type name; every other kind by its
    // valueKindName name.
    return p.kind == wire::Kind::Object ? std::string("Object ") + code(p.record) : valueKindName(p.kind);
}

std::string resultKind(const Result& r) {
    if (r.kind == wire::Kind::Null) return "none";
    return r.kind == wire::Kind::Object ? std::string("Object ") + code(r.record) : valueKindName(r.kind);
}

// The values of a call and of its answer, by position.
std::string shapes(const Method& m) {
    // An in parameter is Null in the answer, an out parameter is Null in the call, and an in-out
    // one is filled in both. For one in and one out parameter, call is `[in kind, Null]` and
    // answer is `[Null, out kind, result kind]`.
    std::string call, answer;
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        const Param& p = m.params[i];
        if (i) {
            call += ", ";
            answer += ", ";
        }
        call += p.direction == Direction::Out ? "Null" : valueKindName(p.kind);
        answer += p.direction == Direction::In ? "Null" : valueKindName(p.kind);
    }
    // The separator before the result is added only when there are parameters, so a method without
    // any answers `[result kind]`.
    if (!m.params.empty()) answer += ", ";
    answer += valueKindName(m.result.kind);
    return "Call values `[" + call + "]`, answer values `[" + answer + "]`.";
}

std::string methodSection(const Method& m) {
    std::ostringstream out;
    out << "#### " << code(m.name) << "\n\n" << m.purpose << "\n\n";
    out << "Who may call: " << whoMayCall(m) << ".\n\n";
    out << "| pos | name | kind | direction | meaning |\n|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        const Param& p = m.params[i];
        out << "| " << i << " | " << code(p.name) << " | " << kindOf(p) << " | " << directionName(p.direction)
            << " | " << p.meaning << " |\n";
    }
    // The result row's position is the parameter count, matching the answer, which holds the
    // result after every parameter.
    out << "| " << m.params.size() << " | (result) | " << resultKind(m.result) << " | out | "
        << (m.result.kind == wire::Kind::Null ? "nothing (the position holds Null)" : m.result.meaning) << " |\n\n";
    out << shapes(m) << "\n\n";
    if (m.result.kind == wire::Kind::RowSet || m.result.kind == wire::Kind::DataPacket) {
        // A result with a columnsTitle points to the shared Tables section instead of repeating
        // the columns in every method that answers that table.
        if (!m.result.columnsTitle.empty())
            out << "Columns: the " << m.result.columnsTitle << " (under \"Tables\").\n\n";
        else
            out << "Columns:\n\n" << columnsTable(m.result.columns) << "\n";
    }
    if (m.errors.empty()) {
        out << "Errors: only those every method can answer.\n\n";
    } else {
        out << "Errors, besides those every method can answer:\n\n";
        for (const std::string& e : m.errors) out << "- " << quoted(e) << "\n";
        out << "\n";
    }
    if (!m.example.empty()) out << "Example: " << m.example << "\n\n";
    return out.str();
}

// Rows are filled from the same text-building functions the other code exposes, with sample
// method, parameter and kind names, so the examples follow any change to those texts.
std::string commonErrors() {
    std::ostringstream out;
    out << "### Errors every method can answer\n\n"
           "An error is an Answer with status 1 and the text (section 5); the connection stays open. The "
           "dispatcher checks, in this order, the method's name, the number of values, each value's kind "
           "(positions from 0, kinds by the names of section 6), the texts, and who is calling; only then does "
           "the method run. Nothing is written when a call is refused. Texts in angle brackets stand for values.\n\n"
           "| situation | text, for example |\n|---|---|\n";
    out << "| unknown method | " << quoted(unknownMethodText("TServerMethods1.SepetUcur")) << " |\n";
    out << "| wrong number of values | " << quoted(parameterCountText("SepetVer2", 1, 2)) << " |\n";
    out << "| a value of the wrong kind | " << quoted(parameterKindText("SepetVer2", 0, "carino", "Int32", "Text"))
        << " |\n";
    // The Object parameter carries its record type name so that acceptedKinds can name it. The out
    // parameter shows what an out position accepts.
    Param object{"bilgi", wire::Kind::Object, Direction::In, {}, TSonucBilgisi::kTypeName};
    Param length{"boy", wire::Kind::Int64, Direction::Out, {}, {}};
    out << "| an Object position (Null is taken as no record) | "
        << quoted(parameterKindText("SepetHepsiniSil", 0, "bilgi", acceptedKinds(object), "Int32")) << " |\n";
    out << "| an out position (the caller sends Null) | "
        << quoted(parameterKindText("ResimVer5", 1, "boy", acceptedKinds(length), "Text")) << " |\n";
    out << "| a text longer than " << kMaxText << " bytes | " << quoted(parameterTooLongText("KargolarVer", 0, "gn"))
        << " |\n";
    out << "| a text holding a NUL character | " << quoted(parameterNulText("CariAra", 1, "aranan")) << " |\n";
    out << "| no verified, active user on the connection (all but `BuyukGetir`) | " << quoted(kInvalidSession)
        << " |\n";
    out << "| a staff method called by a customer | " << quoted(kStaffOnly) << " |\n";
    out << "| a sales manager's method called by someone else | " << quoted(kManagerOnly) << " |\n";
    out << "| a failure inside the server (the detail goes only to its log) | " << quoted(internalErrorText("SepetVer2"))
        << " |\n\n";
    return out.str();
}

}  // namespace

// Method order in `methods` decides the order of both the summary and the detailed sections.
std::string methodReference(const std::vector<const Method*>& methods) {
    std::ostringstream out;
    out << "## Method reference\n\n"
           "Written from the server's method table (`server/methods/`); a test fails when this text and the "
           "table differ. Every method is called as `TServerMethods1.<name>` (section 4).\n\n"
           "### Reading it\n\n"
           "- Positions count from 0. A call carries one value per parameter, in order; the answer carries one "
           "value per parameter and then the result.\n"
           "- Direction: *in*, the caller's value (the answer has Null there); *out*, the caller sends Null and "
           "the answer holds the server's value at the same position; *in-out*, both.\n"
           "- Kinds are those of section 6. Dates travel as Double: days since 1899-12-30, the time as the "
           "fraction. A table's column types are those of section 7; a text column's declared width follows "
           "its type.\n"
           "- Who may call: the connection's credentials (section 3) decide. A customer (types 3 and 4) acts "
           "only for their own customer number, a sales representative (type 1) for the customers of their "
           "representative number, a sales manager (type 2) for every customer; a cart line, order, balance, "
           "invoice, collection or card payment is reachable only through its customer.\n"
           "- A parameter marked *not read* must still be sent, with its kind.\n\n";
    out << commonErrors();
    out << recordsSection();

    out << "### Tables\n\nTables that several methods answer, column by column in the order they travel:\n\n";
    // Deduplicates by title: the first method with a given columnsTitle supplies the columns for
    // that shared table. Later methods with the same title are skipped even if their columns
    // differ.
    std::map<std::string, bool> listed;
    for (const Method* m : methods) {
        const Result& r = m->result;
        if (r.columnsTitle.empty() || listed[r.columnsTitle]) continue;
        listed[r.columnsTitle] = true;
        out << "#### The " << r.columnsTitle << "\n\n" << columnsTable(r.columns) << "\n";
    }

    out << "### Methods\n\n| method | parameters | result | who |\n|---|---|---|---|\n";
    for (const Method* m : methods) {
        std::string params;
        for (const Param& p : m->params) {
            if (!params.empty()) params += ", ";
            params += p.name + ": " + (p.direction == Direction::In ? "" : std::string(directionName(p.direction)) + " ") +
                      (p.kind == wire::Kind::Object ? "Object" : valueKindName(p.kind));
        }
        // ActiveUser, and any value not named here, shows as "user".
        const char* who = m->access == Access::Anyone       ? "anyone"
                          : m->access == Access::Staff      ? "staff"
                          : m->access == Access::Manager    ? "manager"
                                                            : "user";
        out << "| " << code(m->name) << " | " << (params.empty() ? "none" : params) << " | "
            << (m->result.kind == wire::Kind::Null ? "none" : valueKindName(m->result.kind)) << " | " << who
            << " |\n";
    }
    out << "\n";
    for (const Method* m : methods) out << methodSection(*m);
    std::string text = out.str();
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    return text;
}

// Uses the first occurrence of each marker. A missing marker, or an end marker found before the
// begin marker, throws runtime_error instead of returning the document unchanged.
std::string withReference(const std::string& document, const std::string& reference) {
    auto begin = document.find(kReferenceBegin);
    auto end = document.find(kReferenceEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw std::runtime_error(std::string("the document has no ") + kReferenceBegin + " ... " + kReferenceEnd +
                                 " section");
    // Moving past the begin marker keeps it in the output. The end marker is kept because the tail
    // starts at it, so the result is prefix, begin marker, newline, reference, newline, end marker
    // onward.
    begin += std::string(kReferenceBegin).size();
    return document.substr(0, begin) + "\n" + reference + "\n" + document.substr(end);
}

}  // namespace server::methods
