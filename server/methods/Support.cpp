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

bool isStaff(const User& u) { return u.type == 1 || u.type == 2; }
int repFilter(const User& u) { return u.type == 1 ? u.repId : 0; }

Customer customerOf(Storage& db, int carino) {
    if (carino <= 0) refuse("Cari seçilmedi");
    auto c = db.customer(carino);
    if (!c) refuse("Cari bulunamadı: " + std::to_string(carino));
    return *c;
}

User userOf(Storage& db, const TSonucBilgisi& s) {
    if (auto u = db.user(s.Sirano())) return *u;
    User u;
    u.id = 0;
    u.type = s.MusteriTipi();
    u.carino = s.CARINO();
    return u;
}

User activeUser(Storage& db, const TSonucBilgisi& s) {
    auto u = db.user(s.Sirano());
    if (!u || u->active != 1 || u->password != s.SIFRE() || u->name != s.ADI())
        refuse("Oturum geçersiz, lütfen yeniden giriş yapınız");
    return *u;
}

void checkActsFor(const User& u, int carino) {
    if (u.id > 0 && !isStaff(u) && u.carino != carino) refuse("Bu cari için yetkiniz yok");
}

User staffOnly(Storage& db, const TSonucBilgisi& s) {
    User u = activeUser(db, s);
    if (!isStaff(u)) refuse("Bu işlem yalnız satış personeli içindir");
    return u;
}

}  // namespace server::methods
