#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "wire/Codec.h"

using namespace wire;

namespace {

Table sampleTable() {
    Table t;
    t.columns = {{"STOKNO", FieldType::Integer, 0},  {"ADET", FieldType::LargeInt, 0},
                 {"FIYAT", FieldType::Float, 0},     {"STOKADI", FieldType::Text, 60},
                 {"TARIH", FieldType::DateTime, 0},  {"SEC", FieldType::Boolean, 0},
                 {"RESIM", FieldType::Blob, 0}};
    t.appendRow({std::int64_t{-2147483648LL}, std::int64_t{9007199254740993LL}, 1234.5, std::string("Fren balatası ÖN"),
                 45271.75, true, Blob{std::string("\x00\xff\x10", 3)}});
    // A row of nulls in every column type.
    t.appendRow({});
    t.appendRow({std::int64_t{2147483647}, std::int64_t{-1}, -0.0, std::string(), 0.0, false, Blob{}});
    return t;
}

Message roundTrip(const std::string& frameBytes) {
    FrameDecoder d;
    d.feed(frameBytes);
    std::string payload;
    EXPECT_TRUE(d.next(payload));
    EXPECT_EQ(d.pending(), 0u);
    return decodeMessage(payload);
}

}  // namespace

TEST(Codec, CallCarriesEveryValueKindByPosition) {
    Call c;
    c.command = "TServerMethods1.SepetEkle2";
    c.params = {Value(),
                Value::int32(-7),
                Value::int64(-9223372036854775807LL - 1),
                Value::real(3.141592653589793),
                Value::boolean(true),
                Value::text("Şişli İğne ğüşıöç"),
                Value::object(nlohmann::ordered_json::parse(R"({"type":"u.T","id":1,"fields":{"Fz":1,"Fa":[2,3]}})")),
                Value::object(nullptr),
                Value::rowSet(sampleTable()),
                Value::dataPacket(sampleTable()),
                Value::stream(std::string("\0\1\2\3", 4))};
    Message m = roundTrip(encodeCallFrame(c));
    ASSERT_EQ(m.type, MessageType::Call);
    EXPECT_EQ(m.call.command, c.command);
    ASSERT_EQ(m.call.params.size(), c.params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(m.call.params[i], c.params[i]) << "position " << i;
    // Member order of objects survives, not just their content.
    EXPECT_EQ(m.call.params[6].asObject().dump(), R"({"type":"u.T","id":1,"fields":{"Fz":1,"Fa":[2,3]}})");
    EXPECT_TRUE(m.call.params[7].asObject().is_null());
    EXPECT_EQ(m.call.params[8].kind(), Kind::RowSet);
    EXPECT_EQ(m.call.params[9].kind(), Kind::DataPacket);
}

TEST(Codec, AnswersOkAndError) {
    Answer ok;
    ok.values = {Value(), Value::int64(1024), Value::stream(std::string(1024, 'x'))};
    Message m = roundTrip(encodeAnswerFrame(ok));
    ASSERT_EQ(m.type, MessageType::Answer);
    EXPECT_TRUE(m.answer.ok);
    ASSERT_EQ(m.answer.values.size(), 3u);
    EXPECT_EQ(m.answer.values[2].asStream().size(), 1024u);

    Message e = roundTrip(encodeAnswerFrame(Answer::failure("Stok bulunamadı")));
    EXPECT_FALSE(e.answer.ok);
    EXPECT_EQ(e.answer.error, "Stok bulunamadı");
    EXPECT_TRUE(e.answer.values.empty());
}

TEST(Codec, InvalidUtf8InErrorTextIsReplacedNotSentRaw) {
    Message e = roundTrip(encodeAnswerFrame(Answer::failure(std::string("bad \xff byte"))));
    EXPECT_EQ(e.answer.error, "bad \xEF\xBF\xBD byte");
}

TEST(Codec, HelloChecksNameAndVersion) {
    Message m = roundTrip(encodeHelloFrame());
    ASSERT_EQ(m.type, MessageType::Hello);
    EXPECT_NO_THROW(checkHello(m.hello));

    struct Case { std::string name; std::uint16_t version; const char* expect; };
    for (const Case& c : {Case{"OTHER-RPC", 1, "protocol mismatch"}, Case{"KORVEL-RPC", 1, "version 1"},
                          Case{"korvel-rpc", 1, "protocol mismatch"}}) {
        Message h = roundTrip(encodeHelloFrame(c.name, c.version));
        try {
            checkHello(h.hello);
            ADD_FAILURE() << c.name << " " << c.version << " accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

TEST(Codec, TableEncodingRejectsCellsOfTheWrongType) {
    struct Case { FieldType type; Cell cell; };
    const Case cases[] = {
        {FieldType::Integer, std::int64_t{2147483648LL}},  // does not fit 32 bits
        {FieldType::Integer, 1.5},
        {FieldType::Text, std::int64_t{1}},
        {FieldType::Boolean, std::string("true")},
        {FieldType::Blob, std::string("x")},
        {FieldType::LargeInt, 2.0},
        {FieldType::Text, std::string("\xC3")},  // cut UTF-8
    };
    for (const auto& c : cases) {
        Table t;
        t.columns = {{"C", c.type, 0}};
        t.appendRow({c.cell});
        EXPECT_THROW(encodeTable(t), Error) << static_cast<int>(c.type);
        // Behind good rows, and nothing of the table is left in the output.
        Table late;
        late.columns = {{"N", FieldType::Integer, 0}, {"C", c.type, 0}};
        late.appendRow({std::int64_t{1}, Cell{}});
        late.appendRow({std::int64_t{2}, c.cell});
        std::string out = "before";
        EXPECT_THROW(appendTable(out, late), Error) << static_cast<int>(c.type);
        EXPECT_EQ(out, "before");
    }
    // Integers in float columns are widened, not refused.
    Table t;
    t.columns = {{"F", FieldType::Float, 0}};
    t.appendRow({std::int64_t{3}});
    EXPECT_EQ(std::get<double>(decodeTable(encodeTable(t)).at(0, 0)), 3.0);
}

// A table written cell by cell is the same bytes as the table encoded whole, and a data packet
// kept in that form answers like one built of cells.
TEST(TableWriter, WritesWhatTheTableEncodes) {
    const Table t = sampleTable();
    std::string bytes = "x";  // appends behind what is there
    TableWriter w(bytes, t.columns);
    // The first row by the typed calls, the others as cells.
    w.integer(-2147483648LL);
    w.integer(9007199254740993LL);
    w.real(1234.5);
    w.text("Fren balatası ÖN");
    w.real(45271.75);
    w.boolean(true);
    w.blob(std::string("\x00\xff\x10", 3));
    for (std::size_t i = t.columns.size(); i < t.cells.size(); ++i) w.cell(t.cells[i]);
    w.finish();
    EXPECT_EQ(w.rows(), 3u);
    EXPECT_EQ(bytes, "x" + encodeTable(t));

    Value packet = Value::encodedDataPacket(bytes.substr(1));
    EXPECT_EQ(packet.kind(), Kind::DataPacket);
    EXPECT_EQ(packet.asTable(), t);
    EXPECT_EQ(packet, Value::dataPacket(t));
    std::string sent, expected;
    appendValue(sent, packet);
    appendValue(expected, Value::dataPacket(t));
    EXPECT_EQ(sent, expected);
    Answer a;
    a.values = {Value(), packet};
    Message m = roundTrip(encodeAnswerFrame(a));
    EXPECT_EQ(m.answer.values.at(1).asTable(), t);

    // Whole numbers for Float and DateTime columns are widened, as appendTable widens them.
    const std::vector<Column> wide = {{"F", FieldType::Float, 0}, {"D", FieldType::DateTime, 0}};
    std::string widened;
    {
        TableWriter ww(widened, wide);
        ww.integer(3);
        ww.integer(-9007199254740993LL);
        ww.finish();
    }
    EXPECT_EQ(widened, encodeTable(Table{wide, {std::int64_t{3}, std::int64_t{-9007199254740993LL}}}));
    EXPECT_EQ(decodeTable(widened).at(0, 0), Cell(3.0));
}

TEST(TableWriter, RefusesWhatAppendTableRefuses) {
    const std::vector<Column> cols = {{"I", FieldType::Integer, 0}, {"T", FieldType::Text, 0}};
    std::string header;
    { TableWriter w(header, cols); }
    // The encoded cells of a first row holding `first` (the text cell after it left out).
    auto firstCell = [&](Cell first) {
        Table t{cols, {std::move(first), std::string()}};
        return encodeTable(t).substr(header.size(), std::holds_alternative<std::monostate>(t.cells[0]) ? 1 : 5);
    };
    struct Case {
        const char* what;
        std::function<void(TableWriter&)> write;
        std::string keptCells;  // what stays written before the refused cell
    };
    const std::vector<Case> cases = {
        {"32-bit column overflow", [](TableWriter& w) { w.integer(2147483648LL); }, ""},
        {"text in an integer column", [](TableWriter& w) { w.text("1"); }, ""},
        {"float in an integer column", [](TableWriter& w) { w.real(1.5); }, ""},
        {"integer in a text column", [](TableWriter& w) { w.integer(1); w.integer(2); }, firstCell(std::int64_t(1))},
        {"cut UTF-8", [](TableWriter& w) { w.integer(1); w.text("\xC3"); }, firstCell(std::int64_t(1))},
        {"boolean in a text column", [](TableWriter& w) { w.null(); w.boolean(true); }, firstCell(Cell{})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        {
            TableWriter w(out, cols);
            EXPECT_THROW(c.write(w), Error);
        }
        // Nothing of the room the writer grows ahead of its cells is left behind.
        EXPECT_EQ(out, header + c.keptCells);
    }
    std::string out;
    {
        TableWriter half(out, cols);
        half.integer(7);
        EXPECT_THROW(half.finish(), Error);  // the last row is incomplete
    }
    EXPECT_EQ(out, header + firstCell(std::int64_t(7)));
}

// Text cells are copied eight bytes at a time with the last bytes overlapping: every length
// around those steps, with "ş" or a stray byte at every place, gives appendTable's bytes or the
// refusal, and a refused text leaves nothing of itself behind.
TEST(TableWriter, TextsOfEveryLengthWithAWideOrStrayByteAnywhere) {
    const std::vector<Column> cols = {{"T", FieldType::Text, 0}};
    std::string header;
    { TableWriter w(header, cols); }
    auto cellOf = [&](const std::string& s) { return encodeTable(Table{cols, {s}}).substr(header.size()); };
    for (std::size_t n = 0; n <= 26; ++n) {
        const std::string ascii(n, 'a');
        std::vector<std::pair<std::string, bool>> texts = {{ascii, true}};  // the text, whether it is valid
        for (std::size_t at = 0; at < n; ++at) {
            std::string wide = ascii, stray = ascii;
            wide.replace(at, 1, "\xC5\x9F");  // ş: one character, two bytes
            stray[at] = '\xC5';               // a lead byte without its follower
            texts.push_back({wide, true});
            texts.push_back({stray, false});
        }
        for (const auto& [text, valid] : texts) {
            SCOPED_TRACE(testing::Message() << "length " << text.size() << ": " << testing::PrintToString(text));
            std::string out;
            {
                TableWriter w(out, cols);
                w.text("önce");
                if (valid) {
                    w.text(text);
                    w.finish();
                } else {
                    EXPECT_THROW(w.text(text), Error);
                }
            }
            if (valid) EXPECT_EQ(out, encodeTable(Table{cols, {std::string("önce"), text}}));
            else EXPECT_EQ(out, header + cellOf("önce"));  // the row count stays 0 without finish()
        }
    }
}

TEST(Codec, EmptyTablesRoundTrip) {
    Table noColumns;
    EXPECT_EQ(decodeTable(encodeTable(noColumns)), noColumns);
    Table noRows;
    noRows.columns = {{"A", FieldType::Text, 10}, {"B", FieldType::Integer, 0}};
    Table back = decodeTable(encodeTable(noRows));
    EXPECT_EQ(back, noRows);
    EXPECT_EQ(back.rowCount(), 0u);
}

TEST(Codec, EveryTruncationOfAValidMessageIsAnError) {
    Call c;
    c.command = "TServerMethods1.X";
    c.params = {Value::int32(1), Value::text("abc"), Value::object(nlohmann::ordered_json{{"a", 1}}),
                Value::dataPacket(sampleTable()), Value::stream("xyz")};
    std::string f = encodeCallFrame(c);
    std::string payload = f.substr(4);
    for (std::size_t cut = 0; cut < payload.size(); ++cut)
        EXPECT_THROW(decodeMessage(std::string_view(payload).substr(0, cut)), Error) << "cut at " << cut;
    EXPECT_THROW(decodeMessage(payload + "x"), Error) << "trailing byte";
}

TEST(Codec, DeclaredCountsBeyondTheDataAreRefusedWithoutAllocating) {
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Answer claiming 4 billion values in 4 bytes.
    EXPECT_THROW(decodeMessage(std::string("\x03\x00", 2) + u32(0xFFFFFFFFu)), Error);
    // Text claiming 4 GB.
    EXPECT_THROW(decodeValue(std::string("\x05", 1) + u32(0xFFFFFFF0u) + "abc"), Error);
    // Table: one column, 4 billion rows.
    std::string table = u32(1) + u32(1) + "A" + std::string("\x01", 1) + u32(0) + u32(0xFFFFFFFFu) + std::string(10, '\0');
    EXPECT_THROW(decodeTable(table), Error);
    // Column count beyond the data.
    EXPECT_THROW(decodeTable(u32(100000000)), Error);
}

TEST(Codec, TableCellLimitIsEnforced) {
    Table t;
    t.columns = {{"A", FieldType::Boolean, 0}, {"B", FieldType::Boolean, 0}};
    for (int i = 0; i < 10; ++i) t.appendRow({true, false});
    std::string bytes = encodeTable(t);
    Limits small;
    small.maxTableCells = 19;
    EXPECT_THROW(decodeTable(bytes, small), Error);
    small.maxTableCells = 20;
    EXPECT_EQ(decodeTable(bytes, small), t);
}

TEST(Codec, MalformedValuesAreErrors) {
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string cases[] = {
        std::string("\x0A", 1),                                   // unknown kind
        std::string("\x04\x02", 2),                               // bool that is neither 0 nor 1
        "\x05" + u32(2) + "\xC3\x28",                             // invalid UTF-8 text
        "\x05" + u32(3) + "\xED\xA0\x80",                         // UTF-16 surrogate in UTF-8
        "\x06" + u32(3) + "{a}",                                  // not JSON
        "\x06" + u32(5) + "[1,2]",                                // JSON but not an object
        "\x06" + u32(400) + std::string(200, '[') + std::string(200, ']'),  // nested too deeply
        "\x08" + u32(1) + u32(1) + "A" + std::string("\x09", 1) + u32(0) + u32(0),  // unknown column type
        "\x08" + u32(0) + u32(3),                                 // rows without columns
        "\x08" + u32(1) + u32(1) + "A" + std::string("\x06", 1) + u32(0) + u32(1) + std::string("\x02", 1),  // presence byte 2
    };
    for (const auto& bytes : cases) EXPECT_THROW(decodeValue(bytes), Error) << testing::PrintToString(bytes);
}

TEST(Codec, Utf8Validation) {
    struct Case { std::string s; bool valid; };
    const Case cases[] = {
        {"", true},
        {"plain ascii text longer than eight bytes", true},
        {"Ğ ş İ ı € 𝄞", true},
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xED\xBF\xBF", false},      // surrogate
        {"abcdefgh\xE2\x82", false},  // cut at the end after the fast path
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.s), c.valid) << testing::PrintToString(c.s);
    // One stray byte anywhere in texts of every length around the 8-byte steps of the ASCII pass.
    for (std::size_t n = 1; n <= 20; ++n)
        for (std::size_t at = 0; at < n; ++at) {
            std::string t(n, 'a');
            t[at] = '\x80';
            EXPECT_FALSE(isValidUtf8(t)) << n << " bytes, stray byte at " << at;
            if (at + 1 < n) {
                t[at] = '\xC5';  // ş, two bytes
                t[at + 1] = '\x9F';
                EXPECT_TRUE(isValidUtf8(t)) << n << " bytes, ş at " << at;
            }
        }
}

TEST(FrameDecoder, ByteByByteFeedingYieldsTheSameFrames) {
    std::string stream = encodeHelloFrame() + encodeCallFrame({"TServerMethods1.A", {Value::int32(1)}}) +
                         encodeCallFrame({"TServerMethods1.B", {}});
    FrameDecoder d;
    std::vector<std::string> payloads;
    std::string p;
    for (char ch : stream) {
        d.feed(std::string_view(&ch, 1));
        while (d.next(p)) payloads.push_back(p);
    }
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(decodeMessage(payloads[1]).call.command, "TServerMethods1.A");
    EXPECT_EQ(decodeMessage(payloads[2]).call.command, "TServerMethods1.B");
    EXPECT_EQ(d.pending(), 0u);
}

TEST(FrameDecoder, TruncatedFrameWaitsAndIsReportedAsPending) {
    std::string f = encodeCallFrame({"TServerMethods1.A", {Value::text("abc")}});
    FrameDecoder d;
    d.feed(std::string_view(f).substr(0, f.size() - 1));
    std::string p;
    EXPECT_FALSE(d.next(p));
    EXPECT_EQ(d.pending(), f.size() - 1);
    d.feed(std::string_view(f).substr(f.size() - 1));
    EXPECT_TRUE(d.next(p));
}

// Reading straight into the decoder gives the same payloads as feeding it, whatever the reads
// return, and a frame under way gets room for its rest in one piece.
TEST(FrameDecoder, ReadingIntoTheRoomYieldsTheSameFrames) {
    std::string big(2 * FrameDecoder::kEagerBytes + 123, 'x');
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i % 251);
    const std::vector<std::string> sent = {"\x01", std::string(70000, 'a'), big, "\x02\x03", std::string(FrameDecoder::kEagerBytes, 'b')};
    std::string stream;
    for (auto& p : sent) stream += frame(p);
    for (std::size_t chunk : {std::size_t{5}, std::size_t{4093}, std::size_t{65536}, stream.size()}) {
        SCOPED_TRACE("reads of at most " + std::to_string(chunk) + " bytes");
        FrameDecoder d;
        std::vector<std::string> got;
        std::size_t off = 0;
        while (off < stream.size()) {
            std::size_t room = 16;
            char* at = d.room(room);
            ASSERT_GE(room, 16u);
            if (d.pending() >= 4) {
                std::uint32_t len;
                std::memcpy(&len, stream.data() + off - d.pending(), 4);
                std::size_t rest = 4 + len - d.pending();
                EXPECT_GE(room, std::min(rest, FrameDecoder::kEagerBytes)) << "room for the rest of the frame";
            }
            std::size_t n = std::min({room, chunk, stream.size() - off});
            std::memcpy(at, stream.data() + off, n);
            d.commit(n);
            off += n;
            std::string_view p;
            while (d.nextView(p)) got.emplace_back(p);
        }
        EXPECT_EQ(got, sent);
        EXPECT_EQ(d.pending(), 0u);
    }
}

TEST(FrameDecoder, RoomForADeclaredLengthIsBounded) {
    // A peer that only declares a frame near the limit gets room for kEagerBytes, not the frame.
    FrameDecoder d;
    std::uint32_t len = static_cast<std::uint32_t>(kMaxFrameSize);
    d.feed(std::string_view(reinterpret_cast<const char*>(&len), 4));
    std::size_t room = 64 * 1024;
    d.room(room);
    EXPECT_GE(room, FrameDecoder::kEagerBytes - 4);
    EXPECT_LT(room, 2 * FrameDecoder::kEagerBytes);
    EXPECT_THROW(d.commit(room + 1), std::logic_error);

    FrameDecoder bad(1000);
    std::size_t n = 8;
    char* at = bad.room(n);
    std::uint32_t over = 1001;
    std::memcpy(at, &over, 4);
    EXPECT_THROW(bad.commit(4), Error);
    EXPECT_THROW(bad.room(n), Error) << "stays failed";
}

TEST(FrameDecoder, OversizedLengthIsRefusedFromThePrefixAlone) {
    FrameDecoder d(1000);
    std::uint32_t len = 1001;
    EXPECT_THROW(d.feed(std::string_view(reinterpret_cast<const char*>(&len), 4)), Error);
    EXPECT_THROW(d.feed("x"), Error) << "stays failed";

    // The same when the oversized frame follows a good one in the same chunk.
    FrameDecoder d2(1000);
    std::string good = frame("\x01");
    d2.feed(good + std::string(reinterpret_cast<const char*>(&len), 4));
    std::string p;
    EXPECT_TRUE(d2.next(p));
    EXPECT_THROW(d2.next(p), Error);

    FrameDecoder d3;
    std::uint32_t huge = 0xFFFFFFFFu;
    EXPECT_THROW(d3.feed(std::string_view(reinterpret_cast<const char*>(&huge), 4)), Error);
    FrameDecoder d4;
    EXPECT_THROW(d4.feed(std::string(4, '\0')), Error) << "empty payload";
}

// The byte layout is a contract with clients written elsewhere: these are the bytes of the
// worked example in docs/protocol.md.
TEST(Codec, ByteLayoutIsStable) {
    auto hex = [](const std::string& s) {
        std::string out;
        char b[4];
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02x", c);
            out += b;
        }
        return out;
    };
    EXPECT_EQ(hex(encodeClientHelloFrame({"PC1", "DEMO", "DEMO123"}) +
                  encodeCallFrame({"TServerMethods1.SepetVer2", {Value::int32(42)}})),
              "2b000000" "01" "0a000000" "4b4f5256454c2d525043" "0200"
              "03000000" "504331" "04000000" "44454d4f" "07000000" "44454d4f313233"
              "27000000" "02" "19000000" "54536572766572" "4d6574686f647331" "2e" "536570657456657232"
              "01000000" "01" "2a000000");
    Table t;
    t.columns = {{"SIRANO", FieldType::Integer, 0}, {"STOKADI", FieldType::Text, 40}, {"MIKTAR", FieldType::Float, 0}};
    t.appendRow({std::int64_t{7}, std::string("Yağ filtresi"), 2.0});
    Answer a;
    a.values = {Value(), Value::dataPacket(t)};
    EXPECT_EQ(hex(encodeAnswerFrame(a)),
              "5e000000" "03" "00" "02000000" "00" "08" "03000000"
              "06000000" "534952414e4f" "01" "00000000"
              "07000000" "53544f4b414449" "04" "28000000"
              "06000000" "4d494b544152" "03" "00000000"
              "01000000"
              "01" "07000000"
              "01" "0d000000" "5961c49f2066696c7472657369"
              "01" "0000000000000040");
}
