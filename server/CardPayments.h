#pragma once
// Card payments through the payment provider. The payment page starts a pending payment under a
// fresh reference and sends the customer with a signed request to the provider's page; a
// collection is recorded only when the provider confirms that reference with a callback signed
// with the secret both share (HMAC-SHA256, checked in constant time): once per reference, for the
// pending payment's amount, before it expires. docs/server.md, "Card payments", has the formats.

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "server/Storage.h"

namespace server {

struct CardPaymentOptions {
    enum class Mode {
        Unavailable,  // the page says card payment is not available
        Demo,         // --demo without a provider: the page takes a card number itself
        Provider,     // the provider takes the card; its signed callback records the collection
    };
    Mode mode = Mode::Unavailable;
    std::string secret;       // shared with the provider
    std::string providerUrl;  // the provider's payment page, where the customer is sent
    std::chrono::minutes expiry{30};
};

// HMAC-SHA256 of `bytes` under `key`, as 64 lower-case hexadecimal digits.
std::string hmacSha256Hex(std::string_view key, std::string_view bytes);

// An amount in the form both sides sign: whole lira, a point, two digits ("1250.00").
std::string amountText(double amount);

// What the page sends to the provider (the fields of the form that takes the customer there).
struct PaymentRequest {
    std::string reference, amount, currency = "TRY", signature;
};
// The bytes a request's signature covers.
std::string requestSignedText(const PaymentRequest& r);

// What the provider's callback carries.
struct PaymentCallback {
    std::string reference, amount, result, authCode, card, holder, signature;
};
// The bytes a callback's signature covers.
std::string callbackSignedText(const PaymentCallback& c);

// Starts a payment of `amount` for the customer: the pending payment with a new reference, and
// the signed request for the provider.
PaymentRequest startPayment(Storage& db, const CardPaymentOptions& o, int carino, double amount);

struct CallbackAnswer {
    int status = 200;
    std::string body;
};
// Checks one callback (its form fields, each at most once) and settles its pending payment when
// it is the first valid confirmation of the reference. Every outcome is logged.
CallbackAnswer handlePaymentCallback(Storage& db, const CardPaymentOptions& o,
                                     const std::multimap<std::string, std::string>& fields);

}  // namespace server
