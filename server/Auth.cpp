#include "server/Auth.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "server/LogText.h"

namespace server {

namespace {

void initSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

// A hash of a random password, made as the stored ones are: what a refusal without a stored
// hash of its own checks against.
const std::string& refusalHash() {
    static const std::string hash = [] {
        initSodium();
        unsigned char pw[16];
        randombytes_buf(pw, sizeof pw);
        return hashPassword(std::string(reinterpret_cast<const char*>(pw), sizeof pw));
    }();
    return hash;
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
    refusalHash();  // made now, so that the first refusal takes no longer than the others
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
    // The failure that reaches the free ones starts the wait: the next attempt is not checked.
    if (f.count >= options_.freeFailures) {
        int doublings = std::min(f.count - options_.freeFailures, 16);
        auto wait = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), options_.maxBackoff);
        f.blockedUntil = now + wait;
    }
}

void Authenticator::refused(const wire::Credentials& c, const std::string& address, const char* why) {
    if (!options_.log) return;
    // The password never goes to the log; what the peer sent is escaped.
    std::string line = "auth refused user=" + logText(c.user, 64) + " computer=" + logText(c.computerId, 64) +
                       " from=" + (address.empty() ? "?" : logText(address, 64)) + ": " + why + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool Authenticator::checkHash(const std::string& stored, const std::string& password) const {
    return options_.checkHash ? options_.checkHash(stored, password) : verifyPassword(stored, password);
}

int Authenticator::verify(const wire::Credentials& c, const std::string& address, User* read) {
    if (c.user.empty() && c.password.empty()) return 0;  // nobody claimed to be anybody
    // Failures count per user name from one address, and per address: a success clears only its
    // own address's counts, so the owner's logins elsewhere never reset an attacker's.
    const std::string userKey = "u:" + std::to_string(address.size()) + ":" + address + c.user;
    const std::string addressKey = "a:" + address;
    const Clock::time_point now = now_();
    bool addressBackingOff = false;
    {
        std::lock_guard lock(mutex_);
        if (backingOff(userKey, now)) {
            // Not even a remembered verification: nothing sent for this user from here is checked.
            refused(c, address, "too many failed attempts for this user from this address, backing off");
            return 0;
        }
        addressBackingOff = !address.empty() && backingOff(addressKey, now);
    }
    Storage::UserAtComputer found;
    // No stored name or computer ID holds a NUL (and some stores cannot even look one up).
    const bool lookable = c.user.find('\0') == std::string::npos && c.computerId.find('\0') == std::string::npos;
    if (!c.user.empty() && lookable) found = db_.userAtComputer(c.user, c.computerId);
    const std::optional<User>& u = found.user;
    const int computerOwner = c.computerId.empty() ? 0 : found.computerOwner;
    const bool bound = u && computerOwner == u->id;
    bool ok = false;
    std::string rememberKey;
    if (bound) {
        rememberKey = std::to_string(u->id) + ":" + digest(c);
        std::lock_guard lock(mutex_);
        auto it = remembered_.find(rememberKey);
        ok = it != remembered_.end() && it->second.stored == u->password && now < it->second.until;
    }
    if (!ok && addressBackingOff) {
        // Clients of this address verified a moment ago go on; new verifications wait. The attempt
        // still counts against the user from this address.
        std::lock_guard lock(mutex_);
        failed(userKey, now);
        refused(c, address, "too many failed attempts from this address, backing off");
        return 0;
    }
    const char* why = "wrong password";
    if (!ok && bound) {
        ok = checkHash(u->password, c.password);
        if (ok) {
            std::lock_guard lock(mutex_);
            if (remembered_.size() >= options_.rememberAtMost) {
                for (auto it = remembered_.begin(); it != remembered_.end();)
                    it = it->second.until <= now ? remembered_.erase(it) : std::next(it);
                if (remembered_.size() >= options_.rememberAtMost) remembered_.erase(remembered_.begin());
            }
            remembered_[rememberKey] = Remembered{u->password, now + options_.rememberFor};
        }
    } else if (!ok) {
        // As long as a wrong password takes: the answer's time must not tell which users and
        // computers exist.
        checkHash(refusalHash(), c.password);
        why = u ? "computer not registered to this user" : "unknown user";
    }
    std::lock_guard lock(mutex_);
    if (ok) {
        failures_.erase(userKey);
        failures_.erase(addressKey);
        if (read) *read = *u;
        return u->id;
    }
    failed(userKey, now);
    if (!address.empty()) failed(addressKey, now);
    refused(c, address, why);
    return 0;
}

}  // namespace server
