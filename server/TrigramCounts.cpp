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
    scratch_.clear();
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
        if (keyOf(text.substr(a, d - a), key)) scratch_.push_back(key);
        a = b;
    }
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
    for (std::uint64_t k : scratch_) ++counts_[k];
    ++texts_;
}

std::uint32_t TrigramCounts::count(std::string_view trigram) const {
    std::uint64_t key;
    if (!keyOf(trigram, key)) return kCommon;
    auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second;
}

std::vector<std::string_view> trigramsToMatch(const std::vector<std::vector<std::string_view>>& words,
                                              const TrigramCounts* counts, std::size_t most) {
    struct Candidate {
        std::string_view trigram;
        std::uint32_t count;
    };
    std::vector<Candidate> all;
    for (std::size_t w = 0; w < words.size(); ++w)
        for (std::string_view t : words[w]) {
            bool seen = std::any_of(all.begin(), all.end(), [t](const Candidate& c) { return c.trigram == t; });
            if (!seen) all.push_back({t, counts ? counts->count(t) : 0});
        }
    std::vector<std::string_view> out;
    if (!counts) {
        for (auto& c : all) out.push_back(c.trigram);
        return out;
    }
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.count < b.count; });
    std::vector<bool> covered(words.size(), false);
    // A word's trigrams that were dropped as duplicates of another word's still cover it.
    auto covers = [&words, &covered](std::string_view t) {
        for (std::size_t w = 0; w < words.size(); ++w)
            if (std::find(words[w].begin(), words[w].end(), t) != words[w].end()) covered[w] = true;
    };
    for (auto& c : all) {
        if (out.size() >= most) break;
        out.push_back(c.trigram);
        covers(c.trigram);
    }
    // The rarest trigram of each word that is not yet covered.
    for (auto& c : all) {
        bool needed = false;
        for (std::size_t w = 0; w < words.size(); ++w)
            needed = needed || (!covered[w] && std::find(words[w].begin(), words[w].end(), c.trigram) != words[w].end());
        if (!needed || std::find(out.begin(), out.end(), c.trigram) != out.end()) continue;
        out.push_back(c.trigram);
        covers(c.trigram);
    }
    return out;
}

}  // namespace server
