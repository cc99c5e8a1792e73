#pragma once
// Detached Ed25519 signatures of the update installer (libsodium), shared by the server, which
// signs, and the client, which verifies before starting what it downloaded. No Qt.
//
// Key file: the 32-byte secret seed as 64 hexadecimal digits on one line; lines starting with '#'
// are comments. The public key is 32 bytes, written as 64 hexadecimal digits where it is shown.
// A signature file holds the 64 raw signature bytes and nothing else.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSeedBytes = 32;

struct SigningKey {
    std::string seed;       // kSeedBytes raw bytes, secret
    std::string publicKey;  // kPublicKeyBytes raw bytes
};

// Lower-case hexadecimal digits of the bytes.
std::string toHex(std::string_view bytes);
// The bytes of an even number of hexadecimal digits (either case, surrounding blanks ignored);
// nothing for anything else.
std::optional<std::string> fromHex(std::string_view text);

// A fresh random key pair.
SigningKey newSigningKey();
// The key pair of a seed; nothing when the seed is not kSeedBytes long.
std::optional<SigningKey> signingKeyFromSeed(std::string_view seed);

std::string signDetached(std::string_view message, const SigningKey& key);
// True only for a kSignatureBytes signature of exactly these bytes by this kPublicKeyBytes key.
bool verifyDetached(std::string_view message, std::string_view signature, std::string_view publicKey);

// Reads a key file; throws std::runtime_error (with the path) when it is missing or malformed.
SigningKey readSigningKeyFile(const std::string& path);
// Writes a new key file readable by its owner only; throws when the file exists or cannot be written.
void writeSigningKeyFile(const std::string& path, const SigningKey& key);

}  // namespace platform
