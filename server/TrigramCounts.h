#pragma once
// How many texts of the search index contain each trigram, from a sample of the parts. The
// search asks the index for the rarest trigrams of the typed words only: a trigram found in
// most parts adds a long list to read and removes almost nothing. The counts only guide that
// choice; every word is still checked in full on each candidate row, so stale counts cost
// speed, never a wrong answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server {

// The trigrams of a folded word, by characters (a letter outside ASCII stays whole UTF-8).
std::vector<std::string_view> trigramsOf(std::string_view word);

class TrigramCounts {
public:
    // Counts each distinct trigram of the text once.
    void add(std::string_view text);
    // Texts added that contain the trigram; trigrams too long to be counted read as common.
    std::uint32_t count(std::string_view trigram) const;
    std::uint32_t texts() const { return texts_; }

private:
    struct Count {
        std::uint32_t texts = 0;
        std::uint32_t lastText = 0;  // 1 + the number of the text that counted it last
    };
    std::unordered_map<std::uint64_t, Count> counts_;
    std::uint32_t texts_ = 0;
};

// The trigrams to put into the index query for these words (each word as its trigrams in
// order): for every word the cheapest trigrams that touch each of its characters (at most
// `most` of them, the rarest), then the rarest others up to `most` in all. Without counts,
// all of them. Duplicates are dropped; the order is the rarest first.
//
// A further trigram about as common as the covers' mostly stands where they stand (the "C--" of
// "SAC--1") and only adds a list to walk; one held by far fewer parts cuts the walk short (the
// "CIF" of "DCIFIL", which no part holds). With FarRarerOnly only those go in, held by at most a
// quarter as many parts as the rarest trigram chosen before; the search asks the full choice
// when that query offers many rows that do not hold the words.
enum class TopUp { Rarest, FarRarerOnly };
std::vector<std::string_view> trigramsToMatch(const std::vector<std::vector<std::string_view>>& words,
                                              const TrigramCounts* counts, std::size_t most = 3,
                                              TopUp topUp = TopUp::Rarest);

// Runs of this many ASCII digits or more are looked up in the index of digit pieces (the view
// `stock_search_digit_text` of migration 5 cuts pieces of this length).
constexpr std::size_t kDigitGram = 5;

// The five-digit pieces of the words' digit runs to ask the digit index for: for each run of at
// least five digits, pieces from its start every five digits and the run's last five (together
// they cover the run). Empty when no word holds such a run. Duplicates are dropped.
std::vector<std::string_view> digitGramsToMatch(const std::vector<std::string>& words);

}  // namespace server
