#pragma once
// What every file of remote methods shares: the registry it adds its methods to, argument
// access, range checks, table building and the checks of who may act for whom.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "records/Records.h"
#include "server/Storage.h"
#include "wire/Value.h"

namespace server::methods {

using wire::Cell;
using wire::FieldType;
using wire::Table;
using wire::Value;

// A failure the caller caused; its text goes back as the error answer.
struct CallError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void refuse(const std::string& text) { throw CallError(text); }

// The user of the connection a call came on.
struct Caller {
    bool verified = false;  // the handshake's user, password and computer ID were verified
    User user;              // the stored user, when verified
    std::string computerId;
    std::string password;   // the handshake's password, when verified (what the login compares)
};

using Handler = std::function<Value(const wire::Call&, const Caller&)>;

// Values a handler gives back at output positions other than a stream's length.
struct Outputs {
    std::vector<std::pair<std::size_t, Value>> values;
    void set(std::size_t position, Value v) { values.emplace_back(position, std::move(v)); }
};
using HandlerWithOutputs = std::function<Value(const wire::Call&, const Caller&, Outputs&)>;

// Who may call a method at all; finer checks (which customers) are the method's own.
enum class Access {
    Anyone,      // also a connection whose credentials were not verified (the login's call)
    ActiveUser,  // a verified, active user
    Staff,       // a verified, active user of type 1 or 2
    Manager,     // a verified, active user of type 2
};

// How a parameter travels: in (the caller's value), out (Null from the caller, the server's value
// in the answer at the same position), in-out (both).
enum class Direction { In, Out, InOut };

// A column of an answer table.
struct Col {
    const char* name;
    FieldType type;
    int size = 0;
};
using Columns = std::vector<Col>;

struct Param {
    std::string name;
    wire::Kind kind;
    Direction direction = Direction::In;
    std::string meaning;
    std::string record;  // the object's type name, for kind Object
};

struct Result {
    wire::Kind kind = wire::Kind::Null;  // Null: the method answers no value
    std::string meaning;
    std::string record;        // the object's type name, for kind Object
    std::string columnsTitle;  // a table shared by several methods: its name; empty: columns of its own
    Columns columns;           // for kinds RowSet and DataPacket
};

// What a client needs to know of a method: its parameters by position, its result, who may call
// it and what it refuses. The dispatcher checks calls against it and the method reference in
// docs/protocol.md is written from it, so it is declared beside the method's handler.
struct Method {
    std::string name;
    std::string purpose;
    std::vector<Param> params;
    Result result;
    Access access = Access::ActiveUser;
    std::vector<std::string> errors;  // the method's own refusals (the dispatcher's are common to all)
    std::string example;
    bool forCustomers = false;  // acts only for customers the user may act for

    Method(std::string methodName, std::string what) : name(std::move(methodName)), purpose(std::move(what)) {}
    Method& in(std::string n, wire::Kind k, std::string meaning) {
        params.push_back({std::move(n), k, Direction::In, std::move(meaning), {}});
        return *this;
    }
    Method& inOut(std::string n, wire::Kind k, std::string meaning) {
        params.push_back({std::move(n), k, Direction::InOut, std::move(meaning), {}});
        return *this;
    }
    // The session record as the login handed it out; it must be the connection's user's.
    Method& session(std::string n, std::string meaning = "the session record");
    // The out Int64 that announces the length of the stream result.
    Method& streamLength(std::string n) {
        params.push_back({std::move(n), wire::Kind::Int64, Direction::Out, "the length of the stream result in bytes", {}});
        return *this;
    }
    Method& returns(wire::Kind k, std::string meaning) {
        result.kind = k;
        result.meaning = std::move(meaning);
        return *this;
    }
    Method& returnsRecord(const char* type, std::string meaning) {
        result.kind = wire::Kind::Object;
        result.record = type;
        result.meaning = std::move(meaning);
        return *this;
    }
    Method& returnsTable(wire::Kind k, std::string meaning, const Columns& cols, std::string sharedTitle = {}) {
        result.kind = k;
        result.meaning = std::move(meaning);
        result.columns = cols;
        result.columnsTitle = std::move(sharedTitle);
        return *this;
    }
    Method& who(Access a) {
        access = a;
        return *this;
    }
    Method& refuses(std::initializer_list<std::string> texts) {
        errors.insert(errors.end(), texts);
        return *this;
    }
    // The refusals of customerFor(): for a customer number the caller sends, and for one that is
    // never 0 when it is checked (a stored record's, or one the method skips when 0).
    Method& forCustomer();
    Method& forNonZeroCustomer();
    // The refusals of argDouble(), checkQuantity(), checkPrice(), checkVat() and checkRate().
    Method& numbers();
    Method& quantityChecked();
    Method& priceChecked();
    Method& vatAndRatesChecked();
    Method& showing(std::string text) {
        example = std::move(text);
        return *this;
    }
};

// The names of the value kinds as docs/protocol.md gives them: Null, Int32, Int64, Double, Bool,
// Text, Object, RowSet, DataPacket, Stream.
const char* valueKindName(wire::Kind k);
// The names of a table's column types: Integer, LargeInt, Float, Text, DateTime, Boolean, Blob.
const char* fieldTypeName(FieldType t);

// Each subsystem adds its methods here.
class Registry {
public:
    virtual ~Registry() = default;
    virtual void add(Method m, Handler h) = 0;
    virtual void addWithOutputs(Method m, HandlerWithOutputs h) = 0;
    virtual Storage& storage() = 0;
};

// "Oturum geçersiz, lütfen yeniden giriş yapınız"
extern const char* const kInvalidSession;
// The refusals of Access::Staff and Access::Manager.
extern const char* const kStaffOnly;
extern const char* const kManagerOnly;

void registerLoginMethods(Registry& r);
void registerCatalogueMethods(Registry& r);
void registerCartAndOrderMethods(Registry& r);
void registerBalanceMethods(Registry& r);
void registerAccountMethods(Registry& r);
void registerStaffMethods(Registry& r);
void registerNoticeMethods(Registry& r);

inline constexpr double kMaxQuantity = 100000;
inline constexpr double kMaxPrice = 1e9;
inline constexpr std::size_t kMaxText = 65536;

// ----- arguments (kinds were checked against the signature before the handler runs)
inline const Value& arg(const wire::Call& c, std::size_t i) { return c.params[i]; }
inline int argInt(const wire::Call& c, std::size_t i) { return c.params[i].asInt32(); }
inline const std::string& argText(const wire::Call& c, std::size_t i) { return c.params[i].asText(); }
// A Double argument that is not a finite number: "parametre N geçerli bir sayı değil".
std::string notANumberText(const std::string& position);
double argDouble(const wire::Call& c, std::size_t i);
TSonucBilgisi argSession(const wire::Call& c, std::size_t i);

void checkQuantity(double q);
void checkPrice(double p);
void checkVat(double v);
void checkRate(double r);

// ----- cells and tables
inline Cell I(std::int64_t v) { return Cell(v); }
inline Cell F(double v) { return Cell(v); }
inline Cell S(std::string v) { return Cell(std::move(v)); }
inline Cell D(double days) { return Cell(days); }

inline constexpr FieldType kInt = FieldType::Integer, kFloat = FieldType::Float, kText = FieldType::Text,
                           kDate = FieldType::DateTime;

Table makeTable(std::initializer_list<Col> cols);
Table makeTable(const Columns& cols);
// "HH:MM" of a date-time in days.
std::string timeOfDay(double days);

// ----- who may act for whom
bool isStaff(const User& u);
// The representative filter of a staff user's lists: their own representative for type 1, 0 (all) else.
int repFilter(const User& u);
// Type 2 for every customer, type 1 for the customers of their representative, any other type
// only for its own customer.
bool mayActFor(const User& u, const Customer& c);
// The customer, when it exists and the caller may act for it; refuses otherwise.
Customer customerFor(Storage& db, const Caller& who, int carino);
// A session record argument, which must be the caller's own as the login handed it out.
TSonucBilgisi sessionArg(const wire::Call& c, std::size_t i, const Caller& who);
// Refuses unless the caller is sales staff (types 1 and 2).
void staffOnly(const Caller& who);

}  // namespace server::methods
