/*
 * Ed25519 key, signature and key-file helpers built on libsodium, plus the hexadecimal codec used
 * for seeds and public keys. Each function that calls libsodium runs initSodium first. A
 * SigningKey holds only seed and public key; the secret key is derived from the seed where needed
 * and wiped with sodium_memzero afterwards.
 */
#include "platform/Signature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <sodium.h>

// Buffers are sized from the header's constants and handed to libsodium, so these must match
// libsodium's sizes.
static_assert(platform::kSignatureBytes == crypto_sign_BYTES);
static_assert(platform::kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(platform::kSeedBytes == crypto_sign_SEEDBYTES);

namespace platform {

namespace {

// sodium_init runs on the first call only; a failure is remembered, so every later call throws
// again instead of retrying.
void initSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// One hexadecimal digit in either case as 0 to 15, or -1 for anything else.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An all-blank text gives an empty view. Example: " ab\n" has first 1 and last 2, giving substr(1,
// 2) = "ab".
std::string_view trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string toHex(std::string_view data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    // High nibble first: byte 0xAB gives digits 10 and 11, written "ab".
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view text) {
    text = trimmed(text);
    // An odd count cannot form whole bytes; an empty or all-blank text passes and gives an empty
    // string.
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

SigningKey newSigningKey() {
    initSodium();
    std::string seed(kSeedBytes, '\0');
    randombytes_buf(seed.data(), seed.size());
    auto key = signingKeyFromSeed(seed);
    // Wipes the local seed; the key returned keeps its own copy.
    sodium_memzero(seed.data(), seed.size());
    return *key;
}

std::optional<SigningKey> signingKeyFromSeed(std::string_view seed) {
    if (seed.size() != kSeedBytes) return std::nullopt;
    initSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (crypto_sign_seed_keypair(pk, sk, bytes(seed)) != 0) return std::nullopt;
    // Only the public key is kept; signDetached derives the secret key again from the seed.
    sodium_memzero(sk, sizeof sk);
    return SigningKey{std::string(seed), std::string(reinterpret_cast<char*>(pk), sizeof pk)};
}

std::string signDetached(std::string_view message, const SigningKey& key) {
    initSodium();
    if (key.seed.size() != kSeedBytes) throw std::invalid_argument("signing key: wrong seed length");
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, bytes(key.seed));
    std::string signature(kSignatureBytes, '\0');
    const int rc = crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytes(message),
                                        message.size(), sk);
    // Wiped before rc is checked, so the throwing path clears it too.
    sodium_memzero(sk, sizeof sk);
    if (rc != 0) throw std::runtime_error("signing failed");
    return signature;
}

bool verifyDetached(std::string_view message, std::string_view signature, std::string_view publicKey) {
    // Wrong lengths are refused before libsodium reads either buffer.
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
    initSodium();
    return crypto_sign_verify_detached(bytes(signature), bytes(message), message.size(), bytes(publicKey)) == 0;
}

SigningKey readSigningKeyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        // Only the first line that is neither blank nor a '#' comment is read; later lines are
        // ignored.
        if (text.empty() || text.front() == '#') continue;
        auto seed = fromHex(text);
        std::optional<SigningKey> key;
        if (seed) key = signingKeyFromSeed(*seed);
        if (seed) sodium_memzero(seed->data(), seed->size());
        if (!key) throw std::runtime_error(path + ": not a signing key (64 hexadecimal digits expected)");
        return *key;
    }
    throw std::runtime_error(path + ": no signing key in the file");
}

void writeSigningKeyFile(const std::string& path, const SigningKey& key) {
    // O_EXCL makes the open fail when the file already exists; mode 0600 limits it to owner read
    // and write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    const std::string text = "# Korvel update signing key (secret; its public key: " + toHex(key.publicKey) +
                             ")\n" + toHex(key.seed) + "\n";
    std::size_t done = 0;
    // write may store fewer bytes than asked, so it repeats from the last position; EINTR retries,
    // other failures remove the partial file.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw std::runtime_error(path + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // errno from fsync is saved before close can change it, and a close failure replaces it;
    // either failure removes the file.
    int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!closed) err = errno;
    if (!synced || !closed) {
        ::unlink(path.c_str());
        throw std::runtime_error(path + ": " + std::strerror(err));
    }
}

}  // namespace platform
