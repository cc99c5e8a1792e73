#pragma once
// The SQLite store keeps on each stock row the columns a search answer shows as one text,
// `answer_text` (see its migration): nine whole numbers, each followed by a space, then fourteen
// texts, each as its length in bytes, ':' and its bytes. A search reads that one column instead of
// twenty-three.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "server/Model.h"
#include "server/StoreRows.h"

namespace server::rows {

// Reads `answer` into `s` (its texts borrow from `answer` and `names`, or are copied into a
// Stock); the other fields of `s` are left as they are. False when `answer` is not of that form,
// with `s` partly written.
template <class Text>
bool readAnswerText(std::string_view answer, BasicStock<Text>& s, const StockNames& names) {
    const char* at = answer.data();
    const char* const end = at + answer.size();
    std::int64_t n[9];
    for (std::int64_t& v : n) {
        auto r = std::from_chars(at, end, v);
        if (r.ec != std::errc() || r.ptr == end || *r.ptr != ' ') return false;
        at = r.ptr + 1;
    }
    auto text = [&at, end](Text& to) {
        std::size_t length = 0;
        auto r = std::from_chars(at, end, length);
        if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':' || length > static_cast<std::size_t>(end - r.ptr - 1))
            return false;
        setText(to, std::string_view(r.ptr + 1, length));
        at = r.ptr + 1 + length;
        return true;
    };
    if (!(text(s.code) && text(s.name) && text(s.otherName) && text(s.finishCode) && text(s.makerCode) &&
          text(s.oem[0]) && text(s.oem[1]) && text(s.oem[2]) && text(s.oem[3]) && text(s.oemNo) &&
          text(s.specialCode) && text(s.deptCode) && text(s.productCode) && text(s.unit)) ||
        at != end)
        return false;
    auto name = [](const auto& byId, std::int64_t id, Text& to) {
        auto it = byId.find(id);
        setText(to, it == byId.end() ? std::string_view() : std::string_view(it->second));
    };
    s.barcodeNo = n[0];
    name(names.brand, n[1], s.brand);
    name(names.model, n[2], s.model);
    name(names.group, n[3], s.group);
    s.vat = static_cast<int>(n[4]);
    s.state = static_cast<int>(n[5]);
    s.warehouse2 = n[6] != 0;
    s.isNew = n[7] != 0;
    s.isCampaign = n[8] != 0;
    return true;
}

}  // namespace server::rows
