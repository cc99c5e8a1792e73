#pragma once
// The plain rules of the notices: picture text decoding, the target of an announcement, the
// balloon captions, the message text sent to the server and the advertisement position text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "wire/Value.h"

namespace notices {

// Two hexadecimal digits per byte, in order; a single last digit is read as one byte of its
// own. Upper and lower case digits. Throws std::invalid_argument on any other character.
QByteArray HexCoz(const QString& hex);

// What an announcement's target asks for. Comparisons are exact and case-sensitive.
enum class Hedef {
    Yok,       // empty or blanks only: nothing happens
    Kampanya,  // "#KAMPANYA#": the campaign page
    Yeni,      // "#YENİ#": the new products page
    Arama,     // anything else: a catalogue search with the text as it stands
};
Hedef hedefOf(const QString& arama);

// The tab captions written by the balloons from one row of BalonGetir's answer (columns read
// by position: 1 cart, 2 new, 3 campaign, 4 unused, 5 balances as a floating-point number).
struct BalonBasliklari {
    QString sepet;       // "<n>=Sepet"
    QString yeniler;     // "<n>=Yeni Stoklar"
    QString kampanyali;  // "<n>=Kampanyalı"
    QString bakiyeler;   // "<x>=Bakiyeler"
};
// Throws std::out_of_range when the row or a column is missing.
BalonBasliklari balonBasliklari(const wire::Table& table, std::size_t row);

// A floating-point number in its shortest decimal form, without exponent ("2", "2.5").
QString kisaOndalik(double value);

// The lines as one comma-separated text: a line that is empty or holds a blank, a control
// character, a comma or a double quote is quoted, with its inner double quotes doubled.
QString virgulluMetin(const QStringList& lines);
// The lines of a multi-line text as a memo holds them (a final line break adds no line).
QStringList satirlar(const QString& text);

// "i / n": the advertisement position.
QString konumMetni(int sirasi, int adet);

}  // namespace notices
