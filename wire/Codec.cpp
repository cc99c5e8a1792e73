/*
 * Encodes and decodes the remote-call protocol's byte layout: little-endian integers,
 * length-prefixed byte strings and UTF-8 texts, tagged values, tables, and whole frames for each
 * message type. Writers append to a std::string. Readers go through a bounds-checked Reader over
 * one payload, and every decode entry point ends with finish(), so trailing bytes are refused.
 * TableWriter writes table cells straight into their encoded form and keeps `used_` as the end of
 * what counts as written, so it can grow the string ahead and trim it afterwards. FrameDecoder
 * splits a received byte stream into payloads, which decodeMessage then turns into Messages.
 */
#include "wire/Codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace wire {
namespace {

using detail::fromLittle;

// Converts the value to wire byte order first and then appends its sizeof(T) bytes, so a u32
// always adds exactly four bytes whatever the host's endianness.
template <class T>
void put(std::string& out, T v) {
    v = fromLittle(v);
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

void putU8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
void putU32(std::string& out, std::uint32_t v) { put(out, v); }

// Kept out of line and cold so that checkedLength, which is inlined at every length write, stays
// small.
[[noreturn, gnu::cold, gnu::noinline]] void tooLongToSend(const char* what) {
    throw Error(std::string(what) + " is too long to send");
}

// Every length prefix on the wire is 32 bits; a size above 4294967295 throws instead of being
// silently truncated by the cast.
inline std::uint32_t checkedLength(std::size_t n, const char* what) {
    if (n > std::numeric_limits<std::uint32_t>::max()) [[unlikely]]
        tooLongToSend(what);
    return static_cast<std::uint32_t>(n);
}

// A 32-bit length followed by the raw bytes; this layout is shared by byte strings, texts,
// streams, objects and error texts.
void putBytes(std::string& out, std::string_view s, const char* what) {
    putU32(out, checkedLength(s.size(), what));
    out.append(s);
}

// Validation happens before anything is appended, so a refused text leaves `out` unchanged.
void putText(std::string& out, std::string_view s, const char* what) {
    if (!isValidUtf8(s)) throw Error(std::string("cannot send ") + what + ": not valid UTF-8");
    putBytes(out, s, what);
}

// Bounds-checked little-endian reader over one payload.
class Reader {
public:
    // `begin_` stays at the payload start so that error texts can report an offset. `limits` is
    // held by reference and must outlive the reader.
    Reader(std::string_view data, const Limits& limits) : p_(data.data()), end_(data.data() + data.size()), begin_(data.data()), limits_(limits) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    const Limits& limits() const { return limits_; }

    // Every read goes through this check, so no read ever passes `end_`.
    void need(std::size_t n, const char* what) const {
        if (remaining() < n) [[unlikely]]
            truncated(n, what);
    }
    // memcpy into a local avoids unaligned access. The cursor advances only after need() has
    // passed.
    template <class T>
    T get(const char* what) {
        need(sizeof(T), what);
        T v;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return fromLittle(v);
    }
    std::uint8_t u8(const char* what) { return get<std::uint8_t>(what); }
    std::uint32_t u32(const char* what) { return get<std::uint32_t>(what); }
    // Any byte other than 0 or 1 is refused rather than treated as true, so each boolean has
    // exactly one encoding.
    bool boolean(const char* what) {
        std::uint8_t b = u8(what);
        if (b > 1) [[unlikely]]
            notBoolean(b, what);
        return b == 1;
    }
    // The returned view points into the payload and is valid only as long as the payload's bytes
    // are.
    std::string_view bytes(const char* what) {
        std::uint32_t n = u32(what);
        need(n, what);
        std::string_view s(p_, n);
        p_ += n;
        return s;
    }
    // Unlike bytes(), this copies, so the result outlives the payload.
    std::string text(const char* what) {
        std::string_view s = bytes(what);
        if (!isValidUtf8(s)) throw Error(std::string("malformed message: ") + what + " is not valid UTF-8");
        return std::string(s);
    }
    // A declared element count, checked against the bytes left (each element takes at least
    // `minBytes`), so nothing is reserved for elements that cannot be there.
    std::size_t count(const char* what, std::size_t minBytes) {
        // The multiplication is done in 64 bits so it cannot wrap. Example: a count of 1000000000
        // with minBytes 9 and 100 bytes left throws here before anything is reserved.
        std::uint32_t n = u32(what);
        if (static_cast<std::uint64_t>(n) * minBytes > remaining())
            throw Error(std::string("malformed message: ") + what + " " + std::to_string(n) + " exceeds the data present");
        return n;
    }
    // Called last by every decode entry point, so a payload with extra bytes after a valid message
    // is refused.
    void finish() const {
        if (p_ != end_)
            throw Error("malformed message: " + std::to_string(remaining()) + " unexpected trailing bytes");
    }

private:
    // The errors are built apart, so that the checks stay small enough to be inlined.
    [[noreturn, gnu::cold, gnu::noinline]] void truncated(std::size_t n, const char* what) const {
        throw Error(std::string("truncated message: ") + what + " needs " + std::to_string(n) + " bytes at offset " +
                    std::to_string(p_ - begin_) + ", " + std::to_string(remaining()) + " left");
    }
    [[noreturn, gnu::cold, gnu::noinline]] static void notBoolean(std::uint8_t b, const char* what) {
        throw Error(std::string("malformed message: ") + what + " must be 0 or 1, got " + std::to_string(b));
    }

    const char* p_;
    const char* end_;
    const char* begin_;
    const Limits& limits_;
};

// Rejects JSON nested deeper than kMaxJsonDepth before the parser sees it.
void checkJsonDepth(std::string_view s) {
    // Only brackets outside strings are counted; brackets inside quoted text do not add depth.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) throw Error("malformed message: object JSON is nested too deeply");
        } else if (c == ']' || c == '}') {
            // A stray closer never takes depth below zero. Well-formedness is left to the JSON
            // parser; this scan bounds only the nesting.
            if (depth > 0) --depth;
        }
    }
}

const char* fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Integer: return "integer";
    case FieldType::LargeInt: return "large integer";
    case FieldType::Float: return "float";
    case FieldType::Text: return "text";
    case FieldType::DateTime: return "date-time";
    case FieldType::Boolean: return "boolean";
    case FieldType::Blob: return "blob";
    }
    return "unknown";
}

// The valid range 1..7 matches the seven cases handled by fieldTypeName.
bool validFieldType(std::uint8_t t) { return t >= 1 && t <= 7; }

Table readTable(Reader& r) {
    Table t;
    // A column takes at least 4 (name length) + 1 (type) + 4 (size) bytes.
    std::size_t ncols = r.count("column count", 9);
    t.columns.reserve(ncols);
    for (std::size_t i = 0; i < ncols; ++i) {
        Column c;
        c.name = r.text("column name");
        std::uint8_t type = r.u8("column type");
        if (!validFieldType(type)) throw Error("malformed message: unknown column type " + std::to_string(type));
        c.type = static_cast<FieldType>(type);
        c.size = r.get<std::int32_t>("column size");
        t.columns.push_back(std::move(c));
    }
    std::uint32_t rows = r.u32("row count");
    // With no columns, the cell count computed below would be zero whatever the row count, so any
    // nonzero row count is refused outright.
    if (ncols == 0) {
        if (rows != 0) throw Error("malformed message: a table without columns cannot have rows");
        return t;
    }
    // This product is done in 64 bits: 4294967295 rows times any column count cannot wrap.
    std::uint64_t cells = static_cast<std::uint64_t>(rows) * ncols;
    if (cells > r.limits().maxTableCells)
        throw Error("table too large: " + std::to_string(rows) + " rows x " + std::to_string(ncols) +
                    " columns exceeds the limit of " + std::to_string(r.limits().maxTableCells) + " cells");
    // Every cell takes at least its presence byte.
    if (cells > r.remaining())
        throw Error("malformed message: row count " + std::to_string(rows) + " exceeds the data present");
    // Both checks above bound this value, by the cell limit and by the bytes present, so the
    // reservation is never larger than what the payload supports.
    t.cells.reserve(static_cast<std::size_t>(cells));
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::size_t col = 0; col < ncols; ++col) {
            if (!r.boolean("cell presence")) {
                t.cells.emplace_back();
                continue;
            }
            switch (t.columns[col].type) {
            // A 32-bit integer column is widened into the cell's int64; the writer narrows it
            // again, refusing values outside 32 bits.
            case FieldType::Integer: t.cells.emplace_back(std::in_place_type<std::int64_t>, r.get<std::int32_t>("integer cell")); break;
            case FieldType::LargeInt: t.cells.emplace_back(std::in_place_type<std::int64_t>, r.get<std::int64_t>("large integer cell")); break;
            case FieldType::Float:
            // DateTime shares the 8-byte double layout with Float and is stored as a double cell.
            case FieldType::DateTime: t.cells.emplace_back(std::in_place_type<double>, r.get<double>("float cell")); break;
            case FieldType::Text: {
                std::string_view s = r.bytes("text cell");
                if (!isValidUtf8(s)) throw Error("malformed message: text cell is not valid UTF-8");
                t.cells.emplace_back(std::in_place_type<std::string>, s);
                break;
            }
            case FieldType::Boolean: t.cells.emplace_back(std::in_place_type<bool>, r.boolean("boolean cell")); break;
            case FieldType::Blob: t.cells.emplace_back(std::in_place_type<Blob>, Blob{std::string(r.bytes("blob cell"))}); break;
            }
        }
    }
    return t;
}

Value readValue(Reader& r) {
    std::uint8_t kind = r.u8("value kind");
    // A byte outside the enum's values matches no case and reaches the throw after the switch.
    switch (static_cast<Kind>(kind)) {
    case Kind::Null: return Value();
    case Kind::Int32: return Value::int32(r.get<std::int32_t>("int32"));
    case Kind::Int64: return Value::int64(r.get<std::int64_t>("int64"));
    case Kind::Double: return Value::real(r.get<double>("double"));
    case Kind::Bool: return Value::boolean(r.boolean("bool"));
    case Kind::Text: return Value::text(r.text("text"));
    case Kind::Object: {
        std::string_view json = r.bytes("object");
        checkJsonDepth(json);
        // Passing `false` makes the parser return a discarded value instead of throwing, and that
        // value is reported below as invalid JSON.
        auto parsed = nlohmann::ordered_json::parse(json.begin(), json.end(), nullptr, false);
        if (parsed.is_discarded()) throw Error("malformed message: object is not valid JSON");
        // JSON null is accepted alongside objects; arrays, numbers and strings are refused.
        if (!parsed.is_object() && !parsed.is_null())
            throw Error("malformed message: object must be a JSON object or null");
        return Value::object(std::move(parsed));
    }
    case Kind::RowSet: return Value::rowSet(readTable(r));
    case Kind::DataPacket: return Value::dataPacket(readTable(r));
    case Kind::Stream: return Value::stream(std::string(r.bytes("stream")));
    }
    throw Error("malformed message: unknown value kind " + std::to_string(kind));
}

std::vector<Value> readValues(Reader& r) {
    // Each value takes at least its kind byte, hence a minimum of 1.
    std::size_t n = r.count("value count", 1);
    std::vector<Value> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) values.push_back(readValue(r));
    return values;
}

void appendValues(std::string& out, const std::vector<Value>& values) {
    putU32(out, checkedLength(values.size(), "value list"));
    for (const auto& v : values) appendValue(out, v);
}

// Writes a placeholder length prefix; finishFrame fills it in.
std::string startFrame(MessageType type) {
    // Four zero bytes hold the place of the length prefix and are followed by the message type
    // byte; the payload body is appended after them.
    std::string out(4, '\0');
    putU8(out, static_cast<std::uint8_t>(type));
    return out;
}

std::string finishFrame(std::string out) {
    // The length excludes the 4-byte prefix itself. It is checked against kMaxFrameSize before
    // being stored, so this side never sends a frame the peer's decoder would refuse by default.
    std::uint32_t len = checkedLength(out.size() - 4, "message");
    if (len > kMaxFrameSize) throw Error("message of " + std::to_string(len) + " bytes exceeds the frame limit of " + std::to_string(kMaxFrameSize) + " bytes");
    len = fromLittle(len);
    std::memcpy(out.data(), &len, 4);
    return out;
}

}  // namespace

namespace {
// The bytes' high bits gathered (a byte above ASCII leaves one of 0x8080808080808080 set),
// eight bytes at a time without a branch per byte; with `copy`, the bytes go to `to` on the
// way. The last bytes overlap what was read, a text under eight bytes is read as two words of
// four or as its first, middle and last byte: nothing outside the n bytes is touched.
template <bool copy>
std::uint64_t highBits(const char* from, std::size_t n, char* to) {
    // All loads use memcpy, so unaligned input is fine. When copying, overlapping loads write the
    // same bytes to the same offsets in `to`, so the overlap does no harm.
    std::uint64_t high = 0;
    auto take = [&](std::size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        high |= word;
        if constexpr (copy) std::memcpy(to + at, &word, sizeof word);
    };
    if (n >= 8) {
        std::size_t i = 0;
        // Whole words first. Example: with n = 11, words are taken at offsets 0 and 3, so bytes 3
        // to 7 are read twice and byte 10 is covered.
        for (; i + 8 <= n; i += 8) take(i, std::uint64_t{});
        if (i < n) take(n - 8, std::uint64_t{});
    } else if (n >= 4) {
        // For 4 to 7 bytes, two 32-bit words are taken at offset 0 and at n-4. For n = 5 these are
        // offsets 0 and 1.
        take(0, std::uint32_t{});
        take(n - 4, std::uint32_t{});
    } else if (n > 0) {
        // For 1 to 3 bytes, three single-byte loads cover every byte: n = 3 reads offsets 0, 1 and
        // 2, and n = 1 reads offset 0 three times.
        take(0, std::uint8_t{});
        take(n / 2, std::uint8_t{});
        take(n - 1, std::uint8_t{});
    }
    return high & 0x8080808080808080ull;
}

// The full check, for a text that holds a byte above ASCII.
bool wellFormed(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        // ASCII fast path, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (const std::uint64_t high = w & 0x8080808080808080ull) {
                // Straight to the first byte with its high bit set.
                p += (std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high)) / 8;
                break;
            }
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        // Reached when fewer than eight bytes remain or right after the jump above. A byte below
        // 0x80 here is an ASCII byte in the tail.
        if (c < 0x80) { ++p; continue; }
        std::size_t n;
        std::uint32_t cp;
        // Lead bytes C0 and C1 (always overlong), 80 to BF (continuation bytes) and F5 to FF are
        // refused here. `n` is the number of continuation bytes that must follow.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // The sequence needs n+1 bytes from `p`; fewer than that means it is truncated at the end.
        if (static_cast<std::size_t>(end - p) <= n) return false;
        for (std::size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong three-byte forms (for example E0 80 80 decodes to 0) and UTF-16
        // surrogates. Four-byte forms must encode U+10000 to U+10FFFF.
        if (n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        p += n + 1;
    }
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // When no byte has its high bit set the text is plain ASCII and therefore valid, so the full
    // decode runs only for texts with a byte above ASCII.
    return highBits<false>(s.data(), s.size(), nullptr) == 0 || wellFormed(p, p + s.size());  // most texts are ASCII
}

std::string toValidUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Longest valid sequence starting here, else one replacement character.
        std::size_t n = 0;
        // Tries lengths 1 to 4 and keeps the first that validates; a sequence's shorter prefixes
        // never validate. Example: C3 41 gives no valid length at C3, so C3 becomes U+FFFD and 41
        // is copied on the next step.
        for (std::size_t len = 1; len <= 4 && i + len <= s.size(); ++len)
            if (isValidUtf8(s.substr(i, len))) { n = len; break; }
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

namespace {

// Bytes a cell takes on the wire when it holds its column's type (others are refused when written).
std::size_t cellSize(const Cell& cell, FieldType type) {
    // Each cell has one presence byte. A null cell is that byte alone; text and blob cells add a
    // 4-byte length and their bytes.
    if (std::holds_alternative<std::monostate>(cell)) return 1;
    if (const auto* v = std::get_if<std::string>(&cell)) return 1 + 4 + v->size();
    if (const auto* v = std::get_if<Blob>(&cell)) return 1 + 4 + v->bytes.size();
    // Integer cells take 4 bytes, Boolean cells 1, and LargeInt, Float and DateTime cells 8. This
    // mirrors what the TableWriter methods write.
    return type == FieldType::Integer ? 1 + 4 : type == FieldType::Boolean ? 1 + 1 : 1 + 8;
}

}  // namespace

// The column types are all checked before anything is written, so an unknown type leaves `out` as
// it was.
TableWriter::TableWriter(std::string& out, const std::vector<Column>& columns) : out_(out), columns_(columns) {
    for (const auto& c : columns_)
        if (!validFieldType(static_cast<std::uint8_t>(c.type))) throw Error("cannot send table: column has an unknown type");
    putU32(out_, checkedLength(columns_.size(), "column list"));
    types_.reserve(columns_.size());
    for (const auto& c : columns_) {
        putText(out_, c.name, "column name");
        putU8(out_, static_cast<std::uint8_t>(c.type));
        put(out_, c.size);
        types_.push_back(c.type);
    }
    // The row count is not known yet. A zero goes here for now, and finish() overwrites it at this
    // offset.
    rowCountAt_ = out_.size();
    putU32(out_, 0);
    // From here on, `out_` may extend past `used_` with unwritten slack; only the bytes before
    // `used_` are table bytes.
    used_ = out_.size();
}

TableWriter::~TableWriter() {
    // Trims the slack that grow() added, so `out` ends at the last complete cell even when a throw
    // cut the table short.
    if (out_.size() > used_) out_.resize(used_);
}

// Example: with used_ 40000, an out_ size of 40000 and a capacity of 1000000, the new size is
// min(80000, 1000000) = 80000. With size 100, it is used_ + n + 16384 instead, because doubling
// would give only 200.
void TableWriter::grow(std::size_t n) {
    // Doubling, but within room reserved beforehand while it lasts (a small answer does not
    // clear all of a large reservation).
    out_.resize(std::max(used_ + n + 16384, std::min(2 * out_.size(), out_.capacity())));
}

void TableWriter::noColumns() { throw Error("cannot send table: cells without columns"); }

void TableWriter::mismatch() const {
    const Column& c = columns_[col_];
    throw Error("cannot send table: row " + std::to_string(rows_) + " column \"" + c.name + "\" (" +
                fieldTypeName(c.type) + ") holds a value of another type");
}

void TableWriter::null() {
    // Called only for its checks: it throws when the table has no columns, and a null is allowed
    // in a column of any type.
    type();
    *room(1) = 0;
    advance();
}

void TableWriter::otherInteger(std::int64_t v) {
    switch (type()) {
    case FieldType::Integer:
        // Values outside 32 bits get here from integer() and are refused only when the column is a
        // 32-bit Integer column.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            throw Error("cannot send table: value " + std::to_string(v) + " does not fit the 32-bit column \"" +
                        columns_[col_].name + "\"");
        present(static_cast<std::int32_t>(v));
        break;
    case FieldType::LargeInt: present(v); break;
    case FieldType::Float:
    // Widening to double can lose precision for magnitudes above 2^53.
    case FieldType::DateTime: present(static_cast<double>(v)); break;
    default: mismatch();
    }
    advance();
}

// The presence byte and the length of a text or blob cell of n bytes, with room for its bytes,
// after what counts as written: the caller puts the bytes at the pointer returned and counts the
// cell (5 + n bytes) once it is whole. Inlined: every text cell of a large answer passes here.
[[gnu::always_inline]] inline char* TableWriter::cellHead(std::size_t n, const char* what) {
    // The length is written now but `used_` is not advanced. The caller counts the cell, so a text
    // that then fails validation is not kept.
    const std::uint32_t len = fromLittle(checkedLength(n, what));
    // The room needed is the 5-byte head plus n bytes of content.
    if (out_.size() - used_ < 5 + n) grow(5 + n);
    char* p = out_.data() + used_;
    p[0] = 1;
    std::memcpy(p + 1, &len, 4);
    return p + 5;
}

// Copies and checks the text in one pass: only a text with a byte above ASCII is checked in full,
// and the cell counts as written only once it has passed.
void TableWriter::text(std::string_view v) {
    if (type() != FieldType::Text) mismatch();
    const std::size_t n = v.size();
    // One pass copies the text into place and gathers its high bits. Only when some byte is above
    // ASCII does wellFormed rescan the copied text's source.
    if (highBits<true>(v.data(), n, cellHead(n, "text cell")) != 0) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.data());
        if (!wellFormed(b, b + n)) throw Error("cannot send text cell: not valid UTF-8");
    }
    // Only now does the cell count as written. After the throw above, `used_` is unchanged, and
    // the destructor or finish() trims the copied bytes away.
    used_ += 5 + n;
    advance();
}

void TableWriter::boolean(bool v) {
    if (type() != FieldType::Boolean) mismatch();
    present(static_cast<std::uint8_t>(v ? 1 : 0));
    advance();
}

void TableWriter::blob(std::string_view bytes) {
    if (type() != FieldType::Blob) mismatch();
    // Blob bytes are copied without any check; only the 32-bit length limit applies, inside
    // cellHead.
    std::memcpy(cellHead(bytes.size(), "blob cell"), bytes.data(), bytes.size());
    used_ += 5 + bytes.size();
    advance();
}

void TableWriter::cell(const Cell& c) {
    // A variant holding none of these alternatives, the empty state, is written as null.
    if (const auto* v = std::get_if<std::int64_t>(&c)) integer(*v);
    else if (const auto* d = std::get_if<double>(&c)) real(*d);
    else if (const auto* s = std::get_if<std::string>(&c)) text(*s);
    else if (const auto* b = std::get_if<bool>(&c)) boolean(*b);
    else if (const auto* bl = std::get_if<Blob>(&c)) blob(bl->bytes);
    else null();
}

void TableWriter::finish() {
    // A partial last row would leave the cell count misaligned with the columns, so finish()
    // refuses it.
    if (col_ != 0) throw Error("cannot send table: the last row is incomplete");
    std::uint32_t n = fromLittle(checkedLength(rows_, "row list"));
    // Fills the placeholder the constructor left at `rowCountAt_`, in wire byte order.
    std::memcpy(out_.data() + rowCountAt_, &n, sizeof n);
    out_.resize(used_);
}

void appendTable(std::string& out, const Table& t) {
    if (!t.columns.empty() && t.cells.size() % t.columns.size() != 0)
        throw Error("cannot send table: cell count is not a multiple of the column count");
    if (t.columns.empty() && !t.cells.empty()) throw Error("cannot send table: cells without columns");
    // On any throw, `out` is cut back to `begin`. This also covers bytes that the TableWriter
    // destructor kept.
    const std::size_t begin = out.size();  // a table that cannot be sent leaves nothing behind
    try {
        // The exact size first, so a large table is written without reallocations.
        std::size_t size = 64;
        for (const auto& c : t.columns) size += 4 + c.name.size() + 1 + 4;
        const std::size_t width = t.columns.size();
        // `col` wraps to 0 at `width` without a division, tracking each cell's column so the size
        // uses the right type. The 64 added above is slack beyond the column and cell sizes.
        for (std::size_t i = 0, col = 0; i < t.cells.size(); ++i, col = col + 1 == width ? 0 : col + 1)
            size += cellSize(t.cells[i], t.columns[col].type);
        out.reserve(begin + size);
        TableWriter w(out, t.columns);
        for (const Cell& cell : t.cells) w.cell(cell);
        w.finish();
    } catch (...) {
        // The partly written table, including any placeholder row count, is removed before the
        // exception is rethrown.
        out.resize(begin);
        throw;
    }
}

std::string encodeTable(const Table& t) {
    std::string out;
    appendTable(out, t);
    return out;
}

Table decodeTable(std::string_view bytes, const Limits& limits) {
    Reader r(bytes, limits);
    Table t = readTable(r);
    r.finish();
    return t;
}

void appendValue(std::string& out, const Value& v) {
    putU8(out, static_cast<std::uint8_t>(v.kind()));
    switch (v.kind()) {
    case Kind::Null: break;
    case Kind::Int32: put(out, v.asInt32()); break;
    case Kind::Int64: put(out, v.asInt64()); break;
    case Kind::Double: put(out, v.asDouble()); break;
    case Kind::Bool: putU8(out, v.asBool() ? 1 : 0); break;
    case Kind::Text: putText(out, v.asText(), "text"); break;
    case Kind::Object: {
        std::string json;
        try {
            // The library's exceptions from dump are turned into wire::Error, so callers see only
            // one error type.
            json = v.asObject().dump();
        } catch (const nlohmann::json::exception& e) {
            throw Error(std::string("cannot send object: ") + e.what());
        }
        putBytes(out, json, "object");
        break;
    }
    case Kind::RowSet:
    case Kind::DataPacket:
        // A table that is already encoded is appended as it is, after the kind byte written above,
        // without being encoded again.
        if (const std::string* encoded = v.encodedTable()) out.append(*encoded);
        else appendTable(out, v.asTable());
        break;
    case Kind::Stream: putBytes(out, v.asStream(), "stream"); break;
    }
}

Value decodeValue(std::string_view bytes, const Limits& limits) {
    Reader r(bytes, limits);
    Value v = readValue(r);
    r.finish();
    return v;
}

std::string frame(std::string_view payload) {
    std::string out;
    out.reserve(payload.size() + 4);
    putU32(out, checkedLength(payload.size(), "message"));
    out.append(payload);
    return out;
}

// Writes only the protocol name and version, without credentials.
std::string encodeHelloFrame() { return encodeHelloFrame(kProtocolName, kProtocolVersion); }

std::string encodeHelloFrame(std::string_view protocol, std::uint16_t version) {
    std::string out = startFrame(MessageType::Hello);
    putBytes(out, protocol, "protocol name");
    put(out, version);
    return finishFrame(std::move(out));
}

// Sets hasCredentials, so the three credential texts follow the version.
std::string encodeClientHelloFrame(const Credentials& c) {
    return encodeHelloFrame(Hello{std::string(kProtocolName), kProtocolVersion, true, c});
}

std::string encodeHelloFrame(const Hello& h) {
    std::string out = startFrame(MessageType::Hello);
    putBytes(out, h.protocol, "protocol name");
    put(out, h.version);
    if (h.hasCredentials) {
        const Credentials& c = h.credentials;
        // The three texts are always written in this fixed order, which decodeMessage reads in the
        // same order. Each is limited to kMaxCredentialText bytes.
        for (const std::string* t : {&c.computerId, &c.user, &c.password}) {
            if (t->size() > kMaxCredentialText) throw Error("credential text too long");
            putText(out, *t, "credentials");
        }
    }
    return finishFrame(std::move(out));
}

std::string encodeCallFrame(const Call& call) {
    std::string out = startFrame(MessageType::Call);
    putText(out, call.command, "command");
    appendValues(out, call.params);
    return finishFrame(std::move(out));
}

std::string encodeAnswerFrame(const Answer& answer) {
    std::string out = startFrame(MessageType::Answer);
    // Status byte 0 is followed by the value list. Status 1 is followed by the error text.
    if (answer.ok) {
        putU8(out, 0);
        appendValues(out, answer.values);
    } else {
        putU8(out, 1);
        // The error text is repaired rather than validated, so an answer carrying a bad error text
        // can still be sent; each invalid byte becomes U+FFFD.
        putBytes(out, toValidUtf8(answer.error), "error text");
    }
    return finishFrame(std::move(out));
}

std::string encodeAbortFrame(std::string_view text) {
    std::string out = startFrame(MessageType::Abort);
    putBytes(out, toValidUtf8(text), "abort text");
    return finishFrame(std::move(out));
}

Message decodeMessage(std::string_view payload, const Limits& limits) {
    Reader r(payload, limits);
    Message m;
    // A type byte that is not one of the four messages falls to the default case and throws.
    std::uint8_t type = r.u8("message type");
    switch (static_cast<MessageType>(type)) {
    case MessageType::Hello: {
        m.type = MessageType::Hello;
        std::string_view name = r.bytes("protocol name");
        // Keep garbage out of error texts.
        m.hello.protocol = isValidUtf8(name) && name.size() <= 64 ? std::string(name) : std::string("(unreadable)");
        m.hello.version = r.get<std::uint16_t>("protocol version");
        // Version 2 client: computer ID, user name and password follow.
        if (r.remaining() > 0 && m.hello.version == 2) {
            m.hello.hasCredentials = true;
            for (std::string* t : {&m.hello.credentials.computerId, &m.hello.credentials.user,
                                   &m.hello.credentials.password}) {
                *t = r.text("credentials");
                if (t->size() > kMaxCredentialText) throw Error("malformed message: credential text too long");
            }
        }
        break;
    }
    case MessageType::Call:
        m.type = MessageType::Call;
        m.call.command = r.text("command");
        m.call.params = readValues(r);
        break;
    case MessageType::Answer: {
        m.type = MessageType::Answer;
        std::uint8_t status = r.u8("answer status");
        if (status == 0) {
            m.answer.values = readValues(r);
        } else if (status == 1) {
            m.answer.ok = false;
            m.answer.error = r.text("error text");
        } else {
            throw Error("malformed message: unknown answer status " + std::to_string(status));
        }
        break;
    }
    case MessageType::Abort:
        m.type = MessageType::Abort;
        m.abortText = r.text("abort text");
        break;
    // finish() below then refuses any bytes left after the recognised message.
    default: throw Error("malformed message: unknown message type " + std::to_string(type));
    }
    r.finish();
    return m;
}

void checkHello(const Hello& h) {
    // Both the name and the version must match exactly; there is no range of accepted versions.
    if (h.protocol != kProtocolName)
        throw Error("protocol mismatch: peer speaks \"" + h.protocol + "\", expected \"" + std::string(kProtocolName) + "\"");
    if (h.version != kProtocolVersion)
        throw Error("protocol version mismatch: peer speaks " + std::string(kProtocolName) + " version " +
                    std::to_string(h.version) + ", this side speaks version " + std::to_string(kProtocolVersion));
}

// Returns a pointer with at least n bytes free after `size_`. It can reset, compact or reallocate
// the buffer, which invalidates views returned earlier by nextView.
char* FrameDecoder::tail(std::size_t n) {
    if (failed_) throw Error("frame decoder used after an error");
    const std::size_t held = pending();
    // With nothing pending, both offsets go back to 0, so the next frame starts at the buffer's
    // beginning.
    if (held == 0) {
        start_ = size_ = 0;
        // Between frames a large buffer is let go of: a connection kept open holds little.
        if (capacity_ > kEagerBytes && n <= kEagerBytes) {
            data_.reset();
            capacity_ = 0;
        }
    }
    if (capacity_ - size_ >= n) return data_.get() + size_;
    // Compacting is enough when discarding the consumed bytes in front of `start_` frees the room
    // needed.
    if (start_ > 0 && capacity_ - held >= n) {
        std::memmove(data_.get(), data_.get() + start_, held);  // the part of a frame under way
    } else {
        // Grows to at least held + n, at least double what is held and at least 256 bytes.
        // Example: held 1000 and n 10 gives 2000.
        const std::size_t capacity = std::max({held + n, 2 * held, std::size_t{256}});
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (held > 0) std::memcpy(grown.get(), data_.get() + start_, held);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    start_ = 0;
    size_ = held;
    return data_.get() + size_;
}

void FrameDecoder::feed(std::string_view bytes) {
    char* at = tail(bytes.size());
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    size_ += bytes.size();
    checkHeader();
}

char* FrameDecoder::room(std::size_t& n) {
    if (failed_) throw Error("frame decoder used after an error");
    std::size_t want = n;
    // The condition means a frame is under way and its header has been read: four bytes are held
    // but not the whole frame.
    if (pending() >= 4 && 4 + frameLength() > pending()) {  // the header was checked
        const std::size_t rest = 4 + frameLength() - pending();
        // Example: 100 bytes of a 10 MB frame are held, so the rest is about 10 MB and `want`
        // becomes at least 1 MB. For a frame that is already largely received, the step grows to
        // `pending()`.
        want = std::max(want, std::min(rest, std::max(kEagerBytes, pending())));
    }
    char* at = tail(want);
    // Reports all free room, not just the `want` bytes, so the caller can read as much as fits.
    n = capacity_ - size_;
    return at;
}

void FrameDecoder::commit(std::size_t n) {
    // The check guards against the caller claiming more bytes than room() offered.
    if (n > capacity_ - size_) throw std::logic_error("frame decoder: more bytes taken than there was room for");
    size_ += n;
    checkHeader();
}

std::size_t FrameDecoder::frameLength() const {
    std::uint32_t len;
    std::memcpy(&len, data_.get() + start_, 4);
    return fromLittle(len);
}

void FrameDecoder::checkHeader() {
    if (pending() < 4) return;
    const std::size_t len = frameLength();
    // The length is refused as soon as its four bytes arrive, before any of the frame's body is
    // buffered. From then on `failed_` makes every later call throw or return false.
    if (len > maxFrameSize_) {
        failed_ = true;
        throw Error("frame of " + std::to_string(len) + " bytes exceeds the limit of " + std::to_string(maxFrameSize_) + " bytes");
    }
    // A zero length would be a frame without even a type byte.
    if (len == 0) {
        failed_ = true;
        throw Error("malformed frame: empty payload");
    }
}

bool FrameDecoder::nextView(std::string_view& payload) {
    // After a failure this returns false instead of throwing.
    if (failed_ || pending() < 4) return false;
    checkHeader();
    const std::size_t len = frameLength();
    // `pending() >= 4` has been checked above, so this subtraction cannot wrap.
    if (pending() - 4 < len) return false;
    payload = std::string_view(data_.get() + start_ + 4, len);
    // Consumes the frame. The next frame, if it has arrived, starts right after it in the same
    // buffer.
    start_ += 4 + len;
    return true;
}

bool FrameDecoder::next(std::string& payload) {
    std::string_view view;
    if (!nextView(view)) return false;
    payload.assign(view);
    return true;
}

}  // namespace wire
