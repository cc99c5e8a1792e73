#pragma once
// The web side on its own port: product pictures, the access-request form, the card payment
// page with the payment provider's confirmation, the installer download and the caller's IP
// address as plain text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/CardPayments.h"
#include "server/Storage.h"
#include "server/WebFront.h"

namespace httplib {
class Server;
}

namespace server {

// Escapes & < > " ' for HTML text and attribute values.
std::string htmlEscape(const std::string& s);

// HTTPS on the web port with this PEM certificate chain and key; with a redirect port (0: any
// free one) plain HTTP there answers every request with a redirect to the HTTPS address.
struct WebTls {
    std::string certFile, keyFile;
    int redirectPort = -1;  // -1: none
};

class WebSite {
public:
    WebSite(Storage& storage, std::string installerPath, bool logRequests = true);
    ~WebSite();

    // How the card payment page takes payments (not available until set); before start().
    void setCardPayments(CardPaymentOptions o) { payments_ = std::move(o); }

    // Binds and serves on a thread of its own; false when a port cannot be bound. Throws when the
    // certificate or key cannot be used.
    bool start(const std::string& host, std::uint16_t port, const std::optional<WebTls>& tls = std::nullopt);
    void stop();
    std::uint16_t port() const { return port_; }
    std::uint16_t redirectPort() const { return redirect_ ? redirect_->port() : 0; }

private:
    void routes();

    Storage& db_;
    std::string installer_;
    bool log_;
    CardPaymentOptions payments_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::unique_ptr<WebFront> front_;  // reads requests within bounds and hands them to http_
    std::unique_ptr<WebFront> redirect_;  // plain HTTP that only redirects to front_
    std::string dir_;                  // private folder of http_'s local socket
    std::uint16_t port_ = 0;
};

}  // namespace server
