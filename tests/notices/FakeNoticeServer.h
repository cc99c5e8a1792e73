#pragma once
// A scripted server for the notices windows: announcements, advertisements, banners, the
// scrolling text, balloons and the customer details, every call recorded with its parameters,
// a method made to fail on request, and a gate that holds back AcilisREklamVer.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "records/TransferObjects.h"
#include "wire/TestServer.h"
#include "wire/Value.h"

namespace notices_test {

// Gives upper-case hex text, the form that ekran expects for its picture.
inline std::string toHex(const QByteArray& bytes) { return bytes.toHex().toUpper().toStdString(); }

// A picture of the given size and colour in a file format Qt writes ("JPEG", "BMP", "PNG").
inline QByteArray picture(int w, int h, const char* format, QColor colour = QColor(200, 40, 40)) {
    // Format_RGB32 has no alpha channel, so the fill colour covers every pixel before the text is
    // drawn over it.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Korvel"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds one announcement or advertisement record. resimHex is the picture as hex text, and an
// empty string means no picture.
inline TAcilisEkran ekran(int sira, const std::string& baslik, const std::string& arama, const std::string& resimHex) {
    TAcilisEkran e;
    e.SetSiraNo(sira);
    e.SetBaslik(baslik);
    e.SetArama(arama);
    e.SetResim(resimHex);
    return e;
}

// Answers the server's methods from plain fields. A test can switch on failures per method and can
// hold AcilisREklamVer back.
class FakeNoticeServer final : public wire::Dispatcher {
public:
    // server_ is declared last, so it is built after the mutex, condition variable and call log
    // that its dispatch uses, and it is destroyed before them.
    FakeNoticeServer() : server_(*this) {}
    ~FakeNoticeServer() override {
        // The gate is opened first, so any AcilisREklamVer call still waiting can return before
        // the server stops.
        openGate();
        server_.stop();
    }
    std::uint16_t port() const { return server_.port(); }

    // Script (set before the calls).
    std::vector<TAcilisEkran> duyurular;
    std::vector<TAcilisEkran> reklamlar;
    std::string kayanYazi;
    // A slot with no entry answers with an empty stream and a size of 0.
    std::map<int, std::string> banners;  // slot 1..3 -> bytes
    // Lets the length sent ahead of the stream differ from the real byte count, for example 1000
    // announced for 10 bytes.
    std::map<int, std::int64_t> announcedSize;  // slot -> announced size when it differs
    wire::Table balon;
    // When empty, MobilCariBilgisiGetir answers with an empty JSON object.
    std::optional<TMobilCariBilgisi> cari;
    // Holds bare method names, the part after the dot, such as "AcilisEkranlarVer2".
    std::set<std::string> failing;  // methods answering with an error

    // Holds AcilisREklamVer until openGate().
    void closeGate() {
        std::lock_guard l(m_);
        gateOpen_ = false;
    }
    void openGate() {
        {
            std::lock_guard l(m_);
            gateOpen_ = true;
        }
        // Notifies after the lock is released, so the woken handler can take the mutex at once.
        cv_.notify_all();
    }

    // Matches on the full command, so the name passed here is prefixed with "TServerMethods1.".
    std::vector<wire::Call> callsOf(const std::string& method) const {
        std::lock_guard l(m_);
        std::vector<wire::Call> out;
        for (const auto& c : calls_)
            if (c.command == "TServerMethods1." + method) out.push_back(c);
        return out;
    }
    // at() throws std::out_of_range when the call has fewer parameters than asked for.
    static std::string textParam(const wire::Call& c, std::size_t i) { return c.params.at(i).asText(); }

    wire::Answer dispatch(const wire::Call& call) override {
        // A command without a dot gives npos, and npos + 1 wraps to 0, so the whole command is
        // used as the method name.
        const std::string method = call.command.substr(call.command.find('.') + 1);
        {
            std::lock_guard l(m_);
            calls_.push_back(call);
            // The call is logged before this check, so a failing method still shows up in callsOf.
            if (failing.count(method)) return wire::Answer::failure("Sunucu hatası: " + method);
        }
        if (method == "AcilisEkranlarVer2") {
            TAcilisEkranlariki w;
            w.SetEkranlar(duyurular);
            return reply(call, wire::Value::object(w.toJson()));
        }
        if (method == "AcilisReklamAdet") return reply(call, wire::Value::int32(std::int32_t(reklamlar.size())));
        if (method == "AcilisREklamVer") {
            {
                std::unique_lock l(m_);
                // wait releases the mutex while blocked, and it checks gateOpen_ again on each
                // wake-up.
                cv_.wait(l, [&] { return gateOpen_; });
            }
            // The position is 0-based. With three advertisements, asking for 3 or -1 gets an empty
            // object.
            const auto i = call.params.at(0).asInt32();
            if (i < 0 || i >= int(reklamlar.size())) return reply(call, wire::Value::object(nlohmann::ordered_json()));
            return reply(call, wire::Value::object(reklamlar[std::size_t(i)].toJson()));
        }
        if (method == "KayanYaziGetir") return reply(call, wire::Value::text(kayanYazi));
        // rfind from position 0 tests for a prefix. Every name that starts with BannerResimVer and
        // is not one of the first two names falls to slot 3.
        if (method.rfind("BannerResimVer", 0) == 0) {
            const int slot = method == "BannerResimVer" ? 1 : method == "BannerResimVer2" ? 2 : 3;
            const std::string bytes = banners.count(slot) ? banners[slot] : std::string();
            const std::int64_t size = announcedSize.count(slot) ? announcedSize[slot] : std::int64_t(bytes.size());
            wire::Answer a;
            // Banner answers are built here rather than by reply: exactly two values, the size and
            // then the stream, with no leading slots for parameters.
            a.values = {wire::Value::int64(size), wire::Value::stream(bytes)};
            return a;
        }
        if (method == "BalonGetir") return reply(call, wire::Value::rowSet(balon));
        if (method == "MobilCariBilgisiGetir")
            return reply(call, wire::Value::object(cari ? cari->toJson() : nlohmann::ordered_json()));
        // Both mail methods always report 1, unless the method is listed in `failing`.
        if (method == "MailGonserCari" || method == "MailGonserCariNormal") return reply(call, wire::Value::int32(1));
        return wire::Answer::failure("unknown method " + method);
    }

private:
    // Puts one default value in for each call parameter and the result after them. A call with two
    // parameters gets three values, with the result at index 2.
    static wire::Answer reply(const wire::Call& call, wire::Value result) {
        wire::Answer a;
        a.values.resize(call.params.size());
        a.values.push_back(std::move(result));
        return a;
    }

    mutable std::mutex m_;
    std::condition_variable cv_;
    // The gate starts open, so advertisements load without delay until a test closes it.
    bool gateOpen_ = true;
    std::vector<wire::Call> calls_;
    wire::TestServer server_;
};

// The details the server knows of the customer.
inline TMobilCariBilgisi demoCari() {
    // MailTest and RequestTest expect these exact strings among the parameters sent, or in the
    // fields the window fills in.
    TMobilCariBilgisi m;
    m.SetCARIADI("Yıldız Oto Yedek Parça");
    m.SetADRES1("Sanayi Sitesi 4. Blok No 12");
    m.SetADRES2("Ostim");
    m.SetILCE("Yenimahalle");
    m.SetSEHIR("Ankara");
    m.SetTEL1("0312 555 11 22");
    m.SetFAX1("0312 555 11 23");
    m.SetVERGIDAIRESI("Ostim");
    m.SetVERGINO("1234567890");
    m.SetYETKILI("Ahmet Yıldız");
    m.SetKULLANICIADI("YILDIZ");
    m.SetSIFRE("GIZLI");
    m.SetMAIL("ahmet@yildizoto.com.tr");
    return m;
}

}  // namespace notices_test
