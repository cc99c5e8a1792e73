/*
 * Tests detached signing in platform. Keys come from newSigningKey or from a seed, signDetached
 * and verifyDetached work on byte strings, toHex and fromHex convert between bytes and text, and
 * key files are written and read by path. The KeyFile fixture makes a fresh temporary directory
 * for each file test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Signature.h"

namespace {

using namespace platform;
using namespace std::string_literals;

TEST(Signature, OnlyTheSignedBytesWithTheRightKeyVerify) {
    const SigningKey key = newSigningKey();
    const SigningKey other = newSigningKey();
    // The s suffix keeps the embedded NUL bytes, which a plain literal would cut off.
    const std::string message = "MZ installer bytes \x00\x01\x02 and more"s;
    const std::string signature = signDetached(message, key);
    ASSERT_EQ(signature.size(), kSignatureBytes);
    ASSERT_EQ(key.publicKey.size(), kPublicKeyBytes);
    EXPECT_TRUE(verifyDetached(message, signature, key.publicKey));

    std::string flippedMessage = message;
    // One bit is flipped in a copy of the message and in a copy of the signature, so each case
    // changes exactly one input.
    flippedMessage[3] ^= 0x01;
    std::string flippedSignature = signature;
    flippedSignature[40] ^= 0x01;
    struct Case {
        const char* what;
        std::string message, signature, key;
    };
    // Any change to the message, signature or key, including wrong lengths and empty values, must
    // verify false.
    const Case cases[] = {
        {"a changed byte", flippedMessage, signature, key.publicKey},
        {"a byte added", message + "x", signature, key.publicKey},
        {"a byte cut off", message.substr(0, message.size() - 1), signature, key.publicKey},
        {"a changed signature", message, flippedSignature, key.publicKey},
        {"another key", message, signature, other.publicKey},
        {"another key's signature", message, signDetached(message, other), key.publicKey},
        {"a short signature", message, signature.substr(0, 63), key.publicKey},
        {"a long signature", message, signature + "x", key.publicKey},
        {"no signature", message, "", key.publicKey},
        {"a short key", message, signature, key.publicKey.substr(0, 31)},
        {"no key", message, signature, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(verifyDetached(c.message, c.signature, c.key));
    }
}

// A seed rebuilds the same public key, and a seed one byte short gives no key. An empty message
// can still be signed, and two new keys never share a seed.
TEST(Signature, TheSameSeedGivesTheSameKeyAndAnEmptyFileCanBeSigned) {
    const SigningKey key = newSigningKey();
    const auto again = signingKeyFromSeed(key.seed);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->publicKey, key.publicKey);
    EXPECT_FALSE(signingKeyFromSeed(key.seed.substr(1)));
    EXPECT_TRUE(verifyDetached("", signDetached("", key), key.publicKey));
    EXPECT_NE(newSigningKey().seed, key.seed);
}

TEST(Signature, HexadecimalText) {
    // Output is lower-case. fromHex accepts mixed case and whitespace around the digits but gives
    // no value for an odd length, a non-hex digit or a space between digits.
    EXPECT_EQ(toHex("\x00\x7f\xff"s), "007fff");
    EXPECT_EQ(fromHex(" 007FfF\n"), "\x00\x7f\xff"s);
    EXPECT_EQ(fromHex(""), "");
    for (const char* bad : {"abc", "0g", "00 11", "zz"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fromHex(bad));
    }
}

class KeyFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so tmpl holds the created directory's path
        // afterwards.
        char tmpl[] = "/tmp/korvel-keys-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void put(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::filesystem::path dir;
};

// The key file must have mode 0600. A second write to the same path throws and leaves the first
// key readable.
TEST_F(KeyFile, IsWrittenForItsOwnerOnlyReadBackAndNeverOverwritten) {
    const SigningKey key = newSigningKey();
    const std::string path = (dir / "update.key").string();
    writeSigningKeyFile(path, key);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const SigningKey read = readSigningKeyFile(path);
    EXPECT_EQ(read.seed, key.seed);
    EXPECT_EQ(read.publicKey, key.publicKey);

    EXPECT_THROW(writeSigningKeyFile(path, newSigningKey()), std::runtime_error);
    EXPECT_EQ(readSigningKeyFile(path).seed, key.seed);
}

// Each bad file, and a missing one, must throw a runtime_error whose message contains the file's
// path.
TEST_F(KeyFile, AMissingOrMalformedFileIsAnErrorNamingIt) {
    const std::string seed = toHex(newSigningKey().seed);
    put("short.key", seed.substr(2) + "\n");
    put("comments.key", "# only a comment\n\n");
    put("garbage.key", "not a key\n");
    put("two-words.key", seed + " " + seed + "\n");
    for (const char* name : {"missing.key", "short.key", "comments.key", "garbage.key", "two-words.key"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        try {
            readSigningKeyFile(path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// Reads the committed demo key through an environment variable that points at the source tree, and
// checks that its public key in hex equals the value compiled into the client.
TEST(DemoKey, TheCommittedDemoKeyIsTheDefaultBuiltIntoTheClient) {
    const char* source = std::getenv("KORVEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const SigningKey demo = readSigningKeyFile(std::string(source) + "/tools/keys/demo-update.key");
    EXPECT_EQ(toHex(demo.publicKey), KORVEL_DEMO_UPDATE_PUBLIC_KEY);
}

}  // namespace
