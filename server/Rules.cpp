/*
 * Implements the server's plain rules: folding search text to upper-case plain Latin and splitting
 * it into words, stripping separators from codes, the current local time as a day count, and
 * discount and VAT arithmetic. searchWords folds through foldSearchText before splitting.
 * applyDiscounts is shared by lineAmounts and customerPrice, which round each amount with round2
 * and take VAT from data::kdvTutari and data::kdvCarpani.
 */
#include "server/Rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/Vat.h"

namespace server {

std::string foldSearchText(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            // ASCII lower case moves up by 32, so a plain 'i' becomes 'I', the same letter that ı
            // and İ fold to.
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            continue;
        }
        // Two-byte sequences of the Turkish letters (and a few Latin-1 vowels).
        if (i + 1 < in.size()) {
            // Decodes a two-byte UTF-8 sequence from the lead byte's low five bits and the next
            // byte's low six: ş is C5 9F, giving (0x05 << 6) | 0x1F = 0x15F.
            unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            char mapped = 0;
            switch (code) {
            case 0xE7: case 0xC7: mapped = 'C'; break;          // ç Ç
            case 0x11F: case 0x11E: mapped = 'G'; break;        // ğ Ğ
            case 0x131: case 0x130: mapped = 'I'; break;        // ı İ
            case 0x15F: case 0x15E: mapped = 'S'; break;        // ş Ş
            case 0xF6: case 0xD6: mapped = 'O'; break;          // ö Ö
            case 0xFC: case 0xDC: mapped = 'U'; break;          // ü Ü
            case 0xE2: case 0xC2: mapped = 'A'; break;          // â Â
            case 0xEE: case 0xCE: mapped = 'I'; break;          // î Î
            case 0xFB: case 0xDB: mapped = 'U'; break;          // û Û
            default: break;
            }
            // Maps only when c is a two-byte lead byte (110xxxxx); otherwise the byte is copied as
            // it is, so bytes of longer sequences pass unchanged.
            if (mapped && (c & 0xE0u) == 0xC0u) {
                out += mapped;
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::vector<std::string> searchWords(std::string_view in) {
    std::string folded = foldSearchText(in);
    std::vector<std::string> words;
    std::string cur;
    for (char ch : folded) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            if (!cur.empty()) words.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

std::string compactCode(std::string_view folded) {
    std::string out;
    for (char ch : folded)
        if (ch != ' ' && ch != '-' && ch != '.' && ch != '/') out += ch;
    return out;
}

double nowAsDays() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Epoch seconds plus the local UTC offset, in days, plus 25569, the days from 1899-12-30 to
    // 1970-01-01: t = 0 at UTC+3 gives 0.125 + 25569 = 25569.125.
    return (static_cast<double>(t) + static_cast<double>(local.tm_gmtoff)) / 86400.0 + 25569.0;
}

double applyDiscounts(double gross, const Rates& rates) {
    double g = gross;
    // Each rate applies to what the previous ones left: 100 with 10 and 5 gives 90, then 85.5, not
    // 85.
    for (double r : rates)
        if (r > 0) g -= g * r / 100.0;
    return g;
}

std::string ratesText(const Rates& rates) {
    std::string out;
    for (double r : rates) {
        if (r <= 0) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", r);
        if (!out.empty()) out += '+';
        out += buf;
    }
    return out;
}

LineAmounts lineAmounts(double qty, double unitPrice, const Rates& rates, int vatRate) {
    LineAmounts a;
    // Discount is taken from the rounded gross and net, so net + discount equals gross exactly: 3
    // x 10 with 10 and 5 gives gross 30, net 25.65, discount 4.35.
    a.gross = round2(qty * unitPrice);
    a.net = round2(applyDiscounts(a.gross, rates));
    a.discount = round2(a.gross - a.net);
    // A quantity of 0 gives a net unit price of 0 rather than a division by zero.
    a.netUnit = qty != 0 ? round2(a.net / qty) : 0;
    a.vat = data::kdvTutari(a.net, vatRate);
    a.total = round2(a.net + a.vat);
    return a;
}

template <class Text>
CustomerPrice customerPrice(const BasicStock<Text>& s, const Rates& customerRates, bool campaignsAllowed) {
    CustomerPrice p;
    // On campaign the customer's rates are not copied, so the campaign price is taken without
    // further discount.
    if (campaignsAllowed && s.isCampaign && s.campaignPrice > 0) {
        p.campaign = true;
        p.price = s.campaignPrice;
    } else {
        p.price = s.listPrice;
        p.rates = customerRates;
    }
    p.net = round2(applyDiscounts(p.price, p.rates));
    p.withVat = round2(p.net * data::kdvCarpani(s.vat));
    return p;
}
// The template is defined only here, so only these two stock types link.
template CustomerPrice customerPrice(const Stock&, const Rates&, bool);
template CustomerPrice customerPrice(const StockView&, const Rates&, bool);

}  // namespace server
