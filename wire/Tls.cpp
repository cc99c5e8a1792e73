/*
 * Provides the TLS layer of the wire protocol with OpenSSL, with no socket of its own: a Channel
 * encrypts and decrypts through two memory BIOs, so the network code pushes received ciphertext in
 * with feed(), drives handshake(), read() and write(), and sends whatever appendOutput() or
 * takeOutput() hands back. Servers build a ServerContext from certificate and key files. Clients
 * get a shared ClientContext from clientContext(), keyed by pin and CA file, which keeps one
 * resumable session per host:port. A client either checks the chain and host name, or with a pin
 * accepts only the server key whose SHA-256 matches. The file also generates, pins and stores
 * certificates.
 */
#include "wire/Tls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "wire/Value.h"

namespace wire::tls {
namespace {

// Lets unique_ptr release OpenSSL objects with their own free function, so every early throw below
// frees what was already made.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// The oldest reason in OpenSSL's error queue, and the queue emptied.
std::string lastError(const char* fallback) {
    // ERR_get_error pops the oldest entry; the clear that follows drops any later ones, so stale
    // errors cannot leak into the next call's report.
    unsigned long code = ERR_get_error();
    std::string text = fallback;
    if (code) {
        const char* reason = ERR_reason_error_string(code);
        text = reason ? reason : ERR_error_string(code, nullptr);
    }
    ERR_clear_error();
    return text;
}

std::string base64(const unsigned char* data, std::size_t n) {
    // Base64 needs 4 characters per started 3 bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes; for a 32-byte digest that is 4*11+1 = 45, and the resize keeps the
    // 44 characters it reports.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// The pin hashes the DER SubjectPublicKeyInfo rather than the certificate, so a certificate
// reissued for the same key keeps its pin.
std::string pinOfKey(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    int len = i2d_PUBKEY(key, &der);
    if (len <= 0) throw Error("the public key cannot be encoded");
    unsigned char digest[32];
    unsigned int digestLen = 0;
    EVP_Digest(der, static_cast<std::size_t>(len), digest, &digestLen, EVP_sha256(), nullptr);
    // i2d_PUBKEY allocated the buffer because `der` started as nullptr; OpenSSL has to free it.
    OPENSSL_free(der);
    return "sha256//" + base64(digest, digestLen);
}

std::string pinOfCertificate(X509* cert) {
    // get0 borrows the key from the certificate; it must not be freed here.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) throw Error("the certificate has no usable public key");
    return pinOfKey(key);
}

X509Ptr readCertificate(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) throw Error("not a PEM certificate: " + lastError("unreadable"));
    return cert;
}

KeyPtr readKey(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) throw Error("not a PEM private key: " + lastError("unreadable"));
    return key;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // errno is read right after the failed open, before anything else can change it.
    if (!in) throw Error(path + ": " + std::strerror(errno));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes `text` to `path` with `mode`, replacing a file that was there, through a temporary file
// so that a half-written key or certificate is never left behind.
void writeFile(const std::string& path, const std::string& text, mode_t mode) {
    // The temporary sits next to the target so the rename stays within one file system and
    // replaces the file in one step.
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // O_EXCL after the unlink makes open fail rather than write through a file or link that
    // appeared in between.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error(temp + ": " + std::strerror(errno));
    ::fchmod(fd, mode);  // whatever the umask
    std::size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        // A write interrupted by a signal is retried; any other failure, or a write of zero bytes,
        // removes the temporary and throws.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error(temp + ": " + why);
        }
        off += static_cast<std::size_t>(n);
    }
    // The data is flushed to disk before the rename, so after a crash the target holds either the
    // old file or the complete new one.
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error(temp + ": " + std::strerror(errno));
    if (::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
}

bool isAddress(const std::string& host) {
    unsigned char buf[16];
    // A host is an address when it parses as IPv4 or IPv6; the 16-byte buffer fits either form.
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // The context names the signer, from which an authority key identifier is taken; with no
    // database, values are limited to what the config string itself says.
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str());
    // X509_add_ext copies the extension, so ours is freed on both paths; X509_EXTENSION_free
    // accepts null.
    if (!ext || !X509_add_ext(cert, ext, -1)) {
        X509_EXTENSION_free(ext);
        throw Error("certificate extension " + value + ": " + lastError("refused"));
    }
    X509_EXTENSION_free(ext);
}

}  // namespace

std::string pinOfCertificatePem(const std::string& pem) { return pinOfCertificate(readCertificate(pem).get()); }

std::string pinOfCertificateFile(const std::string& path) { return pinOfCertificatePem(readFile(path)); }

bool wellFormedPin(const std::string& pin) {
    static const std::string prefix = "sha256//";
    // A pin is the 8-character prefix plus 44 base64 characters: a 32-byte SHA-256 digest encodes
    // to 4*ceil(32/3) = 44 characters, ending in one '='.
    if (pin.size() != prefix.size() + 44 || pin.compare(0, prefix.size(), prefix) != 0) return false;
    unsigned char out[33];
    // 44 characters of base64 with one '=' decode to 32 bytes (EVP_DecodeBlock counts the padding).
    return pin.back() == '=' &&
           EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(pin.data() + prefix.size()), 44) == 33;
}

// Builds a fresh P-256 key and an X.509 v3 certificate for it, self-signed unless an issuer
// certificate and key are given, then returns both as PEM with the key's pin.
Certificate makeCertificate(const CertificateRequest& request) {
    if (request.hostName.empty()) throw Error("a certificate needs a host name");
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throw Error("key generation failed: " + lastError("unknown"));
    X509Ptr cert(X509_new());
    // Version field 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Serials are DER integers; with the top bit clear the 16 random bytes read as a positive
    // number.
    serial[0] &= 0x7f;  // positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Days are offsets from now in seconds: validFromDays of -1 backdates the start by 86400
    // seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(request.validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validToDays) * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(request.hostName.c_str()),
                               -1, -1, 0);
    X509Ptr issuer;
    KeyPtr issuerKey;
    // An issuer is used only when its certificate PEM is set; then the key PEM must be readable
    // too, or readKey throws.
    if (!request.issuerCertPem.empty()) {
        issuer = readCertificate(request.issuerCertPem);
        issuerKey = readKey(request.issuerKeyPem);
        X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer.get()));
    } else {
        X509_set_issuer_name(cert.get(), name);
    }
    // Extensions are derived against the signer: the issuer, or the certificate itself when
    // self-signed.
    X509* signer = issuer ? issuer.get() : cert.get();
    addExtension(cert.get(), signer, NID_basic_constraints, request.authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage,
                 request.authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    // The subject key identifier comes before the authority key identifier, which for a
    // self-signed certificate refers back to this certificate.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    // Only a leaf certificate gets serverAuth and a subject alternative name, written as IP: for
    // an address and DNS: otherwise, since TLS clients match the host against that name.
    if (!request.authority) {
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name,
                     (isAddress(request.hostName) ? "IP:" : "DNS:") + request.hostName);
    }
    // The issuer's key signs when there is one, otherwise the new key signs its own certificate.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()))
        throw Error("signing the certificate failed: " + lastError("unknown"));

    Certificate out;
    BioPtr certBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    // The private key is written unencrypted; protection relies on the file mode writeFile sets.
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(certBio.get(), &data);
    out.certPem.assign(data, static_cast<std::size_t>(n));
    n = BIO_get_mem_data(keyBio.get(), &data);
    out.keyPem.assign(data, static_cast<std::size_t>(n));
    // The pin comes from the new key, so it equals pinOfCertificatePem of the returned certPem.
    out.pin = pinOfKey(key.get());
    return out;
}

std::string writeSelfSignedCertificate(const std::string& dir, const std::string& hostName) {
    CertificateRequest request;
    request.hostName = hostName;
    const Certificate c = makeCertificate(request);
    // The key is written owner-only (0600) before the certificate; the returned pin is what
    // clients configure to trust it.
    std::filesystem::create_directories(dir);
    const std::string base = (std::filesystem::path(dir) / "korvel-server").string();
    writeFile(base + ".key", c.keyPem, 0600);
    writeFile(base + ".crt", c.certPem, 0644);
    return c.pin;
}

// ---------------------------------------------------------------------------------------------
// Server context

ServerContext::ServerContext(const std::string& certFile, const std::string& keyFile) {
    // Each failure below frees the context itself, because the destructor does not run when a
    // constructor throws.
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_) throw std::runtime_error("TLS: " + lastError("no context"));
    // Both sides refuse anything older than TLS 1.3.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1) {
        SSL_CTX_free(ctx_);
        throw std::runtime_error(certFile + ": sertifika okunamadı (" + lastError("unreadable") + ")");
    }
    if (SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx_);
        throw std::runtime_error(keyFile + ": anahtar okunamadı (" + lastError("unreadable") + ")");
    }
    // Confirms the private key belongs to the certificate loaded first, so a mismatched pair fails
    // at start rather than at each handshake.
    if (SSL_CTX_check_private_key(ctx_) != 1) {
        SSL_CTX_free(ctx_);
        throw std::runtime_error(keyFile + ": anahtar " + certFile + " sertifikasına ait değil");
    }
    // The pin printed for clients is taken from the leaf of the loaded chain.
    pin_ = pinOfCertificate(SSL_CTX_get0_certificate(ctx_));
    // Stateless tickets (the default): the server keeps nothing per session, the keys that seal
    // the tickets are random per context. One ticket per handshake: a client keeps only the newest.
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    // With the cache off, a returning client can resume only through the ticket it received.
    SSL_CTX_set_num_tickets(ctx_, 1);
    // Renegotiation is refused.
    SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION);
    // Idle connections give their read and write buffers back to OpenSSL.
    SSL_CTX_set_mode(ctx_, SSL_MODE_RELEASE_BUFFERS);
}

ServerContext::~ServerContext() { SSL_CTX_free(ctx_); }

// ---------------------------------------------------------------------------------------------
// Client context and its sessions

class ClientContext {
public:
    // A client context holds the verification settings and a session store shared by every Channel
    // built with the same pin and CA file.
    explicit ClientContext(const ClientSettings& s) : settings(s) {
        ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) throw Error("TLS: " + lastError("no context"));
        SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
        // System roots are loaded only when they can matter: without a pin, or alongside an
        // explicit CA file; failing to find them is not an error.
        if (settings.pin.empty() || !settings.caFile.empty()) {
            if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
        }
        if (!settings.caFile.empty() && SSL_CTX_load_verify_locations(ctx, settings.caFile.c_str(), nullptr) != 1) {
            std::string why = lastError("unreadable");
            SSL_CTX_free(ctx);
            throw Error(settings.caFile + ": the trusted authority file cannot be read (" + why + ")");
        }
        // SSL_VERIFY_PEER makes a bad certificate abort the handshake; with a pin, checkPin
        // overrides the chain verdict.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, settings.pin.empty() ? nullptr : &ClientContext::checkPin);
        // Sessions are kept here, by host:port, not in OpenSSL's own cache.
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        // OpenSSL does not store client sessions itself here, so newSession must keep them or they
        // are lost.
        SSL_CTX_sess_set_new_cb(ctx, &ClientContext::newSession);
        SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    }
    ~ClientContext() {
        forget();
        SSL_CTX_free(ctx);
    }

    // The session to resume with at `where`, with a reference for the caller, or nullptr.
    SSL_SESSION* session(const std::string& where) {
        // Callers and the new-session callback can run on different threads, so the map is always
        // touched under the mutex.
        std::lock_guard lock(mutex);
        auto it = sessions.find(where);
        if (it == sessions.end()) return nullptr;
        // Sessions that can no longer be resumed are dropped when found, so the map only hands out
        // usable ones.
        if (!SSL_SESSION_is_resumable(it->second)) {
            SSL_SESSION_free(it->second);
            sessions.erase(it);
            return nullptr;
        }
        // The extra reference belongs to the caller, who must free it.
        SSL_SESSION_up_ref(it->second);
        return it->second;
    }
    void forget() {
        std::lock_guard lock(mutex);
        for (auto& [k, s] : sessions) SSL_SESSION_free(s);
        sessions.clear();
    }
    void forget(const std::string& where) {
        std::lock_guard lock(mutex);
        auto it = sessions.find(where);
        if (it == sessions.end()) return;
        SSL_SESSION_free(it->second);
        sessions.erase(it);
    }

    static int newSession(SSL* ssl, SSL_SESSION* s);
    static int checkPin(int ok, X509_STORE_CTX* store);

    // Copied, so the settings outlive the caller's object.
    ClientSettings settings;
    SSL_CTX* ctx = nullptr;
    std::mutex mutex;
    // Each entry holds one session reference owned by this map.
    std::map<std::string, SSL_SESSION*> sessions;
};

namespace {

// What a client channel needs in OpenSSL's callbacks.
struct ClientState {
    // The context outlives the state: the Channel holds the shared_ptr to it.
    ClientContext* context;
    std::string where;      // host:port
    std::string pinFailure; // set when the pin did not match
};

// One ex_data slot for all connections, allocated on first use; static initialization is
// thread-safe.
int stateIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Guards the registry below; contexts stay alive for the program once made.
std::mutex contextsMutex;
std::map<std::string, std::shared_ptr<ClientContext>>& contexts() {
    static std::map<std::string, std::shared_ptr<ClientContext>> all;
    return all;
}

}  // namespace

// A server may send several tickets; each replaces the previous session for the same host:port, so
// the newest one is resumed.
int ClientContext::newSession(SSL* ssl, SSL_SESSION* s) {
    auto* state = static_cast<ClientState*>(SSL_get_ex_data(ssl, stateIndex()));
    // Returning 0 leaves the session with OpenSSL.
    if (!state || !SSL_SESSION_is_resumable(s)) return 0;
    std::lock_guard lock(state->context->mutex);
    SSL_SESSION*& slot = state->context->sessions[state->where];
    if (slot) SSL_SESSION_free(slot);
    slot = s;
    return 1;  // the reference is ours now
}

// With a pin, the server's key decides, not the chain: a self-signed certificate passes when its
// key is the pinned one and it is within its dates.
int ClientContext::checkPin(int ok, X509_STORE_CTX* store) {
    // Only the leaf (depth 0) is judged; errors higher in the chain are let through, since the pin
    // alone decides.
    if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* state = ssl ? static_cast<ClientState*>(SSL_get_ex_data(ssl, stateIndex())) : nullptr;
    if (!state) return 0;
    X509* leaf = X509_STORE_CTX_get_current_cert(store);
    std::string got;
    try {
        got = leaf ? pinOfCertificate(leaf) : std::string();
    } catch (const Error&) {
    }
    // A mismatch records a readable reason for failed() and ends verification with an application
    // error.
    if (got != state->context->settings.pin) {
        state->pinFailure = "the server's public key " + (got.empty() ? std::string("(none)") : got) +
                            " is not the configured " + state->context->settings.pin;
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    const int err = X509_STORE_CTX_get_error(store);
    // After a key match, only expiry and not-yet-valid still fail; untrusted or self-signed
    // issuers are cleared to X509_V_OK.
    if (!ok && (err == X509_V_ERR_CERT_HAS_EXPIRED || err == X509_V_ERR_CERT_NOT_YET_VALID)) return 0;
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

// Equal settings share one context and thus one session store; the pin is checked before anything
// is created.
std::shared_ptr<ClientContext> clientContext(const ClientSettings& settings) {
    if (!settings.pin.empty() && !wellFormedPin(settings.pin))
        throw Error("the configured pin \"" + settings.pin + "\" is not of the form sha256//BASE64");
    // The newline separates pin and CA path in the key, so the pair cannot collide with another
    // pair.
    const std::string key = settings.pin + '\n' + settings.caFile;
    std::lock_guard lock(contextsMutex);
    auto it = contexts().find(key);
    if (it != contexts().end()) return it->second;
    auto made = std::make_shared<ClientContext>(settings);  // may throw: nothing is kept then
    contexts().emplace(key, made);
    return made;
}

// Drops every stored session in every context; the contexts themselves remain.
void forgetSessions() {
    std::lock_guard lock(contextsMutex);
    for (auto& [k, c] : contexts()) c->forget();
}

// ---------------------------------------------------------------------------------------------
// Channel

namespace {
// SSL_set_bio hands both BIOs to the SSL object, which frees them with SSL_free; the raw pointers
// kept in the Channel are only borrowed.
void attachMemoryBios(SSL* ssl, BIO*& in, BIO*& out) {
    in = BIO_new(BIO_s_mem());
    out = BIO_new(BIO_s_mem());
    // An empty input BIO then makes OpenSSL report SSL_ERROR_WANT_READ, which the Channel turns
    // into NeedInput.
    BIO_set_mem_eof_return(in, -1);  // empty: "retry", not end of stream
    BIO_set_mem_eof_return(out, -1);
    SSL_set_bio(ssl, in, out);
}
}  // namespace

Channel::Channel(const std::shared_ptr<ClientContext>& context, const std::string& host, std::uint16_t port)
    : clientContext_(context) {
    ssl_ = SSL_new(context->ctx);
    if (!ssl_) throw Error("TLS: " + lastError("no connection"));
    attachMemoryBios(ssl_, in_, out_);
    // The state is owned by the SSL object's ex_data and deleted in the destructor, or here when
    // construction fails.
    auto* state = new ClientState{context.get(), host + ":" + std::to_string(port), {}};
    SSL_set_ex_data(ssl_, stateIndex(), state);
    // With a pin the name is not checked: the pinned key identifies the server.
    if (context->settings.pin.empty()) {
        // The certificate must name the host we asked for.
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
        // Wildcards must cover a whole label, so *.example.com matches a.example.com but partial
        // labels such as a*.example.com do not.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (isAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1
                            : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) {
            delete state;
            SSL_free(ssl_);
            ssl_ = nullptr;
            throw Error("unusable host name \"" + host + "\"");
        }
    }
    // SNI carries only host names, never literal addresses.
    if (!isAddress(host)) SSL_set_tlsext_host_name(ssl_, host.c_str());
    // SSL_set_session takes its own reference, so the one returned by session() is released right
    // away.
    if (SSL_SESSION* s = context->session(state->where)) {
        SSL_set_session(ssl_, s);
        SSL_SESSION_free(s);
    }
    SSL_set_connect_state(ssl_);
}

// Server channels carry no ClientState; the ex_data lookups then return null.
Channel::Channel(ServerContext& context) : server_(true), serverContext_(&context) {
    ssl_ = SSL_new(context.native());
    if (!ssl_) throw std::runtime_error("TLS: " + lastError("no connection"));
    attachMemoryBios(ssl_, in_, out_);
    SSL_set_accept_state(ssl_);
}

Channel::~Channel() {
    if (!ssl_) return;
    // A connection ended by its owner after a completed handshake leaves its session resumable
    // (OpenSSL would otherwise take a connection closed without the closing alert for a broken one).
    if (done_ && !server_) SSL_set_shutdown(ssl_, SSL_get_shutdown(ssl_) | SSL_SENT_SHUTDOWN);
    delete static_cast<ClientState*>(SSL_get_ex_data(ssl_, stateIndex()));
    SSL_free(ssl_);
}

void Channel::feed(const char* data, std::size_t n) {
    // A memory BIO accepts everything unless allocation fails, so a short write means out of
    // memory.
    if (n && BIO_write(in_, data, static_cast<int>(n)) != static_cast<int>(n)) throw Error("TLS: out of memory");
}

// Always throws. The reason prefers the pin mismatch, then the certificate verification result,
// then OpenSSL's error queue.
void Channel::failed(const char* what) {
    std::string reason;
    auto* state = static_cast<ClientState*>(SSL_get_ex_data(ssl_, stateIndex()));
    const long verify = server_ ? X509_V_OK : SSL_get_verify_result(ssl_);
    if (state && !state->pinFailure.empty()) {
        reason = state->pinFailure;
        ERR_clear_error();
    } else if (verify != X509_V_OK) {
        reason = X509_verify_cert_error_string(verify);
        ERR_clear_error();
    } else {
        reason = lastError(what);
    }
    // A session that failed is not offered again.
    if (state && !done_) state->context->forget(state->where);
    // Only certificate and pin failures on the client raise VerificationError, so callers can tell
    // an untrusted server from a broken connection.
    if (!server_ && (verify != X509_V_OK || (state && !state->pinFailure.empty()))) throw VerificationError(reason);
    throw Error(reason);
}

Channel::Status Channel::handshake() {
    if (done_) return Status::Done;
    // SSL_get_error reads the thread's error queue, so it is emptied first to reflect only this
    // call.
    ERR_clear_error();
    int r = SSL_do_handshake(ssl_);
    if (r == 1) {
        done_ = true;
        // Handshake counters exist only on server channels and count each connection once, because
        // done_ short-circuits later calls.
        if (serverContext_) (resumed() ? serverContext_->resumedHandshakes : serverContext_->fullHandshakes)++;
        return Status::Done;
    }
    int e = SSL_get_error(ssl_, r);
    // Needs more ciphertext from feed(); output produced so far, such as a ClientHello, must still
    // be sent.
    if (e == SSL_ERROR_WANT_READ) return Status::NeedInput;
    // The peer sent close_notify during the handshake.
    if (e == SSL_ERROR_ZERO_RETURN) return Status::Closed;
    failed("the handshake failed");
}

bool Channel::resumed() const { return SSL_session_reused(ssl_) == 1; }

std::size_t Channel::read(char* at, std::size_t room, Status& status) {
    ERR_clear_error();
    std::size_t got = 0;
    // Returns the plaintext now decryptable; Done with 0 bytes cannot occur because SSL_read_ex
    // only succeeds with data.
    int r = SSL_read_ex(ssl_, at, room, &got);
    if (r == 1) {
        status = Status::Done;
        return got;
    }
    int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ) {
        status = Status::NeedInput;
        return 0;
    }
    if (e == SSL_ERROR_ZERO_RETURN) {
        status = Status::Closed;
        return 0;
    }
    failed("reading failed");
}

void Channel::write(std::string_view plain) {
    if (plain.empty()) return;
    ERR_clear_error();
    std::size_t written = 0;
    // Memory output never fills up: one call writes everything.
    if (SSL_write_ex(ssl_, plain.data(), plain.size(), &written) != 1 || written != plain.size())
        failed("writing failed");
}

void Channel::shutdown() {
    ERR_clear_error();
    // Queues close_notify into the output BIO; the caller must still send it via takeOutput.
    // Errors are ignored because the connection is ending.
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

bool Channel::hasOutput() const { return BIO_ctrl_pending(out_) > 0; }

std::string Channel::takeOutput() {
    std::string out;
    appendOutput(out);
    return out;
}

void Channel::appendOutput(std::string& out) {
    // Reads everything pending in one call; the buffer grows first and is trimmed to what BIO_read
    // returned, treating a negative result as nothing read.
    std::size_t pending = BIO_ctrl_pending(out_);
    if (!pending) return;
    std::size_t at = out.size();
    out.resize(at + pending);
    int n = BIO_read(out_, out.data() + at, static_cast<int>(pending));
    out.resize(at + static_cast<std::size_t>(std::max(n, 0)));
}

}  // namespace wire::tls
