/*
 * Tests ServerSession, which is fed raw bytes and returns the encoded replies, against a scripted
 * EchoDispatcher. Each test builds client frames with the encode helpers, feeds them in one chunk
 * or byte by byte, and splits the output back into messages with decodeAll. The tests check that
 * calls are answered in order, that dispatch failures and unencodable results become error answers
 * on a live connection, and that protocol faults send an Abort and close the session. After
 * closing, the session must ignore all later input and never reach the dispatcher.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "wire/ServerSession.h"

using namespace wire;

namespace {

// Answers "TServerMethods1.Echo" with its parameters, throws for "TServerMethods1.Fail",
// returns an unsendable table for "TServerMethods1.Bad".
class EchoDispatcher : public Dispatcher {
public:
    // Also answers "TServerMethods1.Huge" with a stream of kMaxFrameSize bytes. With its encoding
    // overhead, that answer cannot fit in one frame.
    Answer dispatch(const Call& c) override {
        // Counted before any branch, so the tests can tell whether a call reached the dispatcher
        // at all, including ones that throw.
        ++calls;
        if (c.command == "TServerMethods1.Fail") throw std::runtime_error("Sepet bulunamadı");
        if (c.command == "TServerMethods1.Huge") {
            Answer a;
            a.values = {Value::stream(std::string(kMaxFrameSize, 'x'))};
            return a;
        }
        if (c.command == "TServerMethods1.Bad") {
            Table t;
            t.columns = {{"N", FieldType::Integer, 0}};
            t.appendRow({std::string("not a number")});
            Answer a;
            a.values = {Value::dataPacket(t)};
            return a;
        }
        Answer a;
        a.values = c.params;
        return a;
    }
    int calls = 0;
};

// Splits the session's output into frames and decodes each one. Leftover bytes fail the test,
// because a reply must always consist of whole frames.
std::vector<Message> decodeAll(const std::string& bytes) {
    FrameDecoder d;
    d.feed(bytes);
    std::vector<Message> out;
    std::string p;
    while (d.next(p)) out.push_back(decodeMessage(p));
    EXPECT_EQ(d.pending(), 0u) << "output ends mid-frame";
    return out;
}

// Prefixes the method with "TServerMethods1.", the same way the dispatcher matches command names.
Call call(std::string method, std::vector<Value> params = {}) { return {"TServerMethods1." + method, std::move(params)}; }

}  // namespace

TEST(ServerSession, HandshakeAndCallsInOneChunkAnsweredInOrder) {
    EchoDispatcher d;
    ServerSession s(d);
    // One chunk carries the handshake and three calls. The replies are expected as one Hello and
    // then three answers, in call order.
    std::string out = s.feed(encodeHelloFrame() + encodeCallFrame(call("Echo", {Value::int32(1)})) +
                             encodeCallFrame(call("Fail")) + encodeCallFrame(call("Echo", {Value::text("ü")})));
    auto msgs = decodeAll(out);
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].type, MessageType::Hello);
    EXPECT_NO_THROW(checkHello(msgs[0].hello));
    EXPECT_EQ(msgs[1].answer.values.at(0).asInt32(), 1);
    // A dispatch exception is an error answer, and the connection goes on.
    EXPECT_FALSE(msgs[2].answer.ok);
    EXPECT_EQ(msgs[2].answer.error, "Sepet bulunamadı");
    EXPECT_EQ(msgs[3].answer.values.at(0).asText(), "ü");
    EXPECT_FALSE(s.wantsClose());
    // Three calls were answered, and the failed one counts too.
    EXPECT_EQ(s.callsAnswered(), 3u);
}

TEST(ServerSession, ByteByByteInputGivesTheSameAnswers) {
    EchoDispatcher d;
    ServerSession s(d);
    std::string in = encodeHelloFrame() + encodeCallFrame(call("Echo", {Value::real(2.5), Value::stream(std::string(300, '\0'))}));
    std::string out;
    for (char ch : in) {
        out += s.feed(std::string_view(&ch, 1));
        // While nothing has come back, the dispatcher must not have run. A partly received frame
        // must never be dispatched.
        if (out.empty()) {
            EXPECT_EQ(d.calls, 0);
        }
    }
    auto msgs = decodeAll(out);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].answer.values.at(1).asStream(), std::string(300, '\0'));
    // Once the last byte has arrived, no partial frame may be left buffered in the session.
    EXPECT_FALSE(s.midFrame());
}

TEST(ServerSession, AnswerThatCannotBeEncodedBecomesAnErrorAnswer) {
    // A cell of the wrong type, and a result larger than any frame a client accepts.
    struct Case { const char* method; const char* expect; };
    // The Bad case expects the error text to name the column "N". The Huge case expects it to
    // mention the frame limit.
    for (const Case& c : {Case{"Bad", "\"N\""}, Case{"Huge", "exceeds the frame limit"}}) {
        EchoDispatcher d;
        ServerSession s(d);
        // The Echo call after the failing call shows that the session is still answering.
        auto msgs = decodeAll(s.feed(encodeHelloFrame() + encodeCallFrame(call(c.method)) + encodeCallFrame(call("Echo"))));
        ASSERT_EQ(msgs.size(), 3u) << c.method;
        EXPECT_FALSE(msgs[1].answer.ok);
        EXPECT_NE(msgs[1].answer.error.find(c.expect), std::string::npos) << msgs[1].answer.error;
        EXPECT_TRUE(msgs[2].answer.ok) << "the connection goes on";
        EXPECT_FALSE(s.wantsClose());
    }
}

TEST(ServerSession, ProtocolFailuresAbortAndClose) {
    // A length prefix one byte over the limit. The session must reject it from the header alone.
    std::uint32_t oversized = kMaxFrameSize + 1;
    struct Case { const char* name; std::string input; const char* reason; };
    const Case cases[] = {
        {"wrong protocol", encodeHelloFrame("OTHER", 1), "protocol mismatch"},
        {"wrong version", encodeHelloFrame(kProtocolName, 9), "version 9"},
        {"version 1, without credentials", encodeHelloFrame(kProtocolName, 1), "peer speaks KORVEL-RPC version 1"},
        {"call before handshake", encodeCallFrame(call("Echo")), "handshake"},
        {"second handshake", encodeHelloFrame() + encodeHelloFrame(), "second handshake"},
        {"answer from a client", encodeHelloFrame() + encodeAnswerFrame(Answer{}), "only calls"},
        {"oversized length", encodeHelloFrame() + std::string(reinterpret_cast<const char*>(&oversized), 4), "exceeds"},
        {"malformed call", encodeHelloFrame() + frame(std::string("\x02\x01\x00\x00\x00X\x01\x00\x00\x00\x0B", 11)), "unknown value kind"},
        {"http request", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "exceeds"},
    };
    for (const auto& c : cases) {
        EchoDispatcher d;
        ServerSession s(d);
        auto msgs = decodeAll(s.feed(c.input));
        ASSERT_FALSE(msgs.empty()) << c.name;
        EXPECT_EQ(msgs.back().type, MessageType::Abort) << c.name;
        EXPECT_NE(msgs.back().abortText.find(c.reason), std::string::npos) << c.name << ": " << msgs.back().abortText;
        EXPECT_TRUE(s.wantsClose()) << c.name;
        EXPECT_EQ(s.closeReason(), msgs.back().abortText);
        // None of these inputs may reach the dispatcher, not even ones that follow a valid
        // handshake.
        EXPECT_EQ(d.calls, 0) << c.name;
        // Nothing more is processed once closing.
        EXPECT_TRUE(s.feed(encodeCallFrame(call("Echo"))).empty()) << c.name;
        EXPECT_EQ(d.calls, 0) << c.name;
    }
}

TEST(ServerSession, RandomGarbageNeverCrashesAndEndsInClose) {
    // The fixed seed makes every round repeatable when a test fails.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        EchoDispatcher d;
        ServerSession s(d);
        std::string in;
        // Half the rounds start with a valid handshake so the garbage reaches the call decoder.
        if (round % 2) in = encodeHelloFrame();
        std::size_t n = rng() % 64 + 1;
        // A plausible small length prefix first, so the body decoder sees the garbage too.
        std::uint32_t len = static_cast<std::uint32_t>(n);
        in.append(reinterpret_cast<const char*>(&len), 4);
        for (std::size_t i = 0; i < n; ++i) in.push_back(static_cast<char>(rng()));
        in.push_back(static_cast<char>(rng()));
        // A trailing run of 0xff bytes reads as an oversized length prefix. So even when the
        // random body happens to decode, the session still has to abort.
        in.append(200, '\xff');
        std::string out = s.feed(in);
        EXPECT_TRUE(s.wantsClose()) << "round " << round;
        auto msgs = decodeAll(out);
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.back().type, MessageType::Abort);
    }
}
