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

// How many characters the UTF-8 text holds.
std::size_t characters(std::string_view text);

// The distinct pieces of `shortest` to `longest` characters (a letter outside ASCII stays whole
// UTF-8) of each space-separated word of a folded text, each written as the hex digits of its
// bytes, sorted. Pieces across a space are left out: a typed word never holds one. The index of
// pieces keeps a part's pieces of four and five characters as its words.
std::vector<std::string> piecesOf(std::string_view text, std::size_t shortest, std::size_t longest);

// What the index of pieces is asked for: each five-letter piece of every word of five letters or
// more (they hold all its shorter pieces), and every word of four letters itself; duplicates once.
// Empty when no word has four letters: words of three are asked of the trigram index.
std::vector<std::string> piecesToMatch(const std::vector<std::string>& words);

// Registers on the connection (false when SQLite refuses) search_pieces(text), a part's pieces of
// four and five characters joined by spaces (NULL for NULL), which the index of pieces reads
// (migration 7). Every connection of the server has it, so any of them can rebuild the index.
bool registerSearchPieces(sqlite3* db);

// Runs of this many ASCII digits or more are looked up in the index of digit pieces (the view
// `stock_search_digit_text` of migration 5 cuts pieces of this length).
constexpr std::size_t kDigitGram = 5;

// The five-digit pieces of the words' digit runs to ask the digit index for: for each run of at
// least five digits, pieces from its start every five digits and the run's last five (together
// they cover the run). Empty when no word holds such a run. Duplicates are dropped.
std::vector<std::string_view> digitGramsToMatch(const std::vector<std::string>& words);

}  // namespace server
