#pragma once
// The pieces of text the catalogue search asks its indexes for. The indexes keep no positions,
// only which parts hold a piece: a query of short pieces offers every part that holds them
// anywhere, and each offered part is then checked for the typed words in full. The longer the
// pieces, the fewer parts are offered that lack the words.

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace server {

// Words of this many characters or more are looked up by their pieces of this length; shorter
// ones by the trigram index.
constexpr std::size_t kQuadGram = 4;

// The distinct pieces of four characters (a letter outside ASCII stays whole UTF-8) of each
// space-separated word of a folded text, each written as the hex digits of its bytes, sorted.
// Pieces across a space are left out: a typed word never holds one. The index of four-letter
// pieces keeps a part's pieces as its words; a word's own pieces are what it is asked for.
std::vector<std::string> quadGramsOf(std::string_view text);

// Registers quad_grams(text) on the connection (false when SQLite refuses): quadGramsOf(text)
// joined by spaces (NULL for NULL), what the index of four-letter pieces reads for each part
// (migration 6). Every connection of the server has it, so any of them can rebuild that index.
bool registerQuadGrams(sqlite3* db);

// Runs of this many ASCII digits or more are looked up in the index of digit pieces (the view
// `stock_search_digit_text` of migration 5 cuts pieces of this length).
constexpr std::size_t kDigitGram = 5;

// The five-digit pieces of the words' digit runs to ask the digit index for: for each run of at
// least five digits, pieces from its start every five digits and the run's last five (together
// they cover the run). Empty when no word holds such a run. Duplicates are dropped.
std::vector<std::string_view> digitGramsToMatch(const std::vector<std::string>& words);

}  // namespace server
