#include "server/Auth.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace server {

namespace {

void initSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string hashPassword(const std::string& password) {
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hash: out of memory");
    return out;
}

bool isPasswordHash(const std::string& stored) { return stored.rfind("$argon2", 0) == 0; }

bool verifyPassword(const std::string& stored, const std::string& password) {
    initSodium();
    if (!isPasswordHash(stored) || stored.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

int hashClearPasswords(Storage& db) {
    int n = 0;
    for (const User& u : db.users()) {
        if (isPasswordHash(u.password)) continue;
        db.setUserPassword(u.id, hashPassword(u.password));
        ++n;
    }
    return n;
}

Authenticator::Authenticator(Storage& db, AuthOptions options)
    : db_(db), options_(options), now_([] { return Clock::now(); }) {
    initSodium();
    randombytes_buf(key_, sizeof key_);
}

void Authenticator::setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

std::string Authenticator::digest(const wire::Credentials& c) const {
    // Keyed with a per-process random key: the memory holds no clear or cheaply guessed form.
    unsigned char out[32];
    crypto_generichash_state st;
    crypto_generichash_init(&st, key_, sizeof key_, sizeof out);
    const std::uint32_t n = static_cast<std::uint32_t>(c.computerId.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(&n), sizeof n);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(c.computerId.data()), c.computerId.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(c.password.data()), c.password.size());
    crypto_generichash_final(&st, out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

bool Authenticator::backingOff(const std::string& key, Clock::time_point now) {
    auto it = failures_.find(key);
    return it != failures_.end() && now < it->second.blockedUntil;
}

void Authenticator::failed(const std::string& key, Clock::time_point now) {
    if (failures_.size() >= 100000) {
        // Forget entries that stopped failing long ago; keeps the table bounded under a flood.
        for (auto it = failures_.begin(); it != failures_.end();)
            it = now - it->second.last > options_.maxBackoff * 2 ? failures_.erase(it) : std::next(it);
        if (failures_.size() >= 100000) failures_.erase(failures_.begin());
    }
    Failures& f = failures_[key];
    if (now - f.last > options_.maxBackoff * 2) f.count = 0;  // a fresh start after a long quiet time
    f.last = now;
    ++f.count;
    if (f.count > options_.freeFailures) {
        int doublings = std::min(f.count - options_.freeFailures - 1, 16);
        auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), options_.maxBackoff);
        f.blockedUntil = now + wait;
    }
}

void Authenticator::refused(const wire::Credentials& c, const std::string& address, const char* why) {
    if (!options_.log) return;
    // The password never goes to the log.
    std::string line = "auth refused user=" + c.user.substr(0, 64) + " computer=" + c.computerId.substr(0, 64) +
                       " from=" + (address.empty() ? "?" : address) + ": " + why + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int Authenticator::verify(const wire::Credentials& c, const std::string& address, User* read) {
    if (c.user.empty() && c.password.empty()) return 0;  // nobody claimed to be anybody
    const std::string computerKey = "c:" + c.computerId, addressKey = "a:" + address;
    const Clock::time_point now = now_();
    bool addressBackingOff = false;
    {
        std::lock_guard lock(mutex_);
        if (backingOff(computerKey, now)) {
            refused(c, address, "too many failed attempts from this computer, backing off");
            return 0;
        }
        addressBackingOff = !address.empty() && backingOff(addressKey, now);
    }
    Storage::UserAtComputer found;
    if (!c.user.empty()) found = db_.userAtComputer(c.user, c.computerId);
    const std::optional<User>& u = found.user;
    const int computerOwner = c.computerId.empty() ? 0 : found.computerOwner;
    bool ok = false;
    const char* why = "unknown user";
    if (u && computerOwner != u->id) {
        why = "computer not registered to this user";
    } else if (u) {
        const std::string d = digest(c);
        const std::string key = std::to_string(u->id) + ":" + d;
        {
            std::lock_guard lock(mutex_);
            auto it = remembered_.find(key);
            ok = it != remembered_.end() && it->second.stored == u->password && now < it->second.until;
        }
        if (!ok && addressBackingOff) {
            // Clients of this address verified a moment ago go on; new verifications wait.
            refused(c, address, "too many failed attempts from this address, backing off");
            return 0;
        }
        if (!ok) {
            ok = verifyPassword(u->password, c.password);
            why = "wrong password";
            if (ok) {
                std::lock_guard lock(mutex_);
                if (remembered_.size() >= options_.rememberAtMost) {
                    for (auto it = remembered_.begin(); it != remembered_.end();)
                        it = it->second.until <= now ? remembered_.erase(it) : std::next(it);
                    if (remembered_.size() >= options_.rememberAtMost) remembered_.erase(remembered_.begin());
                }
                remembered_[key] = Remembered{u->password, now + options_.rememberFor};
            }
        }
    }
    std::lock_guard lock(mutex_);
    if (ok) {
        failures_.erase(computerKey);
        if (read) *read = *u;
        return u->id;
    }
    failed(computerKey, now);
    if (!address.empty()) failed(addressKey, now);
    refused(c, address, why);
    return 0;
}

}  // namespace server
