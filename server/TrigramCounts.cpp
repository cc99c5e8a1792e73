#include "server/TrigramCounts.h"

#include <algorithm>
#include <limits>

namespace server {

namespace {

constexpr std::uint32_t kCommon = std::numeric_limits<std::uint32_t>::max();

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }

// Up to seven bytes and their length in one number; false for longer trigrams.
bool keyOf(std::string_view t, std::uint64_t& key) {
    if (t.empty() || t.size() > 7) return false;
    key = std::uint64_t(t.size()) << 56;
    for (std::size_t i = 0; i < t.size(); ++i) key |= std::uint64_t(static_cast<unsigned char>(t[i])) << (8 * i);
    return true;
}

}  // namespace

std::vector<std::string_view> trigramsOf(std::string_view word) {
    std::vector<std::size_t> starts;
    for (std::size_t p = 0; p < word.size(); ++p)
        if (startsCharacter(word[p])) starts.push_back(p);
    starts.push_back(word.size());
    std::vector<std::string_view> out;
    for (std::size_t k = 0; k + 3 < starts.size(); ++k) out.push_back(word.substr(starts[k], starts[k + 3] - starts[k]));
    return out;
}

void TrigramCounts::add(std::string_view text) {
    const std::uint32_t self = texts_ + 1;
    std::size_t a = 0;  // start of the trigram
    // Walk the character starts three at a time without building the whole list.
    auto next = [&text](std::size_t p) {
        ++p;
        while (p < text.size() && !startsCharacter(text[p])) ++p;
        return p;
    };
    while (a < text.size()) {
        std::size_t b = next(a), c = b < text.size() ? next(b) : b, d = c < text.size() ? next(c) : c;
        if (c >= text.size()) break;
        std::uint64_t key;
        if (keyOf(text.substr(a, d - a), key)) {
            Count& seen = counts_[key];
            if (seen.lastText != self) {  // once per text, however often it repeats in it
                seen.lastText = self;
                ++seen.texts;
            }
        }
        a = b;
    }
    ++texts_;
}

std::uint32_t TrigramCounts::count(std::string_view trigram) const {
    std::uint64_t key;
    if (!keyOf(trigram, key)) return kCommon;
    auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second.texts;
}

namespace {

// The cheapest trigrams of one word (by summed counts) that together touch every character
// of it. A word's neighbouring trigrams share two characters and mostly stand in the same
// texts, so the rarest few alone can all come from one end of the word and leave the rest
// of it unasked: "SAC--1" by its rarest three is every "SAC--" code.
std::vector<std::size_t> cheapestCover(const std::vector<std::uint64_t>& cost) {
    const std::size_t m = cost.size();
    // best[i]: the cheapest set that covers the word up to trigram i's end and ends with it.
    std::vector<std::uint64_t> best(cost);
    std::vector<std::size_t> from(m, m);
    for (std::size_t i = 1; i < m; ++i) {
        best[i] = std::numeric_limits<std::uint64_t>::max();
        // The trigram before it must reach the character just before this one.
        for (std::size_t j = i >= 3 ? i - 3 : 0; j < i; ++j)
            if (best[j] + cost[i] < best[i]) {
                best[i] = best[j] + cost[i];
                from[i] = j;
            }
    }
    std::vector<std::size_t> out;
    for (std::size_t i = m - 1; i < m; i = from[i]) out.push_back(i);
    return out;
}

}  // namespace

std::vector<std::string_view> trigramsToMatch(const std::vector<std::vector<std::string_view>>& words,
                                              const TrigramCounts* counts, std::size_t most, TopUp topUp) {
    struct Candidate {
        std::string_view trigram;
        std::uint32_t count;
    };
    auto byCount = [](const Candidate& a, const Candidate& b) { return a.count < b.count; };
    std::vector<Candidate> all;
    auto contains = [](const std::vector<Candidate>& list, std::string_view t) {
        return std::any_of(list.begin(), list.end(), [t](const Candidate& c) { return c.trigram == t; });
    };
    for (const auto& word : words)
        for (std::string_view t : word)
            if (!contains(all, t)) all.push_back({t, counts ? counts->count(t) : 0});
    std::vector<std::string_view> out;
    if (!counts) {
        for (auto& c : all) out.push_back(c.trigram);
        return out;
    }
    // Every word is covered end to end; of a long word's cover only its rarest few go in.
    std::vector<Candidate> chosen;
    for (const auto& word : words) {
        if (word.empty()) continue;
        std::vector<std::uint64_t> cost;  // a trigram no part holds still costs a list to ask for
        for (std::string_view t : word) cost.push_back(std::uint64_t(counts->count(t)) + 1);
        std::vector<Candidate> cover;
        for (std::size_t i : cheapestCover(cost))
            if (!contains(cover, word[i])) cover.push_back({word[i], static_cast<std::uint32_t>(cost[i] - 1)});
        std::stable_sort(cover.begin(), cover.end(), byCount);
        if (cover.size() > most) cover.resize(most);
        for (auto& c : cover)
            if (!contains(chosen, c.trigram)) chosen.push_back(c);
    }
    // Then the rarest of the rest, up to `most` in all (with FarRarerOnly, only the far rarer).
    std::stable_sort(all.begin(), all.end(), byCount);
    std::uint32_t rarestChosen = std::numeric_limits<std::uint32_t>::max();
    for (auto& c : chosen) rarestChosen = std::min(rarestChosen, c.count);
    for (auto& c : all) {
        if (chosen.size() >= most) break;
        if (topUp == TopUp::FarRarerOnly && c.count > rarestChosen / 4) break;
        if (!contains(chosen, c.trigram)) chosen.push_back(c);
    }
    std::stable_sort(chosen.begin(), chosen.end(), byCount);
    for (auto& c : chosen) out.push_back(c.trigram);
    return out;
}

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
