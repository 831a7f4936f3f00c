#pragma once
// A throw-away publisher's key pair and minisign-form signatures made with it, for the
// self-update's tests. The parts of a signature are open so a test can spoil one.
#include <array>
#include <string>
#include <string_view>

namespace korvelin::testing {

struct SigningKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 64> secret_key{};
};

SigningKey make_signing_key();

// The base64 of the key's minisign public-key file, the form the updater takes.
std::string public_key_base64(const SigningKey& key);
// The public-key file itself.
std::string public_key_file(const SigningKey& key);

struct SignatureParts {
    std::string algorithm;  // "ED" (over the BLAKE2b-512 of the file) or "Ed" (over the file)
    std::array<unsigned char, 8> key_id{};
    std::string signature;  // 64 bytes
    std::string trusted_comment;
    std::string global_signature;  // 64 bytes, over signature and trusted comment
};

// The trusted comment of a release: minisign's own fields and the version it names.
std::string release_comment(std::string_view version);

// Signs `package` with `trusted_comment` under the global signature.
SignatureParts sign_package(const SigningKey& key, std::string_view package, std::string_view trusted_comment,
                            std::string_view algorithm = "ED");

// The base64 of the signature file the parts make, the form the feed carries.
std::string signature_base64(const SignatureParts& parts);

std::string to_base64(std::string_view bytes);

}  // namespace korvelin::testing
