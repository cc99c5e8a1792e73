#pragma once
// The statement's plain rules: the running balance with its debtor/creditor marker, and the
// kind of document a statement line opens.

#include <QString>

namespace data {
class MemTable;
}

namespace account {

// Writes the running balance into BAKIYE and its marker into D on every line, in the table's
// order: balance = previous balance + BORC - ALACAK; "B" above 0, "A" below 0, " " at 0.
// Whatever the lines held in BAKIYE and D is replaced. An empty BORC or ALACAK counts as 0.
// The balance is kept to the cent (halves away from zero) so that lines which settle the
// account show 0 with " " rather than a rounding residue with "B" or "A".
// A table without the four columns, closed or empty, is left as it is.
void EkstreBakiyeHesapla(data::MemTable& ekstre);

// TARIH is the movement's date: a time of day the server sends with it is dropped, so that the
// column holds one kind of value. A table without TARIH, closed or empty, is left as it is.
void EkstreTarihleriGunOlarak(data::MemTable& ekstre);

// The balance marker of a running balance.
QString bakiyeIsareti(double bakiye);

// What a statement line opens.
enum EvrakTuru { Diger = 0, TahsilatEvraki = 1, FaturaEvraki = 2 };

// 1 for "Tediye" or "Tahsilat" (exactly), 2 for a name containing "Fatura", else 0; case-sensitive.
int EvrakTuruBul(const QString& turAdi);

}  // namespace account
