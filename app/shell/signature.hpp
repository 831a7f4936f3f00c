#pragma once
// Checking a release package against the publisher's key before anything of it is used.
// The key is the base64 of a minisign public-key file; the signature the base64 of a
// minisign signature file ("Ed": Ed25519 over the file, "ED": over its BLAKE2b-512).
#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::shell {

// The signature's trusted comment, only when the signature is the key's own (same key
// id), covers exactly `package`, and the comment is signed too. Every failure is
// "подпись не сошлась": which part failed helps nobody but someone forging one.
Result<std::string> verify_signature(std::string_view package, std::string_view public_key_base64,
                                     std::string_view signature_base64);

// What a signature is over: the package itself ("Ed"), which must then be held whole,
// or its digest ("ED"), which can be taken piece by piece as the package arrives.
enum class SignedOver { Package, Digest };

// The form of a signature file; none when it cannot be read or names no known algorithm.
std::optional<SignedOver> signed_over(std::string_view signature_base64);

// The BLAKE2b-512 of a package, taken piece by piece.
struct PackageDigest {
    crypto_generichash_state state;
};
using DigestBytes = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

PackageDigest start_digest();
void add_to_digest(PackageDigest& digest, std::string_view piece);
DigestBytes finish_digest(PackageDigest& digest);

// As verify_signature for a package known by its digest: only an "ED" signature can hold.
Result<std::string> verify_digest_signature(const DigestBytes& digest, std::string_view public_key_base64,
                                            std::string_view signature_base64);

// The version a verified trusted comment names: exactly one of its tab-separated fields
// is "version:X.Y.Z". The signature covers bytes, not what they are; this ties the
// bytes to a release, so an older signed package cannot pass for a newer one.
Result<std::string> signed_version(std::string_view trusted_comment);

}  // namespace korvelin::shell
