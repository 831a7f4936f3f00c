/*
 * Makes minisign key pairs, signs a package with them and prints the key and the signature in
 * minisign's text form. make_signing_key also starts libsodium, so it is called first;
 * sign_package then fills the parts and signature_base64 joins them into a file that is encoded
 * whole once more. The signatures stay raw bytes until that last step, so a part changed in
 * between goes into the file as it is.
 */
#include "support/release_signing.hpp"

#include <sodium.h>

#include <stdexcept>

namespace korvelin::testing {
namespace {

std::string bytes_of(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string signed_by(const SigningKey& key, std::string_view message) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key.secret_key.data());
    return bytes_of(signature, sizeof signature);
}

// Walks the bytes from last to first, the high half before the low: an id stored as 01 02 03 04 05
// 06 07 08 prints as 0807060504030201.
std::string key_id_text(const std::array<unsigned char, 8>& id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // minisign prints the id as a little-endian number.
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out += kHex[*it >> 4];
        out += kHex[*it & 0xF];
    }
    return out;
}

}  // namespace

std::string to_base64(std::string_view bytes) {
    // The length macro counts the zero that sodium_bin2base64 writes at the end: 3 bytes need 5
    // places, of which 4 are text.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

SigningKey make_signing_key() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    SigningKey key;
    crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
    randombytes_buf(key.key_id.data(), key.key_id.size());
    return key;
}

std::string public_key_file(const SigningKey& key) {
    // 2 bytes of algorithm, 8 of id and 32 of key make 42, which is 56 characters of base64.
    const std::string raw =
        "Ed" + bytes_of(key.key_id.data(), key.key_id.size()) + bytes_of(key.public_key.data(), key.public_key.size());
    return "untrusted comment: minisign public key " + key_id_text(key.key_id) + "\n" + to_base64(raw) + "\n";
}

std::string public_key_base64(const SigningKey& key) { return to_base64(public_key_file(key)); }

std::string release_comment(std::string_view version) {
    return "timestamp:1763600000\tfile:korvelin\tversion:" + std::string(version) + "\thashed";
}

SignatureParts sign_package(const SigningKey& key, std::string_view package, std::string_view trusted_comment,
                            std::string_view algorithm) {
    SignatureParts parts;
    parts.algorithm = std::string(algorithm);
    parts.key_id = key.key_id;
    // Only "ED" signs the 64-byte unkeyed digest; another value signs the package's own bytes and
    // is still written out as given.
    if (algorithm == "ED") {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(package.data()),
                           package.size(), nullptr, 0);
        parts.signature = signed_by(key, bytes_of(digest, sizeof digest));
    } else {
        parts.signature = signed_by(key, package);
    }
    parts.trusted_comment = std::string(trusted_comment);
    // Covers the 64 raw signature bytes followed by the comment, so a later change to either no
    // longer verifies. The algorithm and the key id are outside it.
    parts.global_signature = signed_by(key, parts.signature + parts.trusted_comment);
    return parts;
}

std::string signature_base64(const SignatureParts& parts) {
    const std::string raw = parts.algorithm + bytes_of(parts.key_id.data(), parts.key_id.size()) + parts.signature;
    const std::string file = "untrusted comment: signature from minisign secret key\n" + to_base64(raw) +
                             "\ntrusted comment: " + parts.trusted_comment + "\n" +
                             to_base64(parts.global_signature) + "\n";
    return to_base64(file);
}

}  // namespace korvelin::testing
