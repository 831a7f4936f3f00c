/*
 * Makes a short-lived self-signed certificate with a new P-256 key and writes both as PEM files
 * for a TLS server on the loopback address. Smart pointers own the key and the certificate, so a
 * failed check can throw at any step without leaking them.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "support/loopback_server.hpp"

namespace korvelin::testing {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* cert, int nid, const char* value) {
    // The certificate stands as both issuer and subject, and the "hash" value reads the public key
    // from this context.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext() stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

void write_pem(const std::filesystem::path& path, auto&& writer) {
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr, "cannot write file");
    // The result is kept until the file is closed, since require() may throw.
    bool ok = writer(f);
    std::fclose(f);
    require(ok, "PEM write");
}

}  // namespace

TlsFiles make_test_certificate(const std::filesystem::path& dir, const std::string& name) {
    KeyPtr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");

    CertPtr cert(X509_new());
    require(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour back tolerates a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Hashes the public key, so X509_set_pubkey() must come earlier.
    add_extension(cert.get(), NID_subject_key_identifier, "hash");
    // Clients check the host they connect to against these entries; `name` goes only into the
    // subject.
    add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signed last, because the signature covers the fields and extensions set above.
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    TlsFiles files{dir / (name + ".crt"), dir / (name + ".key")};
    write_pem(files.cert, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
    write_pem(files.key, [&](FILE* f) {
        // No cipher or passphrase, so the key loads without a prompt.
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}

}  // namespace korvelin::testing
