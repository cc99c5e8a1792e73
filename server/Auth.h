#pragma once
// Who is calling: password hashing (Argon2id), verification of the credentials a connection's
// handshake carries, a bounded memory of recent successful verifications, and back-off for
// failed attempts per user name and address, and per address.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/Storage.h"
#include "wire/Value.h"

namespace server {

// An Argon2id hash string ("$argon2id$..."); throws std::runtime_error when out of memory.
std::string hashPassword(const std::string& password);
// True when the stored text is a hash this server wrote (not a clear-text password).
bool isPasswordHash(const std::string& stored);
bool verifyPassword(const std::string& stored, const std::string& password);
// Replaces every clear-text password in the database by its hash; returns how many.
int hashClearPasswords(Storage& db);

struct AuthOptions {
    std::chrono::seconds rememberFor{600};  // how long a successful verification is remembered
    std::size_t rememberAtMost = 10000;     // remembered verifications at most
    int freeFailures = 5;                   // failures before the back-off starts
    std::chrono::seconds maxBackoff{300};   // longest wait after repeated failures
    bool log = true;                        // a line on stderr for every refusal
    // The password hash check (`verifyPassword`); tests count the checks through it.
    std::function<bool(const std::string& stored, const std::string& password)> checkHash;
};

class Authenticator {
public:
    using Clock = std::chrono::steady_clock;

    Authenticator(Storage& db, AuthOptions options = {});

    // The user id when the user exists, the password verifies and the computer ID is bound to
    // that user; 0 otherwise (also while this user name from this address, or the address, is
    // backing off). Every refusal that is not a back-off costs one password hash check, whether
    // or not the user and the computer exist, so its time tells nothing about them.
    // Inactive users are verified too: what they may do is decided per method.
    int verify(const wire::Credentials& c, const std::string& address) { return verify(c, address, nullptr); }
    // The same; on success `read` (when given) receives the user row the verification read.
    int verify(const wire::Credentials& c, const std::string& address, User* read);

    // For tests: a clock that can be moved.
    void setClock(std::function<Clock::time_point()> now);

private:
    struct Remembered {
        std::string stored;  // the stored hash the password was verified against
        Clock::time_point until;
    };
    struct Failures {
        int count = 0;
        Clock::time_point blockedUntil{};
        Clock::time_point last{};
    };

    std::string digest(const wire::Credentials& c) const;
    bool backingOff(const std::string& key, Clock::time_point now);
    void failed(const std::string& key, Clock::time_point now);
    void refused(const wire::Credentials& c, const std::string& address, const char* why);
    bool checkHash(const std::string& stored, const std::string& password) const;

    Storage& db_;
    AuthOptions options_;
    std::function<Clock::time_point()> now_;
    unsigned char key_[32];
    std::mutex mutex_;
    // By user id and keyed digest of computer ID and password.
    std::unordered_map<std::string, Remembered> remembered_;
    // By user name and address ("u:") and by address ("a:").
    std::unordered_map<std::string, Failures> failures_;
};

}  // namespace server
