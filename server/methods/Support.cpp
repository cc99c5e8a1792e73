/*
 * Implements the shared helpers of the method files: the names the reference prints for value
 * kinds and column types, the range checks and argument readers that refuse by throwing CallError
 * with fixed texts, and the Method builder steps that add those same texts to a method's declared
 * refusals so the reference lists what its checks can throw. It also builds empty answer tables
 * from column lists and decides which customers a caller may act for.
 */
#include "server/methods/Support.h"

#include <algorithm>
#include <cstdio>

namespace server::methods {

namespace {
const char* const kNoSession = "Oturum bilgisi gönderilmedi";
const char* const kUnreadableSession = "Oturum bilgisi okunamadı: ";
const char* const kNoCustomer = "Cari seçilmedi";
const char* const kUnknownCustomer = "Cari bulunamadı: ";
const char* const kNotYourCustomer = "Bu cari için yetkiniz yok: ";
const char* const kQuantityNotPositive = "Miktar sıfırdan büyük olmalı";
const char* const kQuantityTooLarge = "Miktar çok büyük (en fazla 100000)";
const char* const kNegativePrice = "Fiyat negatif olamaz";
const char* const kPriceTooLarge = "Fiyat çok büyük";
const char* const kVatOutOfRange = "KDV oranı 0 ile 100 arasında olmalı";
const char* const kRateOutOfRange = "İndirim oranı -100 ile 100 arasında olmalı";

// Appends each text not yet listed, keeping first-seen order, so chaining steps that share a
// refusal, such as forCustomer calling forNonZeroCustomer, lists it once.
void addOnce(std::vector<std::string>& errors, std::initializer_list<std::string> texts) {
    for (const std::string& text : texts)
        if (std::find(errors.begin(), errors.end(), text) == errors.end()) errors.push_back(text);
}
}  // namespace

const char* valueKindName(wire::Kind k) {
    switch (k) {
    case wire::Kind::Null: return "Null";
    case wire::Kind::Int32: return "Int32";
    case wire::Kind::Int64: return "Int64";
    case wire::Kind::Double: return "Double";
    case wire::Kind::Bool: return "Bool";
    case wire::Kind::Text: return "Text";
    case wire::Kind::Object: return "Object";
    case wire::Kind::RowSet: return "RowSet";
    case wire::Kind::DataPacket: return "DataPacket";
    case wire::Kind::Stream: return "Stream";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

const char* fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Text: return "Text";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Blob: return "Blob";
    }
    return "?";
}

void checkQuantity(double q) {
    // Written as !(q > 0) so NaN is refused along with 0 and negatives; 100000 itself passes,
    // 100000.5 does not.
    if (!(q > 0)) refuse(kQuantityNotPositive);
    if (q > kMaxQuantity) refuse(kQuantityTooLarge);
}
void checkPrice(double p) {
    // Zero is a valid price.
    if (p < 0) refuse(kNegativePrice);
    if (p > kMaxPrice) refuse(kPriceTooLarge);
}
void checkVat(double v) {
    if (v < 0 || v > 100) refuse(kVatOutOfRange);
}
void checkRate(double r) {
    if (r < -100 || r > 100) refuse(kRateOutOfRange);
}

std::string notANumberText(const std::string& position) {
    return "parametre " + position + " geçerli bir sayı değil";
}

double argDouble(const wire::Call& c, std::size_t i) {
    double v = c.params[i].asDouble();
    // The refusal names the position number: an infinite or NaN argument at position 5 gives
    // "parametre 5 geçerli bir sayı değil".
    if (!std::isfinite(v)) refuse(notANumberText(std::to_string(i)));
    return v;
}

TSonucBilgisi argSession(const wire::Call& c, std::size_t i) {
    const Value& v = arg(c, i);
    // A Null argument and an object holding JSON null both count as no session; a record that
    // fromJson cannot read is refused with the exception's text appended.
    if (v.isNull() || v.asObject().is_null()) refuse(kNoSession);
    try {
        return TSonucBilgisi::fromJson(v.asObject());
    } catch (const std::exception& e) {
        refuse(std::string(kUnreadableSession) + e.what());
    }
}

Method& Method::session(std::string n, std::string meaning) {
    Param p{std::move(n), wire::Kind::Object, Direction::In, std::move(meaning), TSonucBilgisi::kTypeName};
    params.push_back(std::move(p));
    // Lists the refusals argSession and sessionArg can throw, with "<ayrıntı>" standing for the
    // appended exception text.
    addOnce(errors, {kNoSession, std::string(kUnreadableSession) + "<ayrıntı>", kInvalidSession});
    return *this;
}

Method& Method::forCustomer() {
    addOnce(errors, {kNoCustomer});
    return forNonZeroCustomer();
}

Method& Method::forNonZeroCustomer() {
    forCustomers = true;
    addOnce(errors, {std::string(kUnknownCustomer) + "<carino>", std::string(kNotYourCustomer) + "<carino>"});
    return *this;
}

Method& Method::numbers() {
    addOnce(errors, {notANumberText("<N>")});
    return *this;
}
Method& Method::quantityChecked() {
    addOnce(errors, {kQuantityNotPositive, kQuantityTooLarge});
    return *this;
}
Method& Method::priceChecked() {
    addOnce(errors, {kNegativePrice, kPriceTooLarge});
    return *this;
}
Method& Method::vatAndRatesChecked() {
    addOnce(errors, {kVatOutOfRange, kRateOutOfRange});
    return *this;
}

namespace {
template <class List> Table tableOf(const List& cols) {
    Table t;
    // Text columns without a size get 100, non-text columns always get 0: {"SEPET", kInt} has size
    // 0, {"X", kText} 100 and {"KUR", kText, 5} 5.
    for (auto& c : cols) t.columns.push_back({c.name, c.type, c.type == kText ? (c.size ? c.size : 100) : 0});
    return t;
}
}  // namespace

Table makeTable(std::initializer_list<Col> cols) { return tableOf(cols); }
Table makeTable(const Columns& cols) { return tableOf(cols); }

std::string timeOfDay(double days) {
    double frac = days - std::floor(days);
    // The fraction of the day becomes rounded minutes, wrapped at 1440: 0.5 gives 720, "12:00"; a
    // time that rounds up to 1440 minutes shows "00:00". floor keeps the fraction in [0, 1) for
    // negative days too.
    int minutes = static_cast<int>(std::lround(frac * 24 * 60)) % (24 * 60);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

const char* const kInvalidSession = "Oturum geçersiz, lütfen yeniden giriş yapınız";
const char* const kStaffOnly = "Bu işlem yalnız satış personeli içindir";
const char* const kManagerOnly = "Fiyat değiştirme yetkiniz yok";

bool isStaff(const User& u) { return u.type == 1 || u.type == 2; }
int repFilter(const User& u) { return u.type == 1 ? u.repId : 0; }

bool mayActFor(const User& u, const Customer& c) {
    if (u.type == 2) return true;
    // A representative needs a positive representative number, so one without it matches no
    // customer; any other type needs a positive customer number of its own.
    if (u.type == 1) return u.repId > 0 && c.repId == u.repId;
    return u.carino > 0 && u.carino == c.carino;
}

Customer customerFor(Storage& db, const Caller& who, int carino) {
    // Refusals come in this order: no customer for 0 or less, unknown number, then a customer the
    // caller may not act for.
    if (carino <= 0) refuse(kNoCustomer);
    auto c = db.customer(carino);
    if (!c) refuse(kUnknownCustomer + std::to_string(carino));
    if (!mayActFor(who.user, *c)) refuse(kNotYourCustomer + std::to_string(carino));
    return *c;
}

TSonucBilgisi sessionArg(const wire::Call& c, std::size_t i, const Caller& who) {
    TSonucBilgisi s = argSession(c, i);
    // The record must name the connection's user with the name and password the login compared.
    const bool same = who.verified && s.Sirano() == who.user.id && s.ADI() == who.user.name &&
                      s.SIFRE().size() == who.password.size() && s.SIFRE() == who.password;
    if (!same) refuse(kInvalidSession);
    return s;
}

void staffOnly(const Caller& who) {
    if (!isStaff(who.user)) refuse(kStaffOnly);
}

}  // namespace server::methods
