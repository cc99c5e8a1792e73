/*
 * Creates certificates for tests with OpenSSL. newKey makes a P-256 key, makeCert fills and signs
 * an X.509 v3 certificate, and store writes a certificate and its key as PEM files and computes
 * the certificate's public-key pin. makeSelfSigned signs a leaf certificate with its own key.
 * makeAuthority first makes an authority certificate, then a leaf that the authority signs, and
 * writes the authority's certificate to a file of its own. Each failed step that is checked throws
 * std::runtime_error through check. Keys and certificates live in unique_ptrs that free them when
 * they leave scope, so every file is written before that happens.
 */
#pragma once
// Certificates made by a test (OpenSSL, P-256 keys): a self-signed one with its public-key pin,
// and an authority with a certificate it signed, written as PEM files into a folder.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testing_support {

// The paths of the two PEM files, and the pin of the certificate's public key.
struct TestCertificate {
    std::string certFile, keyFile;
    std::string pin;  // "sha256//" + base64(SHA-256(DER SubjectPublicKeyInfo))
};

struct TestAuthority {
    std::string caFile;     // the authority's own certificate
    TestCertificate server;  // signed by it
};

namespace certs_detail {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed OpenSSL step into an exception that names the step.
inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

inline Key newKey() {
    Key k(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    check(k != nullptr, "key");
    return k;
}

inline void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    // The context carries the issuer, which lets the "hash" subject key identifier and the other
    // extensions refer to both certificates.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    // X509_add_ext keeps its own copy of the extension, so the one built here is freed straight
    // after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// `host`: an IPv4 address or a DNS name, put in the subject alternative names. Valid from an
// hour ago for `days` days (negative: already expired).
inline Cert makeCert(EVP_PKEY* key, const std::string& commonName, const std::string& host, bool authority,
                     X509* issuer, EVP_PKEY* issuerKey, int days, long serial) {
    Cert c(X509_new(), &X509_free);
    // A version value of 2 means X.509 v3, which extensions require.
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), serial);
    const long day = 24L * 3600;
    // For days ≥ 0, the certificate is valid from an hour ago until `days` days ahead. For days =
    // −2, notBefore is 3 days ago and notAfter 2 days ago, so the whole window lies in the past.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), days < 0 ? (days - 1) * day : -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), days * day);
    X509_set_pubkey(c.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // With no issuer the certificate is self-signed: its issuer name is its own subject, and it is
    // signed with its own key.
    X509* signer = issuer ? issuer : c.get();
    X509_set_issuer_name(c.get(), X509_get_subject_name(signer));
    if (authority) {
        addExtension(c.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(c.get(), signer, NID_basic_constraints, "CA:FALSE");
        bool ip = host.find_first_not_of("0123456789.") == std::string::npos;
        addExtension(c.get(), signer, NID_subject_alt_name, (ip ? "IP:" : "DNS:") + host);
    }
    addExtension(c.get(), signer, NID_subject_key_identifier, "hash");
    check(X509_sign(c.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return c;
}

inline void writePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "write");
    // Writes either the certificate or the private key, whichever pointer is given. The key is
    // written without encryption, because no cipher is passed.
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // The file is closed before the result is checked, so it is closed on failure as well.
    std::fclose(f);
    check(ok, "write");
}

inline std::string pinOf(X509* cert) {
    unsigned char* der = nullptr;
    // Because der starts out null, i2d allocates the DER buffer itself; it is released with
    // OPENSSL_free.
    int len = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    check(len > 0, "public key");
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(der, static_cast<std::size_t>(len), digest, &size, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    // A 32-byte digest encodes to 44 base64 characters plus a terminating null, which fits in 64.
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, static_cast<int>(size));
    return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

inline TestCertificate store(const std::string& dir, const std::string& name, X509* cert, EVP_PKEY* key) {
    // The pin is computed from the certificate before either file is written.
    TestCertificate t{dir + "/" + name + ".crt", dir + "/" + name + ".key", pinOf(cert)};
    writePem(t.certFile, cert, nullptr);
    writePem(t.keyFile, nullptr, key);
    return t;
}

}  // namespace certs_detail

// A self-signed certificate for `host`, written as dir/name.crt and dir/name.key.
inline TestCertificate makeSelfSigned(const std::string& dir, const std::string& name,
                                      const std::string& host = "127.0.0.1", int days = 30) {
    using namespace certs_detail;
    Key key = newKey();
    // The host serves as both the common name and the alternative name; the serial is 1.
    Cert cert = makeCert(key.get(), host, host, false, nullptr, nullptr, days, 1);
    return store(dir, name, cert.get(), key.get());
}

// An authority (dir/name-ca.crt) and a certificate for `host` it signed (dir/name.crt, .key).
inline TestAuthority makeAuthority(const std::string& dir, const std::string& name,
                                   const std::string& host = "127.0.0.1") {
    using namespace certs_detail;
    Key caKey = newKey();
    // The authority has no host and lasts 30 days. Its serial is 1 and the leaf's is 2, so the two
    // serials differ under the same issuer.
    Cert ca = makeCert(caKey.get(), "Korvel Test CA", {}, true, nullptr, nullptr, 30, 1);
    Key key = newKey();
    Cert cert = makeCert(key.get(), host, host, false, ca.get(), caKey.get(), 30, 2);
    TestAuthority a;
    a.caFile = dir + "/" + name + "-ca.crt";
    writePem(a.caFile, ca.get(), nullptr);
    a.server = store(dir, name, cert.get(), key.get());
    return a;
}

}  // namespace testing_support
