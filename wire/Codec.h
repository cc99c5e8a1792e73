#pragma once
// Byte layout of the remote-call protocol: frames, the handshake, calls, answers and every
// value kind. Pure functions and a frame decoder fed byte spans; no sockets here.
// docs/protocol.md describes the same layout for implementers in other languages.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "wire/Value.h"

namespace wire {

namespace detail {
// A value from or to the wire's little-endian byte order.
template <class T>
T fromLittle(T v) {
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        std::reverse(b, b + sizeof(T));
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}
}  // namespace detail

inline constexpr std::string_view kProtocolName = "KORVEL-RPC";
inline constexpr std::uint16_t kProtocolVersion = 2;

// Frame = 4-byte little-endian payload length + payload. A frame longer than this is refused
// before any of its body is read.
inline constexpr std::size_t kMaxFrameSize = 64u * 1024u * 1024u;
// Upper bound on rows x columns of one table; keeps the in-memory size of a decoded table
// proportional to what a sane peer sends.
inline constexpr std::size_t kMaxTableCells = 8u * 1024u * 1024u;
// Deepest nesting of arrays/objects accepted in an object's JSON text.
inline constexpr std::size_t kMaxJsonDepth = 200;

struct Limits {
    std::size_t maxFrameSize = kMaxFrameSize;
    std::size_t maxTableCells = kMaxTableCells;
};

// First byte of every payload.
enum class MessageType : std::uint8_t {
    Hello = 1,   // both directions, once, first on a connection
    Call = 2,    // client -> server
    Answer = 3,  // server -> client
    Abort = 4,   // server -> client: protocol failure; the server closes the connection after it
};

struct Hello {
    std::string protocol;
    std::uint16_t version = 0;
    // The client's Hello (version 2) carries them; the server's Hello has none.
    bool hasCredentials = false;
    Credentials credentials;
};

// Longest computer ID, user name or password a Hello may carry, in bytes.
inline constexpr std::size_t kMaxCredentialText = 1024;

// One decoded payload. Only the member matching `type` is filled.
struct Message {
    MessageType type = MessageType::Hello;
    Hello hello;
    Call call;
    Answer answer;
    std::string abortText;
};

// Whole frames (length prefix included), ready to write.
std::string encodeHelloFrame();
std::string encodeHelloFrame(std::string_view protocol, std::uint16_t version);
// The client's Hello with its credentials.
std::string encodeClientHelloFrame(const Credentials& credentials);
// Any Hello as given (credentials only when hasCredentials).
std::string encodeHelloFrame(const Hello& h);
std::string encodeCallFrame(const Call& call);
std::string encodeAnswerFrame(const Answer& answer);
std::string encodeAbortFrame(std::string_view text);
// Length prefix + payload.
std::string frame(std::string_view payload);

// Decodes one payload (without its length prefix). Throws wire::Error on anything malformed,
// truncated or followed by trailing bytes.
Message decodeMessage(std::string_view payload, const Limits& limits = {});

// Throws wire::Error with a readable text unless the peer speaks our protocol and version.
void checkHello(const Hello& h);

// Single values and tables, as they appear inside calls and answers.
void appendValue(std::string& out, const Value& v);
Value decodeValue(std::string_view bytes, const Limits& limits = {});
void appendTable(std::string& out, const Table& t);
std::string encodeTable(const Table& t);
Table decodeTable(std::string_view bytes, const Limits& limits = {});

// Writes a table straight into its encoded form, appended to `out`: the columns first, then
// the cells row by row in column order, the same bytes appendTable writes for that table. A
// large answer is sent without first building it as cells. A cell of another type than its
// column's throws wire::Error, as appendTable does.
class TableWriter {
public:
    TableWriter(std::string& out, const std::vector<Column>& columns);
    // `out` keeps what was written (also when a refused cell ends the table early).
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;
    void null();
    // Integer (must fit 32 bits), LargeInt; widened for Float/DateTime
    void integer(std::int64_t v) {
        if (type() == FieldType::Integer && v >= INT32_MIN && v <= INT32_MAX) [[likely]] {
            present(static_cast<std::int32_t>(v));
            advance();
        } else {
            otherInteger(v);
        }
    }
    // Float, DateTime
    void real(double v) {
        const FieldType t = type();
        if (t != FieldType::Float && t != FieldType::DateTime) [[unlikely]] mismatch();
        present(v);
        advance();
    }
    void text(std::string_view v); // Text, valid UTF-8
    void boolean(bool v);
    void blob(std::string_view bytes);
    void cell(const Cell& c);  // whichever of the above the cell holds
    std::size_t rows() const { return rows_; }
    bool atRowStart() const { return col_ == 0; }
    // Sets the row count and leaves `out` holding exactly the table; throws when the last row is
    // incomplete.
    void finish();

private:
    FieldType type() const {  // of the cell to write next
        if (types_.empty()) noColumns();
        return types_[col_];
    }
    [[noreturn, gnu::cold]] static void noColumns();
    [[noreturn, gnu::cold]] void mismatch() const;
    void advance() {
        if (++col_ == types_.size()) {
            col_ = 0;
            ++rows_;
        }
    }
    // Room for n more bytes at the end of what was written. `out` grows ahead of the writing in
    // large steps, so a cell is one copy into memory already there.
    char* room(std::size_t n) {
        if (out_.size() - used_ < n) grow(n);
        char* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void grow(std::size_t n);
    // The presence byte and a fixed-size value, little-endian.
    template <class T>
    void present(T v) {
        char* p = room(1 + sizeof(T));
        p[0] = 1;
        v = detail::fromLittle(v);
        std::memcpy(p + 1, &v, sizeof(T));
    }
    void otherInteger(std::int64_t v);  // the cases integer() does not write inline
    char* cellHead(std::size_t n, const char* what);  // a text or blob cell's start

    std::string& out_;
    std::vector<Column> columns_;
    std::vector<FieldType> types_;
    std::size_t used_ = 0, rowCountAt_ = 0, col_ = 0, rows_ = 0;
};

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(std::string_view s);
// The text with every invalid byte replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);

// Splits a byte stream into frame payloads. Feed whatever arrived, or read it straight into the
// decoder (room, then commit); take complete payloads with next() or nextView(). Memory grows
// with the bytes actually received; only room() sets aside more, for the rest of a frame under
// way and at most kEagerBytes ahead of what arrived.
class FrameDecoder {
public:
    static constexpr std::size_t kEagerBytes = 1024 * 1024;

    explicit FrameDecoder(std::size_t maxFrameSize = kMaxFrameSize) : maxFrameSize_(maxFrameSize) {}

    // Throws wire::Error when a length prefix exceeds the maximum (checked as soon as the
    // four prefix bytes are present). After an error the decoder stays failed.
    void feed(std::string_view bytes);
    // Room for at least `n` bytes after what is held; `n` is raised to all the room there is
    // (the rest of the frame under way, when that is more). Write into it, then commit().
    char* room(std::size_t& n);
    // Takes the first `n` bytes written into the room; throws as feed() does.
    void commit(std::size_t n);
    // Copies the next complete payload into `payload`; false when none is complete yet.
    bool next(std::string& payload);
    // The same without a copy: the view stays valid until the decoder is next written to.
    bool nextView(std::string_view& payload);
    // Bytes held that do not yet form a complete frame (0 between frames).
    std::size_t pending() const { return size_ - start_; }

private:
    void checkHeader();
    std::size_t frameLength() const;
    char* tail(std::size_t n);  // room for n bytes after size_

    std::size_t maxFrameSize_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0, size_ = 0, start_ = 0;
    bool failed_ = false;
};

}  // namespace wire
