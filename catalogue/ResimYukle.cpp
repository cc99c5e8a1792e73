/*
 * Fetches a stock item's picture from the server, shows it in a PictureView, and turns exceptions
 * into "ClassName: message" text. The bytes must decode as JPEG. A decode failure and any other
 * std::exception from the call are shown in a plain message box and do not propagate.
 */
#include "catalogue/ResimYukle.h"

#include <QImage>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "catalogue/PictureView.h"
#include "platform/Services.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/RemoteCall.h"

namespace catalogue {

namespace {

class PictureDecodeError : public std::runtime_error {
public:
    PictureDecodeError() : std::runtime_error("Resim çözülemedi (JPEG bekleniyordu)") {}
};

QString className(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangled name is allocated by the ABI call and freed by the unique_ptr; if demangling
    // fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const int colon = name.lastIndexOf(QLatin1String("::"));
    // Only the last scope part is kept, e.g. "std::runtime_error" becomes "runtime_error".
    return colon >= 0 ? name.mid(colon + 2) : name;
}

}  // namespace

QString hataAciklamasi(const std::exception& e) {
    return className(e) + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

void ResimYukle(remote::Connection& bagc, int stokno, PictureView* target) {
    try {
        session::withServer(bagc, 1, [&](remote::TServerMethods1Client& proxy) {
            std::int64_t boy = 0;
            const std::string* stream = proxy.last().ResimVer5(stokno, boy);
            // When readStream yields nothing, the target keeps its picture; a null target only
            // skips the display.
            if (const std::optional<QByteArray> bytes = remote::readStream(stream, boy)) {
                QImage image;
                if (!image.loadFromData(*bytes, "JPG")) throw PictureDecodeError();
                if (target) target->setPicture(image);
            }
        });
    } catch (const std::exception& e) {
        platform::services().showPlainBox(hataAciklamasi(e));
    }
}

}  // namespace catalogue
