#include "server/methods/Support.h"

#include <cstdio>

namespace server::methods {

double argDouble(const wire::Call& c, std::size_t i) {
    double v = c.params[i].asDouble();
    if (!std::isfinite(v)) refuse(std::to_string(i + 1) + ". parametre geçerli bir sayı değil");
    return v;
}

TSonucBilgisi argSession(const wire::Call& c, std::size_t i) {
    const Value& v = arg(c, i);
    if (v.isNull() || v.asObject().is_null()) refuse("Oturum bilgisi gönderilmedi");
    try {
        return TSonucBilgisi::fromJson(v.asObject());
    } catch (const std::exception& e) {
        refuse(std::string("Oturum bilgisi okunamadı: ") + e.what());
    }
}

void checkQuantity(double q) {
    if (!(q > 0)) refuse("Miktar sıfırdan büyük olmalı");
    if (q > kMaxQuantity) refuse("Miktar çok büyük (en fazla 100000)");
}
void checkPrice(double p) {
    if (p < 0) refuse("Fiyat negatif olamaz");
    if (p > kMaxPrice) refuse("Fiyat çok büyük");
}
void checkVat(double v) {
    if (v < 0 || v > 100) refuse("KDV oranı 0 ile 100 arasında olmalı");
}
void checkRate(double r) {
    if (r < -100 || r > 100) refuse("İndirim oranı -100 ile 100 arasında olmalı");
}

Table makeTable(std::initializer_list<Col> cols) {
    Table t;
    for (auto& c : cols) t.columns.push_back({c.name, c.type, c.type == kText ? (c.size ? c.size : 100) : 0});
    return t;
}

std::string timeOfDay(double days) {
    double frac = days - std::floor(days);
    int minutes = static_cast<int>(std::lround(frac * 24 * 60)) % (24 * 60);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

const char* const kInvalidSession = "Oturum geçersiz, lütfen yeniden giriş yapınız";

bool isStaff(const User& u) { return u.type == 1 || u.type == 2; }
int repFilter(const User& u) { return u.type == 1 ? u.repId : 0; }

bool mayActFor(const User& u, const Customer& c) {
    if (u.type == 2) return true;
    if (u.type == 1) return u.repId > 0 && c.repId == u.repId;
    return u.carino > 0 && u.carino == c.carino;
}

Customer customerFor(Storage& db, const Caller& who, int carino) {
    if (carino <= 0) refuse("Cari seçilmedi");
    auto c = db.customer(carino);
    if (!c) refuse("Cari bulunamadı: " + std::to_string(carino));
    if (!mayActFor(who.user, *c)) refuse("Bu cari için yetkiniz yok: " + std::to_string(carino));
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
    if (!isStaff(who.user)) refuse("Bu işlem yalnız satış personeli içindir");
}

}  // namespace server::methods
