/*
 * Parses the client's "key = value" files into EndpointSettings through one table of keys, each
 * pairing a getter that writes the current setting back as text with a setter that checks a value
 * and stores it only when it passes. readClientConfig starts from the defaults, gives every key an
 * empty (built-in) origin and reads each file in turn. Each accepted line overwrites its setting
 * and records its file and line as the origin, while each rejected line becomes a ConfigProblem.
 * The same table drives the key list, single-value lookup and the full description, so keys appear
 * in the table's order in all of them.
 */
#include "session/ClientConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <functional>

#include "session/Utilities.h"

namespace session {

namespace {

using Setter = std::function<QString(EndpointSettings&, const QString& value, const QString& file)>;
using Getter = std::function<QString(const EndpointSettings&)>;

// One key: its name as written in the files, how to print the stored value and how to parse and
// store a new one.
struct Key {
    const char* name;
    Getter get;
    Setter set;  // returns what is wrong with the value, empty when it was taken
};

QString hostError(const QString& v) {
    // A name or an IPv4 address; with a colon only an IPv6 address (no port: that has keys of its own).
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // Without a colon the pattern needs at least one allowed character, so an empty value or one
    // with spaces or a slash is refused.
    const bool ok = v.contains(QLatin1Char(':')) ? QHostAddress(v).protocol() == QAbstractSocket::IPv6Protocol
                                                 : name.match(v).hasMatch();
    return ok ? QString() : QStringLiteral("bir sunucu adı ya da IP adresi olmalı");
}

QString portError(const QString& v, int& port) {
    bool ok = false;
    const int n = v.toInt(&ok);
    // toInt fails on empty or non-numeric text; "0" and "70000" parse but fall outside 1..65535.
    // The field is written only after the range check passes.
    if (!ok || n < 1 || n > 65535) return QStringLiteral("1 ile 65535 arasında bir port numarası olmalı");
    port = n;
    return {};
}

QString urlError(const QString& v) {
    const QUrl url(v, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QStringLiteral("http:// ya da https:// ile başlayan bir adres olmalı");
    return {};
}

QString webRootError(const QString& v) {
    if (!urlError(v).isEmpty() || !v.endsWith(QLatin1Char('/')))
        return QStringLiteral("http:// ya da https:// ile başlayıp \"/\" ile biten bir adres olmalı");
    return {};
}

// The builders capture a pointer to member, so one getter and setter pair serves any host, port or
// URL field; these setters ignore the file argument.
Key hostKey(const char* name, QString EndpointSettings::*field) {
    return {name, [field](const EndpointSettings& s) { return s.*field; },
            [field](EndpointSettings& s, const QString& v, const QString&) {
                QString e = hostError(v);
                if (e.isEmpty()) s.*field = v;
                return e;
            }};
}

Key portKey(const char* name, int EndpointSettings::*field) {
    return {name, [field](const EndpointSettings& s) { return QString::number(s.*field); },
            [field](EndpointSettings& s, const QString& v, const QString&) { return portError(v, s.*field); }};
}

Key urlKey(const char* name, QString EndpointSettings::*field, QString (*check)(const QString&)) {
    return {name, [field](const EndpointSettings& s) { return s.*field; },
            [field, check](EndpointSettings& s, const QString& v, const QString&) {
                QString e = check(v);
                if (e.isEmpty()) s.*field = v;
                return e;
            }};
}

QString pinError(const QString& v) {
    static const QString prefix = QStringLiteral("sha256//");
    const QString wrong = QStringLiteral(
        "\"sha256//\" ve ardından 32 baytlık SHA-256 özetinin 44 karakterlik base64 yazımı olmalı");
    // The prefix is case-sensitive, so "SHA256//..." is refused.
    if (!v.startsWith(prefix)) return wrong;
    const QString encoded = v.mid(prefix.size());
    // A 32-byte digest always base64-encodes to 44 characters ending in one "=", so any other
    // length is refused before decoding.
    if (encoded.size() != 44) return wrong;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding and comparing refuses text that decodes to 32 bytes without being their
    // canonical base64 form.
    if (!decoded || decoded.decoded.size() != 32 || decoded.decoded.toBase64() != encoded.toLatin1()) return wrong;
    return {};
}

const std::vector<Key>& keys() {
    // Built once on first use; the file-reading code and every lookup share this single table.
    static const std::vector<Key> table = {
        hostKey("public_server_host", &EndpointSettings::publicServerHost),
        portKey("public_server_port", &EndpointSettings::publicServerPort),
        hostKey("lan_server_host", &EndpointSettings::lanServerHost),
        portKey("lan_server_port", &EndpointSettings::lanServerPort),
        urlKey("public_web_root", &EndpointSettings::publicWebRoot, webRootError),
        urlKey("lan_web_root", &EndpointSettings::lanWebRoot, webRootError),
        {"own_public_ip", [](const EndpointSettings& s) { return s.ownPublicIp; },
         [](EndpointSettings& s, const QString& v, const QString&) {
             // Four dotted numbers or an IPv6 address; not the shorthand forms ("10.1") the
             // address lookup never answers with.
             static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
             QHostAddress address;
             const bool v6 = v.contains(QLatin1Char(':'));
             if ((!v6 && !ipv4.match(v).hasMatch()) || !address.setAddress(v) ||
                 address.protocol() != (v6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol))
                 return QStringLiteral("bir IP adresi olmalı");
             s.ownPublicIp = v;
             return QString();
         }},
        urlKey("external_ip_url", &EndpointSettings::externalIpUrl, urlError),
        urlKey("payment_page", &EndpointSettings::paymentPage, urlError),
        urlKey("update_url", &EndpointSettings::updateUrl, urlError),
        {"update_public_key", [](const EndpointSettings& s) { return QString::fromLatin1(s.updatePublicKey.toHex()); },
         [](EndpointSettings& s, const QString& v, const QString&) {
             // Exactly 64 hex digits, which fromHex turns into 32 bytes; the getter writes them
             // back in lower case, so "AB..." reads back as "ab...".
             static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
             if (!hex.match(v).hasMatch()) return QStringLiteral("64 onaltılık rakam olmalı");
             s.updatePublicKey = QByteArray::fromHex(v.toLatin1());
             return QString();
         }},
        urlKey("company_web", &EndpointSettings::companyWeb, urlError),
        {"tls", [](const EndpointSettings& s) { return s.tlsPlain ? QStringLiteral("off") : QStringLiteral("on"); },
         [](EndpointSettings& s, const QString& v, const QString&) {
             // Case is ignored, so "ON" and "Off" are taken; "off" sets tlsPlain and the getter
             // prints the flag back as on or off.
             const QString lower = v.toLower();
             if (lower != QLatin1String("on") && lower != QLatin1String("off")) return QStringLiteral("on ya da off olmalı");
             s.tlsPlain = lower == QLatin1String("off");
             return QString();
         }},
        {"tls_pin", [](const EndpointSettings& s) { return s.tlsPin; },
         [](EndpointSettings& s, const QString& v, const QString&) {
             // Empty: no pin, the server is verified by the trusted authorities.
             QString e = v.isEmpty() ? QString() : pinError(v);
             if (e.isEmpty()) s.tlsPin = v;
             return e;
         }},
        {"tls_ca_file", [](const EndpointSettings& s) { return s.tlsCaFile; },
         [](EndpointSettings& s, const QString& v, const QString& file) {
             // An empty value clears a CA file that an earlier file set.
             if (v.isEmpty()) {
                 s.tlsCaFile.clear();
                 return QString();
             }
             // A relative name is taken from the folder of the file that names it.
             const QFileInfo ca(QFileInfo(file).absoluteDir(), v);
             // The file must exist and be readable when the configuration is read; the absolute
             // path is stored, so the description shows where a relative name resolved.
             if (!ca.isFile() || !ca.isReadable())
                 return QStringLiteral("okunabilir bir dosya olmalı (%1)").arg(ca.absoluteFilePath());
             s.tlsCaFile = ca.absoluteFilePath();
             return QString();
         }},
    };
    return table;
}

const Key* findKey(const QString& name) {
    // Exact, case-sensitive match on the name; null for an unknown key.
    for (const Key& k : keys())
        if (name == QLatin1String(k.name)) return &k;
    return nullptr;
}

void readFile(const QString& path, ClientConfig& config) {
    QFile file(path);
    // A missing file adds no problem.
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        config.problems.push_back({path, 0, QStringLiteral("dosya okunamıyor: %1").arg(file.errorString())});
        return;
    }
    QByteArray content = file.readAll();
    if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);  // a byte order mark some editors write
    // Read errors are checked after readAll, so a file that opened but failed while reading gets
    // one line-0 problem and none of its lines are applied.
    if (file.error() != QFileDevice::NoError) {
        config.problems.push_back({path, 0, QStringLiteral("dosya okunamıyor: %1").arg(file.errorString())});
        return;
    }
    int lineNo = 0;
    // Lines are numbered from 1 on the raw "\n" splits, so CRLF files keep the same numbers once
    // the trailing "\r" is chopped.
    for (QByteArray raw : content.split('\n')) {
        ++lineNo;
        if (raw.endsWith('\r')) raw.chop(1);
        // A fresh decoder for each line, so an invalid byte sequence marks only its own line and
        // leaves no decoder state for the next.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString line = QString(utf8(raw)).trimmed();
        auto problem = [&](const QString& text) { config.problems.push_back({path, lineNo, text}); };
        if (utf8.hasError()) {
            problem(QStringLiteral("UTF-8 değil"));
            continue;
        }
        const QString& text = line;
        // Only a whole line starting with "#" is a comment after trimming; a "#" after a value
        // stays part of the value.
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        // Only the first "=" splits, so a value may itself contain "=", as a base64 pin ending in
        // "=" does.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq < 0) {
            problem(QStringLiteral("\"anahtar = değer\" biçiminde değil"));
            continue;
        }
        const QString name = text.left(eq).trimmed();
        const QString value = text.mid(eq + 1).trimmed();
        const Key* key = findKey(name);
        if (!key) {
            problem(QStringLiteral("bilinmeyen ayar \"%1\"").arg(name));
            continue;
        }
        // On error the setter leaves the setting as it was, so the value from an earlier file or
        // the built-in one stays in force.
        const QString error = key->set(config.settings, value, path);
        if (!error.isEmpty()) {
            problem(QStringLiteral("%1 = \"%2\": %3").arg(name, value, error));
            continue;
        }
        // Only an accepted line moves the origin; a later valid line for the same key, in this
        // file or a later one, replaces both value and origin.
        config.origins[name] = {path, lineNo};
    }
}

}  // namespace

QString ConfigOrigin::text() const {
    // A default-constructed origin, with an empty file, is the built-in value.
    return file.isEmpty() ? QStringLiteral("yerleşik") : QStringLiteral("%1:%2").arg(file).arg(line);
}

QString ConfigProblem::describe() const {
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text) : QStringLiteral("%1: %2").arg(file, text);
}

QStringList clientConfigKeys() {
    QStringList out;
    for (const Key& k : keys()) out << QString::fromLatin1(k.name);
    return out;
}

QStringList clientConfigFiles(const QString& systemFile) {
    QStringList files{systemFile};
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // GenericConfigLocation may come back empty; ~/.config is then used, and cleanPath tidies the
    // joined path.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    files << QDir::cleanPath(base + QStringLiteral("/korvel/korvel.conf"));
    const QString extra = qEnvironmentVariable("KORVEL_CONFIG");
    // The environment file comes last, so its values override the user and system files.
    if (!extra.isEmpty()) files << extra;
    return files;
}

ClientConfig readClientConfig(const QStringList& files, const EndpointSettings& defaults) {
    ClientConfig config;
    config.settings = defaults;
    // Every key gets an empty origin first, so a key no file sets still reads as built in.
    for (const Key& k : keys()) config.origins[QString::fromLatin1(k.name)] = {};
    for (const QString& f : files) readFile(f, config);
    return config;
}

QString clientConfigValue(const EndpointSettings& settings, const QString& key) {
    const Key* k = findKey(key);
    return k ? k->get(settings) : QString();
}

QString describeClientConfig(const ClientConfig& config) {
    QString out;
    for (const Key& k : keys()) {
        const QString name = QString::fromLatin1(k.name);
        // at() finds every key for a config made by readClientConfig, since that seeds an origin
        // for each; a config built any other way may lack one and throw.
        out += QStringLiteral("%1 = %2  # %3\n").arg(name, k.get(config.settings), config.origins.at(name).text());
    }
    return out;
}

QString clientConfigProblemsMessage(const std::vector<ConfigProblem>& problems) {
    if (problems.empty()) return {};
    QString out = QStringLiteral("Şu ayar satırları kullanılamadı ve yok sayıldı; bu ayarlar önceki "
                                 "değerleriyle kullanılıyor:\n");
    // Each problem follows on its own line after a blank one.
    for (const ConfigProblem& p : problems) out += QLatin1Char('\n') + p.describe();
    return out;
}

ClientConfig loadClientConfig(const QStringList& files) {
    ClientConfig config = readClientConfig(files);
    // The settings are put in force before the warning box, so the lines that were valid take
    // effect whether or not problems are shown.
    setEndpointSettings(config.settings);
    if (!config.problems.empty())
        MesajGoster(clientConfigProblemsMessage(config.problems), MsgKind::Warning, platform::kOk, MsgButton::OK);
    return config;
}

}  // namespace session
