/*
 * Card payment flow: startPayment stores a pending payment under a random reference and signs the
 * request fields with the shared secret. handlePaymentCallback checks a provider callback in a
 * fixed order: each field present at most once, signature, field shapes, known reference. It then
 * settles the pending payment once, as late, mismatch, declined or paid. Only a paid outcome hands
 * Storage a CardPayment to record. Amounts move as text in the "whole.two digits" form, and both
 * sides compare them in whole cents so that no double rounding decides a match.
 */
#include "server/CardPayments.h"

#include <sodium.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "server/LogText.h"
#include "server/Rules.h"
#include "wire/Codec.h"

namespace server {

namespace {

// An empty string passes, since find_first_not_of finds nothing; this is what lets the optional
// authCode and card fields be empty in wellFormed.
bool allOf(std::string_view s, const char* allowed) { return s.find_first_not_of(allowed) == std::string_view::npos; }

// Whole cents of an amount in the signed form; -1 when it is not in that form.
long long centsOf(std::string_view text) {
    const std::size_t point = text.find('.');
    // At most ten digits before the point and exactly two after. "1250.00" has point 4 and size 7
    // and gives 125000; "5.5", ".50" and "12.345" give -1. The cap keeps the digit loop far from
    // overflowing a long long.
    if (point == std::string_view::npos || point == 0 || point > 10 || text.size() != point + 3) return -1;
    if (!allOf(text.substr(0, point), "0123456789") || !allOf(text.substr(point + 1), "0123456789")) return -1;
    long long cents = 0;
    for (char c : text)
        if (c != '.') cents = cents * 10 + (c - '0');
    return cents;
}

// Rounds to the nearest cent, so a stored 19.99 gives 1999 even when its binary value lies just
// below that.
long long centsOf(double amount) { return std::llround(amount * 100); }

// Runs after the signature check. The reference must look like what startPayment makes (32
// lower-case hex digits), the amount must be in the signed form, the result must be one of the two
// known words, and the optional fields are length-capped and drawn from fixed character sets. The
// holder name only has to be printable UTF-8.
bool wellFormed(const PaymentCallback& c) {
    const auto printable = [](std::string_view s) {
        for (unsigned char ch : s)
            if (ch < 0x20 || ch == 0x7F) return false;
        return wire::isValidUtf8(s);
    };
    return c.reference.size() == 32 && allOf(c.reference, "0123456789abcdef") && centsOf(c.amount) >= 0 &&
           (c.result == "basarili" || c.result == "basarisiz") && c.authCode.size() <= 32 &&
           allOf(c.authCode, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") && c.card.size() <= 32 &&
           allOf(c.card, "0123456789* ") && c.holder.size() <= 64 && printable(c.holder);
}

// The signature as sent (hexadecimal, either case) against the one `signedText` should have, in
// time that does not depend on where they differ.
bool signatureMatches(std::string_view key, const std::string& signedText, const std::string& sent) {
    unsigned char expected[crypto_auth_hmacsha256_BYTES], got[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size());
    crypto_auth_hmacsha256_final(&st, expected);
    std::size_t len = 0;
    // Exactly 64 digits are needed. Without ignore characters sodium_hex2bin stops at the first
    // non-hex digit, so a decoded length short of 32 bytes marks a bad digit.
    if (sent.size() != 2 * sizeof got ||
        sodium_hex2bin(got, sizeof got, sent.data(), sent.size(), nullptr, &len, nullptr) != 0 || len != sizeof got)
        return false;
    return sodium_memcmp(expected, got, sizeof got) == 0;
}

// Every field goes through logText with a cap, so a hostile callback can neither flood nor split
// the log line.
void logOutcome(const PaymentCallback& c, const char* outcome) {
    std::string line = "payment callback ref=" + logText(c.reference, 64) + " amount=" + logText(c.amount, 32) +
                       " result=" + logText(c.result, 32) + ": " + outcome + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

// sodium_bin2hex writes lower-case digits plus a terminating NUL, hence the buffer of twice the
// MAC size plus one.
std::string hmacSha256Hex(std::string_view key, std::string_view bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    crypto_auth_hmacsha256_final(&st, mac);
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

std::string amountText(double amount) {
    const long long cents = centsOf(amount);
    char buf[32];
    // 1250 gives cents 125000 and prints "1250.00"; 0.5 gives 50 and prints "0.50".
    std::snprintf(buf, sizeof buf, "%lld.%02lld", cents / 100, cents % 100);
    return buf;
}

// The fields are joined by newlines under a fixed leading tag, so the request text cannot be
// mistaken for callbackSignedText.
std::string requestSignedText(const PaymentRequest& r) {
    return "odeme-istegi\n" + r.reference + "\n" + r.amount + "\n" + r.currency;
}

std::string callbackSignedText(const PaymentCallback& c) {
    return "odeme-sonuc\n" + c.reference + "\n" + c.amount + "\n" + c.result + "\n" + c.authCode + "\n" + c.card +
           "\n" + c.holder;
}

// The reference comes from 16 random bytes written as 32 lower-case hex digits, the exact shape
// wellFormed later demands of a callback. The amount is rounded before it is stored, so the signed
// text and the cents compared at settlement come from the same value.
PaymentRequest startPayment(Storage& db, const CardPaymentOptions& o, int carino, double amount) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    char hex[2 * sizeof random + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    Storage::PendingPayment p;
    p.reference = hex;
    p.carino = carino;
    p.amount = round2(amount);
    p.created = nowAsDays();
    // Creation time is in days, so the expiry in minutes is divided by 1440: the default 30
    // minutes adds about 0.0208.
    p.expires = p.created + static_cast<double>(o.expiry.count()) / (24.0 * 60.0);
    db.createPendingPayment(p);
    PaymentRequest r;
    r.reference = p.reference;
    r.amount = amountText(p.amount);
    r.signature = hmacSha256Hex(o.secret, requestSignedText(r));
    return r;
}

CallbackAnswer handlePaymentCallback(Storage& db, const CardPaymentOptions& o,
                                     const std::multimap<std::string, std::string>& fields) {
    if (o.mode != CardPaymentOptions::Mode::Provider) return {503, "KART ODEMESI KAPALI"};
    PaymentCallback c;
    bool complete = true;
    const auto take = [&](const char* name, std::string& out, bool required) {
        const auto n = fields.count(name);
        if (n > 1 || (required && n == 0)) complete = false;  // a field twice could be read two ways
        if (n == 1) out = fields.find(name)->second;
    };
    take("referans", c.reference, true);
    take("tutar", c.amount, true);
    take("sonuc", c.result, true);
    take("onay", c.authCode, false);
    take("kart", c.card, false);
    take("isim", c.holder, false);
    take("imza", c.signature, true);
    if (!complete) {
        logOutcome(c, "refused, fields missing or repeated");
        return {400, "HATALI ISTEK"};
    }
    // The signature is checked before the shape of any field, so unsigned input is refused as a
    // bad signature whatever it contains.
    if (!signatureMatches(o.secret, callbackSignedText(c), c.signature)) {
        logOutcome(c, "refused, bad signature");
        return {403, "IMZA GECERSIZ"};
    }
    if (!wellFormed(c)) {
        logOutcome(c, "refused, malformed fields");
        return {400, "HATALI ISTEK"};
    }
    auto p = db.pendingPayment(c.reference);
    if (!p) {
        logOutcome(c, "refused, unknown reference");
        return {404, "REFERANS BILINMIYOR"};
    }
    if (p->state == "pending") {
        Storage::PendingPayment outcome = *p;
        outcome.settled = nowAsDays();
        outcome.reportedAmount = c.amount;
        outcome.reportedResult = c.result;
        CallbackAnswer answer{200, "OK"};
        const char* logged = "declined";
        CardPayment pay;
        bool collect = false;
        // Expiry is judged first: a confirmation after the deadline is recorded as late even when
        // its amount also differs.
        if (outcome.settled >= p->expires) {
            // The customer left long ago and was told nothing was paid; the operator settles it.
            outcome.state = "late";
            answer = {410, "SURE DOLDU"};
            logged = "refused, late (recorded; nothing collected)";
        } else if (centsOf(c.amount) != centsOf(p->amount)) {
            outcome.state = "mismatch";
            answer = {409, "TUTAR UYUSMUYOR"};
            logged = "refused, amount differs from the pending payment's (recorded; nothing collected)";
        } else if (c.result == "basarisiz") {
            outcome.state = "declined";
        } else {
            outcome.state = "paid";
            logged = "paid, collection recorded";
            collect = true;
            pay.carino = p->carino;
            pay.date = outcome.settled;
            pay.amount = p->amount;
            pay.holder = c.holder;
            pay.cardMasked = c.card;
            pay.authCode = c.authCode;
            pay.bank = "Sanal Pos";
        }
        // A collection is handed over only for a paid outcome. A false return means the row was no
        // longer pending, so the code reads it again and drops into the replay branch below.
        if (db.settlePendingPayment(outcome, collect ? &pay : nullptr)) {
            logOutcome(c, logged);
            return answer;
        }
        p = db.pendingPayment(c.reference);  // another confirmation settled it a moment ago
        if (!p) return {404, "REFERANS BILINMIYOR"};
    }
    // Settled before: a replay changes nothing. The same confirmation again is acknowledged, so a
    // provider that repeats until it hears OK stops; anything else is a conflict.
    const bool same = (p->state == "paid" || p->state == "declined") && p->reportedResult == c.result &&
                      p->reportedAmount == c.amount;
    logOutcome(c, same ? "repeated, nothing changed" : "refused, reference already settled");
    return same ? CallbackAnswer{200, "OK"} : CallbackAnswer{409, "ZATEN SONUCLANDI"};
}

}  // namespace server
