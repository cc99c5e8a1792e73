/*
 * Cuts folded search text into the byte pieces the catalogue indexes hold and a query asks for.
 * piecesOf does the work: it splits on spaces, records where each UTF-8 character starts, slices
 * runs of a set number of characters, then sorts, deduplicates and hex-encodes them. piecesToMatch
 * and the SQL function search_pieces both go through it, so an indexed part and a typed word give
 * pieces in the same encoding. digitGramsToMatch works on its own, on ASCII digit runs.
 */
#include "server/SearchGrams.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace server {

namespace {

// A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx), so ASCII bytes and
// lead bytes both count.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }

void piecesFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Read as a blob so the stored bytes come without conversion; an empty value may come back as
    // a null pointer, which becomes an empty view and so an empty text result.
    const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));  // as bytes, not copied
    const std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    std::string out;
    for (const std::string& g : piecesOf(text, 4, 5)) {
        if (!out.empty()) out += ' ';
        out += g;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text before `out` is destroyed.
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

std::vector<std::string> piecesOf(std::string_view text, std::size_t shortest, std::size_t longest) {
    std::vector<std::string_view> pieces;
    std::vector<std::size_t> starts;  // of the current word's characters
    // Example: "abcde" at offset 0 leaves starts 0,1,2,3,4,5; n = 4 gives "abcd" and "bcde", n = 5
    // gives "abcde". A word shorter than `shortest` gives nothing.
    auto endWord = [&] {
        for (std::size_t n = shortest; n <= longest; ++n)
            for (std::size_t k = 0; k + n < starts.size(); ++k)
                pieces.push_back(text.substr(starts[k], starts[k + n] - starts[k]));
        starts.clear();
    };
    for (std::size_t p = 0; p <= text.size(); ++p) {
        if (p == text.size() || text[p] == ' ') {
            starts.push_back(p);  // the end of the word's last character
            endWord();
        } else if (startsCharacter(text[p])) {
            starts.push_back(p);
        }
    }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    static constexpr char kHex[] = "0123456789abcdef";
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        std::string& g = out.emplace_back();
        g.reserve(piece.size() * 2);
        for (unsigned char ch : piece) {
            g += kHex[ch >> 4];
            g += kHex[ch & 0xFu];
        }
    }
    return out;
}

std::vector<std::string> piecesToMatch(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
        const std::size_t n = characters(w);
        if (n < 4) continue;
        const std::size_t length = std::min<std::size_t>(n, 5);  // a word of four is its own piece
        for (std::string& g : piecesOf(w, length, length))
            if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    }
    return out;
}

bool registerSearchPieces(sqlite3* db) {
    return sqlite3_create_function_v2(db, "search_pieces", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &piecesFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The returned views point into `words`, which must outlive them.
std::vector<std::string_view> digitGramsToMatch(const std::vector<std::string>& words) {
    std::vector<std::string_view> out;
    auto add = [&out](std::string_view g) {
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    for (std::string_view w : words) {
        for (std::size_t p = 0; p < w.size();) {
            if (!digit(w[p])) {
                ++p;
                continue;
            }
            std::size_t end = p;
            while (end < w.size() && digit(w[end])) ++end;
            // Example: a 12-digit run at offset 0 gives [0,5), [5,10) and its last five [7,12); a
            // run of exactly five gives one piece twice, which add keeps once.
            if (end - p >= kDigitGram) {
                for (std::size_t g = p; g + kDigitGram <= end; g += kDigitGram) add(w.substr(g, kDigitGram));
                add(w.substr(end - kDigitGram, kDigitGram));
            }
            p = end;
        }
    }
    return out;
}

}  // namespace server
