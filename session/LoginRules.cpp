/*
 * Holds the login's pure rules and texts: the version check, the comparison of typed credentials
 * with the server record, the customer types treated as sales staff, the request form address, and
 * the Turkish update and download-progress messages.
 */
#include "session/LoginRules.h"

#include "records/Records.h"

namespace session {

// Any difference from the client version asks for an update, whether the server is newer or older.
bool needsUpdate(int serverVersion) { return serverVersion != kClientVersion; }

bool credentialsMatch(const QString& typedName, const QString& typedPassword, const TSonucBilgisi& server) {
    return typedName == QString::fromStdString(server.ADI()) && typedPassword == QString::fromStdString(server.SIFRE());
}

// Only types 1 and 2 count as sales staff; the login then makes them pick a customer before it is
// accepted.
bool isSalesStaff(int musteriTipi) { return musteriTipi == 1 || musteriTipi == 2; }

QString requestFormAddress(const QString& webRoot, const QString& computerId) {
    return webRoot + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + computerId;
}

QString updateMessage(int serverVersion) {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Korvel Otomotiv B2B Programının") + crlf + QStringLiteral("Yeni versiyonu indirilecektir") +
           crlf + QStringLiteral("Lütfen Bekleyiniz...!") + crlf + QStringLiteral("Version: ") +
           QString::number(serverVersion) + QStringLiteral("-") + QString::number(kClientVersion);
}

QString downloadProgressText(qint64 received, qint64 total, const QLocale& locale) {
    // Without a known total no text is produced, which also keeps the percentage below from
    // dividing by zero.
    if (total <= 0) return {};
    QLocale plain = locale;
    // Without this option, thousands marks would appear in large percentages and megabyte figures.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto fixed = [&](double v) { return plain.toString(v, 'f', 2); };
    const double mb = 1024.0 * 1024.0;
    // Example: 5 MiB received of 10 MiB gives "%50.00" and "5.00/10.00 Mb", with the locale's
    // decimal mark.
    const double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
    return QStringLiteral("Bilgi: %") + fixed(percent) + QStringLiteral("  İndirilen: ") + fixed(received / mb) +
           QStringLiteral("/") + fixed(total / mb) + QStringLiteral(" Mb");
}

}  // namespace session
