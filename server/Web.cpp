/*
 * Serves the plain web pages that sit beside the main protocol: the home page, the caller's
 * address, product pictures, the access request form, the card payment pages, the payment
 * provider's confirmation and return page, and the installer downloads. start binds the HTTP
 * library to a Unix socket in a fresh temporary folder and runs it on its own thread. It then
 * starts a WebFront on the public host and port, optionally with TLS and a second front that
 * redirects to HTTPS, and the fronts forward requests to that socket. stop takes these down in
 * reverse order and removes the folder. Handlers read and write only through the Storage reference
 * db_, and request text placed into an HTML page goes through htmlEscape.
 */
#include "server/Web.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "server/CardPayments.h"
#include "server/Documents.h"
#include "server/LogText.h"
#include "server/Rules.h"
#include "server/Storage.h"

namespace server {

// Escapes the five HTML-special characters, so the text can go into element content and into
// quoted attribute values. All other bytes, including UTF-8, pass through unchanged. For example,
// a<"b" becomes a&lt;&quot;b&quot;.
std::string htmlEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

const char* kStyle =
    "<style>body{font-family:Tahoma,Arial,sans-serif;background:#f3f4f6;margin:0}"
    ".box{max-width:640px;margin:24px auto;background:#fff;padding:24px;border-radius:6px;"
    "box-shadow:0 1px 4px rgba(0,0,0,.15)}h1{color:#354051;font-size:22px}"
    "label{display:block;margin-top:10px;font-weight:bold}input,textarea{width:100%;padding:6px;"
    "box-sizing:border-box}button{margin-top:16px;padding:10px 24px;background:#b3121c;color:#fff;"
    "border:0;border-radius:4px;font-weight:bold}.err{color:#b3121c}.row{margin:6px 0}</style>";

// Only the title is escaped here. The body is inserted as it is, so callers escape the parts of
// the body that come from the request.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
           "</title>" + kStyle + "</head><body><div class=\"box\">" + body + "</div></body></html>";
}

// An absent parameter and an empty one both read as "", so the handlers treat them alike.
std::string param(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// The label, name and type are inserted raw and only the value is escaped, so callers pass
// literals for the first three.
std::string field(const char* label, const char* name, const std::string& value = {}, const char* type = "text") {
    return std::string("<label for=\"") + name + "\">" + label + "</label><input type=\"" + type + "\" id=\"" + name +
           "\" name=\"" + name + "\" value=\"" + htmlEscape(value) + "\">";
}

// Runs the Luhn check from the rightmost digit, doubling every second digit and subtracting 9 when
// the result passes 9. For 79927398713 the sum is 70, so the number is valid. The input must be
// digits only. An empty string sums to 0 and passes, so the caller checks the length.
bool luhnValid(const std::string& digits) {
    int sum = 0;
    bool dbl = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (dbl) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
        dbl = !dbl;
    }
    return sum % 10 == 0;
}

// The shared 503 page, used by both payment handlers when the mode is Unavailable.
void cardPaymentUnavailable(httplib::Response& res) {
    res.status = 503;
    res.set_content(page("Ödeme", "<h1>Kredi Kartı ile Ödeme</h1><p class=\"err\">Kredi kartı ile ödeme şu anda "
                                  "kullanılamıyor. Lütfen temsilcinizle görüşünüz.</p>"),
                    "text/html; charset=utf-8");
}

}  // namespace

// The routes are registered in the constructor, so the server is fully configured before start
// binds it.
WebSite::WebSite(Storage& storage, std::string installerPath, bool logRequests)
    : db_(storage), installer_(std::move(installerPath)), log_(logRequests), http_(std::make_unique<httplib::Server>()) {
    routes();
}

WebSite::~WebSite() { stop(); }

bool WebSite::start(const std::string& host, std::uint16_t port, const std::optional<WebTls>& tls) {
    // The library listens only on a local socket in a private folder; the bounded front alone
    // faces the network.
    char tmpl[] = "/tmp/korvel-web-XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder with owner-only permissions.
    if (!::mkdtemp(tmpl)) return false;
    dir_ = tmpl;
    std::string sock = dir_ + "/http.sock";
    // With AF_UNIX, the host argument of bind_to_port is the socket path.
    http_->set_address_family(AF_UNIX);
    if (!http_->bind_to_port(sock.c_str(), 80)) {
        stop();
        return false;
    }
    // The listener thread starts before the front exists, so the front can reach the socket as
    // soon as it starts.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    front_ = std::make_unique<WebFront>(sock);
    // If useTls throws, stop joins the thread and removes the folder before the exception leaves.
    try {
        if (tls) front_->useTls(tls->certFile, tls->keyFile);
    } catch (...) {
        stop();
        throw;
    }
    if (!front_->start(host, port)) {
        stop();
        return false;
    }
    port_ = front_->port();
    // A negative redirectPort means no redirect front. The redirect front sends clients to port_,
    // the port the TLS front reports.
    if (tls && tls->redirectPort >= 0) {
        redirect_ = std::make_unique<WebFront>(sock);
        redirect_->redirectToHttps(port_);
        if (!redirect_->start(host, static_cast<std::uint16_t>(tls->redirectPort))) {
            stop();
            return false;
        }
    }
    return true;
}

// The fronts stop first, so no new requests reach the socket. Then the library stops, its thread
// is joined, and the folder with the socket is removed.
void WebSite::stop() {
    if (redirect_) redirect_->stop();
    if (front_) front_->stop();
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    if (!dir_.empty()) {
        // The error_code overload keeps a failed removal from throwing. dir_ is cleared, so a
        // later call, such as the destructor's, does not remove the folder again.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
}

void WebSite::routes() {
    auto& h = *http_;
    // Each request is bounded to ten seconds of reading, ten seconds of writing and a 64 KiB body.
    h.set_read_timeout(10, 0);
    h.set_write_timeout(10, 0);
    h.set_payload_max_length(64 * 1024);
    if (log_)
        h.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Method and path are the caller's: escaped, so that they cannot forge a line.
            std::cerr << "web " + logText(req.method, 16) + ' ' + logText(req.path) + ' ' +
                             std::to_string(res.status) + '\n';
        });

    h.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("Korvel Otomotiv", "<h1>Korvel Otomotiv B2B</h1><p>Bayi sipariş sistemi sunucusu.</p>"),
                        "text/html; charset=utf-8");
    });

    // When X-Forwarded-For is present, the text before its first comma is used. Otherwise the peer
    // address the library reports is used.
    h.Get("/ip", [](const httplib::Request& req, httplib::Response& res) {
        std::string ip = req.remote_addr;
        if (req.has_header("X-Forwarded-For")) {
            ip = req.get_header_value("X-Forwarded-For");
            ip = ip.substr(0, ip.find(','));
        }
        res.set_content(ip, "text/plain; charset=utf-8");
    });

    // The id must be a whole decimal number from 1 to 2147483646. Values such as "", "0" or "12a"
    // get a 404 without a store lookup.
    auto picture = [this](const httplib::Request& req, httplib::Response& res) {
        std::string id = param(req, "id");
        char* end = nullptr;
        long n = std::strtol(id.c_str(), &end, 10);
        std::optional<Picture> p;
        if (!id.empty() && end && *end == '\0' && n > 0 && n < 2147483647L) p = db_.picture(static_cast<int>(n));
        if (!p) {
            res.status = 404;
            res.set_content("Resim yok", "text/plain; charset=utf-8");
            return;
        }
        // The content type is the stored mime text of the picture.
        res.set_content(p->bytes, p->mime.c_str());
    };
    // The handler is registered for both spellings of the path.
    h.Get("/resimgoster.ashx", picture);
    h.Get("/ResimGoster.ashx", picture);

    // The form is prefilled from the query's id, carino and kullanici. id and carino travel back
    // as hidden fields.
    h.Get("/formmailgonder.aspx", [](const httplib::Request& req, httplib::Response& res) {
        std::string id = param(req, "id");
        std::string body =
            "<h1>Korvel Otomotiv B2B İstek Formu</h1>"
            "<p>Bu bilgisayar sistemimizde kayıtlı değil. Erişim için aşağıdaki formu doldurun; "
            "temsilcimiz sizinle iletişime geçecektir.</p>"
            "<form method=\"post\" action=\"formmailgonder.aspx\">"
            "<input type=\"hidden\" name=\"id\" value=\"" + htmlEscape(id) + "\">"
            "<input type=\"hidden\" name=\"carino\" value=\"" + htmlEscape(param(req, "carino")) + "\">"
            "<div class=\"row\">Bilgisayar ID: <b>" + htmlEscape(id) + "</b></div>" +
            field("Firma Adı", "firma") + field("Yetkili", "yetkili") + field("Telefon", "telefon") +
            field("E-posta", "mail", {}, "email") + field("Şehir", "sehir") +
            field("Kullanıcı Adı", "kullanici", param(req, "kullanici")) +
            "<label for=\"not\">Not</label><textarea id=\"not\" name=\"not\" rows=\"4\"></textarea>"
            "<button type=\"submit\">Gönder</button></form>";
        res.set_content(page("İstek Formu", body), "text/html; charset=utf-8");
    });

    h.Post("/formmailgonder.aspx", [this](const httplib::Request& req, httplib::Response& res) {
        std::string id = param(req, "id"), firm = param(req, "firma"), phone = param(req, "telefon");
        std::string missing;
        // id, firma and telefon are required, checked in that order, and the 400 page names only
        // the first one missing.
        if (id.empty()) missing = "Bilgisayar ID";
        else if (firm.empty()) missing = "Firma Adı";
        else if (phone.empty()) missing = "Telefon";
        if (!missing.empty()) {
            res.status = 400;
            res.set_content(page("İstek Formu", "<p class=\"err\">" + htmlEscape(missing) +
                                                    " boş olamaz. Lütfen geri dönüp formu tamamlayın.</p>"),
                            "text/html; charset=utf-8");
            return;
        }
        // The eight fields, empty when absent, are written as JSON in this fixed key order through
        // ordered_json. They are stored in the outbox as an access-request message.
        nlohmann::ordered_json body;
        for (const char* k : {"firma", "yetkili", "telefon", "mail", "sehir", "kullanici", "not", "carino"})
            body[k] = param(req, k);
        OutboxMessage m;
        m.kind = "access-request";
        m.computerId = id;
        m.subject = "Erişim isteği: " + firm;
        m.body = body.dump();
        db_.storeMessage(m);
        res.set_content(page("İstek Formu", "<h1>Teşekkürler</h1><p>İsteğiniz alındı. Bilgisayar ID: <b>" +
                                                htmlEscape(id) + "</b></p>"),
                        "text/html; charset=utf-8");
    });

    h.Get("/odemekart.html", [this](const httplib::Request& req, httplib::Response& res) {
        std::string carino = param(req, "carino"), firm = param(req, "firmasi"), balance = param(req, "bakiye");
        std::string branch = param(req, "sube");
        // In Unavailable mode, neither the customer lookup nor the form happens.
        if (payments_.mode == CardPaymentOptions::Mode::Unavailable) return cardPaymentUnavailable(res);
        std::string customerLine;
        char* end = nullptr;
        long n = std::strtol(carino.c_str(), &end, 10);
        // The customer is looked up only when carino parses completely as 1 to 2147483646. An
        // unknown customer still gets the page, just without the code and name line.
        if (!carino.empty() && end && *end == '\0' && n > 0 && n < 2147483647L)
            if (auto c = db_.customer(static_cast<int>(n))) customerLine = c->code + " " + c->name;
        std::string body =
            "<h1>Kredi Kartı ile Ödeme</h1>"
            "<div class=\"row\">Cari No: <b>" + htmlEscape(carino) + "</b> " + htmlEscape(customerLine) + "</div>"
            "<div class=\"row\">Şube: <b>" + htmlEscape(branch) + "</b></div>"
            "<div class=\"row\">Firma: <b>" + htmlEscape(firm) + "</b></div>"
            "<div class=\"row\">Bakiye: <b>" + htmlEscape(balance) + " TL</b></div>"
            "<form method=\"post\" action=\"odemekart.html\">"
            "<input type=\"hidden\" name=\"carino\" value=\"" + htmlEscape(carino) + "\">" +
            field("Ödenecek Tutar (TL)", "tutar", balance);
        // Only Demo mode asks for card details on this page. Provider mode shows a button that
        // leads to the provider.
        if (payments_.mode == CardPaymentOptions::Mode::Demo)
            body += field("Kart Üzerindeki İsim", "isim") + field("Kart Numarası", "kartno") +
                    field("Son Kullanma (AA/YY)", "skt") + field("CVC", "cvc") + "<button type=\"submit\">Öde</button>";
        else
            body += "<p>Kart bilgileriniz ödeme kuruluşunun güvenli sayfasında alınır.</p>"
                    "<button type=\"submit\">Ödemeye Geç</button>";
        res.set_content(page("Ödeme", body + "</form>"), "text/html; charset=utf-8");
    });

    h.Post("/odemekart.html", [this](const httplib::Request& req, httplib::Response& res) {
        auto fail = [&res](const std::string& text) {
            res.status = 400;
            res.set_content(page("Ödeme", "<p class=\"err\">" + htmlEscape(text) + "</p>"), "text/html; charset=utf-8");
        };
        if (payments_.mode == CardPaymentOptions::Mode::Unavailable) return cardPaymentUnavailable(res);
        std::string typed = param(req, "tutar");
        // A decimal comma becomes a point, so "1250,50" reads as 1250.5. "1.250,50" becomes
        // "1.250.50", strtod stops at the second point, and the amount is rejected.
        for (auto& c : typed)
            if (c == ',') c = '.';
        char* end = nullptr;
        double amount = std::strtod(typed.c_str(), &end);
        long carino = std::strtol(param(req, "carino").c_str(), nullptr, 10);
        // The customer is checked before the amount, so an unknown customer is reported even when
        // the amount is also bad.
        if (carino <= 0 || carino >= 2147483647L || !db_.customer(static_cast<int>(carino))) return fail("Cari bulunamadı.");
        // The whole text must parse to a finite amount from 1 to 10,000,000.
        if (!end || *end != '\0' || !std::isfinite(amount) || amount < 1 || amount > 1e7)
            return fail("Geçerli bir tutar giriniz.");
        if (payments_.mode == CardPaymentOptions::Mode::Provider) {
            // The card goes to the provider, never through here: the customer takes the signed
            // request there, and the provider's confirmation records the collection.
            const PaymentRequest r = startPayment(db_, payments_, static_cast<int>(carino), amount);
            // The reference, amount, currency and signature from startPayment go as hidden fields
            // to providerUrl.
            std::string body =
                "<h1>Ödeme Kuruluşuna Geçiş</h1>"
                "<div class=\"row\">Referans: <b>" + htmlEscape(r.reference) + "</b></div>"
                "<div class=\"row\">Tutar: <b>" + htmlEscape(formatMoneyTr(round2(amount))) + " TL</b></div>"
                "<form method=\"post\" action=\"" + htmlEscape(payments_.providerUrl) + "\">"
                "<input type=\"hidden\" name=\"referans\" value=\"" + htmlEscape(r.reference) + "\">"
                "<input type=\"hidden\" name=\"tutar\" value=\"" + htmlEscape(r.amount) + "\">"
                "<input type=\"hidden\" name=\"para_birimi\" value=\"" + htmlEscape(r.currency) + "\">"
                "<input type=\"hidden\" name=\"imza\" value=\"" + htmlEscape(r.signature) + "\">"
                "<p>Kart bilgilerinizi ödeme kuruluşunun sayfasında giriniz.</p>"
                "<button type=\"submit\">Ödemeye Geç</button></form>";
            res.set_content(page("Ödeme", body), "text/html; charset=utf-8");
            return;
        }
        // Demo: the page takes the card itself and records the collection at once.
        std::string card;
        // Everything but digits is dropped, so "4111 1111 1111 1111" becomes 16 digits.
        for (char c : param(req, "kartno"))
            if (c >= '0' && c <= '9') card += c;
        std::string holder = param(req, "isim");
        if (holder.empty()) return fail("Kart üzerindeki ismi giriniz.");
        // The card number must have 15 or 16 digits and pass the Luhn check.
        if (card.size() < 15 || card.size() > 16 || !luhnValid(card)) return fail("Kart numarası geçersiz.");
        CardPayment p;
        p.carino = static_cast<int>(carino);
        p.date = nowAsDays();
        p.amount = round2(amount);
        p.holder = holder;
        // Only the first four and last four digits are kept, as in "4111 **** **** 1111".
        p.cardMasked = card.substr(0, 4) + " **** **** " + card.substr(card.size() - 4);
        // fmod of a non-negative date falls in [0, 900000), so the code always has six digits,
        // from 100000 to 999999.
        p.authCode = std::to_string(100000 + static_cast<int>(std::fmod(p.date * 1e6, 900000)));
        p.bank = "Korvel Sanal Pos";
        // The sequence number returned by the store is shown to the customer as the transaction
        // number.
        int sirano = db_.recordCardPayment(p);
        res.set_content(page("Ödeme", "<h1>Ödemeniz alındı</h1><p>İşlem No: <b>" + std::to_string(sirano) +
                                          "</b> Tutar: <b>" + htmlEscape(formatMoneyTr(p.amount)) + " TL</b></p>"),
                        "text/html; charset=utf-8");
    });

    // The payment provider's confirmation of a payment the page started.
    h.Post("/odeme/sonuc", [this](const httplib::Request& req, httplib::Response& res) {
        // handlePaymentCallback decides the status and the text. This handler only relays them,
        // adding a newline.
        const CallbackAnswer a = handlePaymentCallback(db_, payments_, req.params);
        res.status = a.status;
        res.set_content(a.body + "\n", "text/plain; charset=utf-8");
    });

    // Where the provider sends the customer back: what became of the payment.
    h.Get("/odeme/donus", [this](const httplib::Request& req, httplib::Response& res) {
        std::optional<Storage::PendingPayment> p;
        const std::string ref = param(req, "referans");
        // The store is asked only in Provider mode and only for a reference of 1 to 64 characters.
        // Anything else gets the 404 page.
        if (payments_.mode == CardPaymentOptions::Mode::Provider && !ref.empty() && ref.size() <= 64)
            p = db_.pendingPayment(ref);
        if (!p) {
            res.status = 404;
            res.set_content(page("Ödeme", "<p class=\"err\">Ödeme bulunamadı.</p>"), "text/html; charset=utf-8");
            return;
        }
        // This text covers every state other than paid and pending, such as declined, late or
        // mismatch.
        std::string text = "Ödemeniz onaylanmadı; hesabınızdan bir tahsilat işlenmedi.";
        if (p->state == "paid") text = "Ödemeniz alındı, teşekkür ederiz.";
        else if (p->state == "pending") text = "Ödemenizin onayı bekleniyor; onay gelince cari hesabınıza işlenecektir.";
        res.set_content(page("Ödeme", "<h1>Kredi Kartı ile Ödeme</h1><div class=\"row\">Referans: <b>" +
                                          htmlEscape(p->reference) + "</b></div><div class=\"row\">Tutar: <b>" +
                                          htmlEscape(formatMoneyTr(p->amount)) + " TL</b></div><p>" + text + "</p>"),
                        "text/html; charset=utf-8");
    });

    h.Get("/exe/KorvelSetup.exe", [this](const httplib::Request&, httplib::Response& res) {
        // The installer is read whole into memory on each request. An unset path or a file that
        // cannot be opened gets a 404.
        std::ifstream in(installer_, std::ios::binary);
        if (installer_.empty() || !in) {
            res.status = 404;
            res.set_content("Kurulum dosyası yok", "text/plain; charset=utf-8");
            return;
        }
        std::ostringstream buf;
        buf << in.rdbuf();
        res.set_content(buf.str(), "application/octet-stream");
    });

    // The installer's detached signature, written beside it by --sign-installer.
    h.Get("/exe/KorvelSetup.exe.sig", [this](const httplib::Request&, httplib::Response& res) {
        std::ifstream in;
        // The signature is looked for at the installer path plus ".sig". An unset installer path
        // gives a 404 without opening anything.
        if (!installer_.empty()) in.open(installer_ + ".sig", std::ios::binary);
        if (!in.is_open()) {
            res.status = 404;
            res.set_content("İmza dosyası yok", "text/plain; charset=utf-8");
            return;
        }
        std::ostringstream buf;
        buf << in.rdbuf();
        res.set_content(buf.str(), "application/octet-stream");
    });
}

}  // namespace server
