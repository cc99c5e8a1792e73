#pragma once
// What every file of remote methods shares: the registry it adds its methods to, argument
// access, range checks, table building and the checks of who may act for whom.

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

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

// Who may call a method at all; finer checks are the method's own.
enum class Access {
    Anyone,      // also a connection whose credentials were not verified (the login's call)
    ActiveUser,  // a verified, active user
};

// Each subsystem adds its methods here. `signature` has one letter per parameter:
// i int, d double, t text, o TSonucBilgisi, L out int64.
class Registry {
public:
    virtual ~Registry() = default;
    virtual void add(const char* name, const char* signature, Handler h, Access access = Access::ActiveUser) = 0;
    virtual Storage& storage() = 0;
};

// "Oturum geçersiz, lütfen yeniden giriş yapınız"
extern const char* const kInvalidSession;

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

struct Col {
    const char* name;
    FieldType type;
    int size = 0;
};
inline constexpr FieldType kInt = FieldType::Integer, kFloat = FieldType::Float, kText = FieldType::Text,
                           kDate = FieldType::DateTime;

Table makeTable(std::initializer_list<Col> cols);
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
