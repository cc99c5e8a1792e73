/*
 * Passes over a statement table that rewrite cells row by row: one computes the running balance
 * and its marker, the other drops the time of day from TARIH. Both leave the table on its first
 * row with its controls enabled again. A separate function maps a line's type name to the kind of
 * document it opens.
 */
#include "account/CariEkstreRules.h"

#include <cmath>
#include <exception>
#include <variant>

#include "data/MemTable.h"
#include "data/NumberFormat.h"

namespace account {

namespace {

// A debit or credit amount; empty or unreadable cells count as 0.
double amountOf(const data::MemTable& t, const char* field) {
    // A null cell or a cell that cellToFloat cannot convert yields 0, so one bad amount does not
    // abort the whole balance.
    const data::Cell& c = t.value(field);
    if (data::cellIsNull(c)) return 0.0;
    try {
        return data::cellToFloat(c);
    } catch (const std::exception&) {
        return 0.0;
    }
}

}  // namespace

// A balance of exactly 0 gets a blank rather than an empty string, so the D column keeps a
// one-character value on every line.
QString bakiyeIsareti(double bakiye) {
    if (bakiye > 0) return QStringLiteral("B");
    if (bakiye < 0) return QStringLiteral("A");
    return QStringLiteral(" ");
}

void EkstreBakiyeHesapla(data::MemTable& ekstre) {
    if (!ekstre.active() || ekstre.isEmpty()) return;
    for (const char* f : {"BORC", "ALACAK", "BAKIYE", "D"})
        if (!ekstre.hasField(f)) return;

    // Enable's destructor runs on every exit, including an exception mid-loop. It cancels a
    // pending edit, goes back to the first row and turns controls back on.
    ekstre.disableControls();
    struct Enable {
        data::MemTable& t;
        ~Enable() {
            if (t.editing()) t.cancel();
            t.first();
            t.enableControls();
        }
    } enable{ekstre};

    double bakiye = 0;
    for (ekstre.first(); !ekstre.eof(); ekstre.next()) {
        ekstre.edit();
        // Rounding each step keeps floating-point drift from piling up. For example, 0.1 + 0.2
        // gives 0.30000000000000004, which rounds to 0.3, so a later ALACAK of 0.3 brings the
        // balance to exactly 0 and a blank marker.
        bakiye = data::roundHalfAwayFromZero(bakiye + (amountOf(ekstre, "BORC") - amountOf(ekstre, "ALACAK")), 2);
        if (bakiye == 0) bakiye = 0;  // no "-0,00"
        ekstre.setValue("BAKIYE", data::Cell{bakiye});
        ekstre.setValue("D", data::Cell{bakiyeIsareti(bakiye).toStdString()});
        ekstre.post();
    }
}

void EkstreTarihleriGunOlarak(data::MemTable& ekstre) {
    if (!ekstre.active() || ekstre.isEmpty() || !ekstre.hasField("TARIH")) return;
    ekstre.disableControls();
    for (ekstre.first(); !ekstre.eof(); ekstre.next()) {
        // Only double cells are touched. A null or non-numeric TARIH is skipped. For example,
        // 45000.75 becomes 45000, and 45000.0 is left unedited.
        const auto* value = std::get_if<double>(&ekstre.value("TARIH"));
        if (!value || *value == std::floor(*value)) continue;  // whole days already, or no date
        const double days = *value;
        ekstre.edit();
        ekstre.setValue("TARIH", data::Cell{std::floor(days)});
        ekstre.post();
    }
    // The table is returned to the first row so the grid shows the statement from its top.
    ekstre.first();
    ekstre.enableControls();
}

int EvrakTuruBul(const QString& turAdi) {
    // The exact matches are tested first. "Tahsilat" alone is a collection, but a longer name that
    // merely contains "Tahsilat" is not, unless it also contains "Fatura".
    if (turAdi == QLatin1String("Tediye") || turAdi == QLatin1String("Tahsilat")) return TahsilatEvraki;
    if (turAdi.contains(QLatin1String("Fatura"), Qt::CaseSensitive)) return FaturaEvraki;
    return Diger;
}

}  // namespace account
