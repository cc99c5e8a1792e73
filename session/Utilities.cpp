/*
 * Thin helpers shared by the windows: message display, machine identity, settings and documents
 * folders, table formatting and selection tests, web address encoding, and lookup of a Chrome or
 * Chromium executable. Most functions only adapt types: platform strings become QString, and
 * messages go to the user-interface thread helper. UrlKodla splits an address once and
 * percent-encodes each part with its own set of kept separators. ChromeYolu is firstExisting
 * applied to chromeCandidates with a real file-system test, so tests can pass a fake test to
 * firstExisting instead.
 */
#include "session/Utilities.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>

#include "platform/Identity.h"
#include "remote/UiThread.h"

#ifdef KORVEL_HAVE_WEBENGINE
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#endif

namespace session {

int MesajGoster(const QString& text, MsgKind kind, MsgButtons buttons, MsgButton first,
                std::optional<MsgButton> varsayilan) {
    // The button code from the helper is returned unchanged, so callers compare it with the same
    // codes on any thread.
    return remote::showMessageOnUiThread(text, kind, buttons, first, varsayilan);
}

// QString::fromStdString reads the platform's std::string as UTF-8, so non-ASCII computer or user
// names keep their letters.
QString MacAdresiAl() { return QString::fromStdString(platform::MacAdresiAl()); }
QString BilgisayarAdiAl() { return QString::fromStdString(platform::BilgisayarAdiAl()); }
QString KullaniciAdiAl() { return QString::fromStdString(platform::KullaniciAdiAl()); }
QString IcIpAl() { return QString::fromStdString(platform::IcIpAl()); }
QString DiskSeriNoAl() { return QString::fromStdString(platform::DiskSeriNoAl()); }
QString BilgisayarIdBul() { return QString::fromStdString(platform::BilgisayarIdBul()); }

QString AyarKlasoru() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // When Qt reports no config location, the folder falls back to ~/.config under the home
    // folder; cleanPath then removes doubled or trailing separators.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    const QString path = QDir::cleanPath(base + QStringLiteral("/korveloto"));
    // A new account may not have its config home yet: create the whole path.
    if (!QFileInfo::exists(path)) QDir().mkpath(path);
    return path;
}

QString BelgelerKlasoru() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty()) path = QDir::homePath();
    return QDir::cleanPath(path);
}

void SayiBicimiAyarla(data::MemTable& table) {
    // Fields are visited by index, and only Float fields get the amount format; integer and text
    // fields keep theirs.
    for (std::size_t i = 0; i < table.fieldCount(); ++i)
        if (table.field(i).type == data::FieldType::Float) table.setDisplayFormat(i, std::string(data::kAmountFormat));
}

// The && short-circuits, so rowCount is never asked of a closed table.
bool TabloDoluMu(const data::MemTable& table) { return table.active() && table.rowCount() > 0; }

bool SatirSecili(const data::Cell& sec) {
    if (data::cellIsNull(sec)) return false;
    try {
        // Only exactly 1 selects a line: 0, 2 or -1 do not. A cell that cannot be read as an
        // integer throws, and that counts as not selected.
        return data::cellToInteger(sec) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

bool SeciliSatirVarMi(data::MemTable& table) {
    if (!TabloDoluMu(table) || !table.hasField("SEC")) return false;
    // The loop stops on the first selected row without moving past it; that is why the cursor
    // stays there.
    for (table.first(); !table.eof(); table.next())
        if (SatirSecili(table.value("SEC"))) return true;
    return false;
}

namespace {

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

QString percentEncode(const QString& part, const char* keep) {
    const QByteArray bytes = part.toUtf8();
    QString out;
    static const char digits[] = "0123456789ABCDEF";
    for (char c : bytes) {
        // Bytes of multibyte UTF-8 characters are negative as char and fall outside both tests, so
        // they are always encoded. The c != 0 guard is needed because strchr would match the
        // terminator, so a NUL byte is encoded as %00.
        if (unreserved(c) || (c != 0 && std::strchr(keep, c))) {
            out += QLatin1Char(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            // The high nibble comes first. For example, the UTF-8 bytes of "ç" (0xC3 0xA7) become
            // "%C3%A7".
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 0xF]);
        }
    }
    return out;
}

}  // namespace

QString UrlKodla(const QString& address) {
    // scheme://authority stays as written; the rest is path ? query # fragment.
    int restAt = 0;
    const int schemeEnd = address.indexOf(QStringLiteral("://"));
    // A "://" at position 0, or none at all, leaves restAt at 0, and the whole text is then
    // treated as path, query and fragment.
    if (schemeEnd > 0) {
        const int authorityStart = schemeEnd + 3;
        int authorityEnd = address.size();
        for (QChar sep : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const int at = address.indexOf(sep, authorityStart);
            if (at >= 0 && at < authorityEnd) authorityEnd = at;
        }
        restAt = authorityEnd;
    }
    QString rest = address.mid(restAt);
    QString fragment;
    const int hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    QString query;
    const int question = rest.indexOf(QLatin1Char('?'));
    const bool hasQuery = question >= 0;
    if (hasQuery) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    QString out = address.left(restAt) + percentEncode(rest, "/");
    if (hasQuery) out += QLatin1Char('?') + percentEncode(query, "&=");
    if (hash >= 0) out += QLatin1Char('#') + percentEncode(fragment, "");
    return out;
}

QStringList chromeCandidates() {
    const QString home = QDir::homePath();
    return {
        QStringLiteral("/usr/bin/google-chrome"),
        QStringLiteral("/usr/bin/google-chrome-stable"),
        QStringLiteral("/opt/google/chrome/chrome"),
        QStringLiteral("/usr/bin/chromium"),
        QStringLiteral("/usr/bin/chromium-browser"),
        QStringLiteral("/snap/bin/chromium"),
        QStringLiteral("/var/lib/flatpak/exports/bin/com.google.Chrome"),
        QStringLiteral("/var/lib/flatpak/exports/bin/org.chromium.Chromium"),
        home + QStringLiteral("/.local/share/flatpak/exports/bin/com.google.Chrome"),
        home + QStringLiteral("/.local/share/flatpak/exports/bin/org.chromium.Chromium"),
    };
}

QString firstExisting(const QStringList& candidates, const std::function<bool(const QString&)>& exists) {
    for (const QString& c : candidates)
        if (exists(c)) return c;
    return {};
}

QString ChromeYolu() {
    return firstExisting(chromeCandidates(), [](const QString& path) {
        const QFileInfo info(path);
        // QFileInfo follows symlinks, so links such as the /usr/bin entries count when their
        // target is an executable regular file.
        return info.exists() && info.isFile() && info.isExecutable();
    });
}

int IESurumu() {
#ifdef KORVEL_HAVE_WEBENGINE
    const QString version = QString::fromLatin1(qWebEngineChromiumVersion());
    return version.section(QLatin1Char('.'), 0, 0).toInt();
#else
    return 0;
#endif
}

}  // namespace session
