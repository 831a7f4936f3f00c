#pragma once
// Checking a release package against the publisher's key before anything of it is used.
// The key is the base64 of a minisign public-key file; the signature the base64 of a
// minisign signature file ("Ed": Ed25519 over the file, "ED": over its BLAKE2b-512).
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::shell {

// The signature's trusted comment, only when the signature is the key's own (same key
// id), covers exactly `package`, and the comment is signed too. Every failure is
// "подпись не сошлась": which part failed helps nobody but someone forging one.
Result<std::string> verify_signature(std::string_view package, std::string_view public_key_base64,
                                     std::string_view signature_base64);

// The version a verified trusted comment names: exactly one of its tab-separated fields
// is "version:X.Y.Z". The signature covers bytes, not what they are; this ties the
// bytes to a release, so an older signed package cannot pass for a newer one.
Result<std::string> signed_version(std::string_view trusted_comment);

}  // namespace korvelin::shell
